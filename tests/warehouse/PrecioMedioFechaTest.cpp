// The average price of an article now and at a date, with the standard
// price standing in where the ledger gives none.
#include "tests/warehouse/LedgerFixture.h"

namespace {

using namespace warehousetest;

class PrecioMedioFechaTest : public LedgerTest {};

TEST_P(PrecioMedioFechaTest, TheLatestAverageOnOrBeforeTheDateElseTheStandardPrice)
{
    articulo("A", ", PrecioStandard", ", 7");
    articulo("B", ", PrecioStandard", ", 5");
    Mov m;
    m.fecha = Dia(5);
    m.cantidad = 10;
    m.importe = 20;  // average 2
    post(m);
    m.fecha = Dia(10);
    m.importe = 40;  // average 3
    post(m);
    Mov gratis;
    gratis.articulo = "B";
    gratis.cantidad = 1;  // average 0
    post(gratis);

    struct Case {
        const char* articulo;
        int dia;
        double precio;
    };
    const Case cases[] = {
        {"A", 4, 7},  // before the first movement
        {"A", 5, 2}, {"A", 7, 2}, {"A", 10, 3}, {"A", 20, 3},
        {"B", 20, 5},  // an average of exactly 0
        {"Z", 20, 0},  // no article
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(alm->PrecioMedioFecha(c.articulo, Dia(c.dia)), c.precio) << c.articulo << " " << c.dia;
    EXPECT_DOUBLE_EQ(alm->PrecioMedio("A"), 3);
    EXPECT_DOUBLE_EQ(alm->PrecioMedio("B"), 0);
    EXPECT_DOUBLE_EQ(alm->PrecioMedio(""), 0);
}

VOSKELT_DATAMODULE_BACKENDS(PrecioMedioFechaTest);

}  // namespace
