// The production data module's frame: its parameters read empty until a row
// exists, and the override test of its operations.
#include "production/TMDProduccion.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

namespace {

using namespace datamoduletest;

class ProductionModuleTest : public CreatedModuleTest {};

TEST_P(ProductionModuleTest, ParametersReadEmptyWithoutTheirRowAndTheModuleWritesNone)
{
    // Constructing a module points the global MDProduccion at it, here while PARAPROD has no row.
    TMDProduccion p;
    EXPECT_EQ(MDProduccion, &p);
    ASSERT_TRUE(p.Parametros->Active());
    EXPECT_EQ(s(p.ParametroTexto("TipoCalculoCostes")), "");
    // A missing parameter reads as neither SI nor NO, so code comparing it with one word falls to
    // the other side.
    EXPECT_NE(p.ParametroTexto("RecalculoCosteAutomatico"), "SI");
    EXPECT_NE(p.ParametroTexto("SolicitarDtoMateriales"), "NO");
    EXPECT_EQ(p.ParametroNumero("ActividadStandard"), 0.0);
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM PARAPROD")), "0");

    // The row arrives after p was built, so a second module reads it; that one takes over
    // MDProduccion while p is still alive.
    run("INSERT INTO PARAPROD (IdRegistro, ActividadStandard, Series) VALUES (1, 100, 'SI')");
    TMDProduccion otro;
    EXPECT_EQ(MDProduccion, &otro);
    EXPECT_EQ(otro.ParametroNumero("ActividadStandard"), 100.0);
    EXPECT_EQ(s(otro.ParametroTexto("Series")), "SI");

    // The override test: a name between colons, exactly.
    struct Case {
        const char* lista;
        bool esperado;
    };
    // Each name carries its own two colons, hence the double colon between neighbours.
    // ":ActualizarParteX:" fails because an X stands where the closing colon must be, and case
    // counts.
    const Case cases[] = {
        {"", false},
        {":ActualizarParte:", true},
        {":CerrarOrden::ActualizarParte:", true},
        {":ActualizarParteX:", false},
        {"ActualizarParte", false},
        {":actualizarparte:", false},
    };
    for (const Case& c : cases) {
        p.MetodosExtendidos = QString::fromLatin1(c.lista);
        EXPECT_EQ(p.EsMetodoExtendido("ActualizarParte"), c.esperado) << c.lista;
    }
}

VOSKELT_DATAMODULE_BACKENDS(ProductionModuleTest);

}  // namespace
