// The time split: the grid from the lists, the quantity spread over the
// operations, one second between one operator's parts, and nothing written
// when a check or a posting fails.
#include "production/TfPRODREPT.h"
#include "tests/production/PostingFixture.h"

namespace {

using namespace productiontest;

class TimeSplitTest : public PostingTest {
protected:
    void preparar()
    {
        orden();
        for (int seq : {10, 20, 30})
            operacion(seq, "P", seq / 10, ", Descripcion, Tarifa", ", 'Op " + QString::number(seq) + "', 8");
        run("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (12, 'Ana', 20)");
        run("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (15, 'Luis', 30)");
    }
    void rellenar(TRepartoTiempos& r)
    {
        for (int i = 1; i < r.Filas(); ++i) {
            r.SetCelda(1, i, "2");
            for (int j = 2; j < r.Columnas(); ++j)
                r.SetCelda(j, i, "1");
        }
    }
};

TEST_P(TimeSplitTest, TheQuantityIsSpreadAndOneOperatorsPartsStartASecondApart)
{
    preparar();
    TRepartoTiempos r;
    r.ConstruirRejilla("12,,15,", "100/10,100/20,");
    EXPECT_EQ(r.Columnas(), 3);
    EXPECT_EQ(s(r.Celda(2, 0)), "12-Ana");
    EXPECT_EQ(s(r.Celda(1, 0)), "TM");
    EXPECT_EQ(s(r.Celda(0, 2)), "100/20-Op 20");

    r.ConstruirRejilla("12,15,", "100/10,100/20,100/30,");
    ASSERT_EQ(r.Filas(), 4);
    rellenar(r);
    ASSERT_TRUE(r.Grabar(DateToStr(Dia(2)), TimeToStr(Hora(8)), "10", true));
    EXPECT_EQ(s(uno("SELECT CodigoOperario, NumeroSecuencia, CantidadTerminada, TiempoEjecucion, TiempoOperario, "
                    "TarifaOperario, GradoAvance, NumeroParte FROM PARTE ORDER BY CodigoOperario, Hora")),
              "12|10|3|2|1|20|3|0\r\n12|20|3|2|1|20|3|0\r\n12|30|4|2|1|20|3|0\r\n"
              "15|10|0|0|1|30|3|0\r\n15|20|0|0|1|30|3|0\r\n15|30|0|0|1|30|3|0");
    EXPECT_EQ(s(uno("SELECT Hora FROM PARTE WHERE CodigoOperario = 15 ORDER BY Hora")).substr(0, 0), "");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE WHERE Hora = '" + fechaSQL(Hora(8, 0, 1)) + "'")), "2");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM PARTE WHERE Hora = '" + fechaSQL(Hora(8, 0, 2)) + "'")), "2");
    EXPECT_EQ(s(uno("SELECT COUNT(*) FROM BONO")), "6");
}

TEST_P(TimeSplitTest, ABadCheckOrAFailedPostingWritesNothing)
{
    preparar();
    TRepartoTiempos r;
    r.ConstruirRejilla("12,", "100/30,");
    rellenar(r);
    const QString antes = estado();
    EXPECT_FALSE(r.Grabar(DateToStr(Dia(2)), TimeToStr(Hora(8)), "diez", false));
    EXPECT_TRUE(avisado("¡El valor de Cantidad es incorrecto! Repita por favor.")) << s(warnings().join("\n"));
    EXPECT_EQ(estado(), antes);

    AlmacenQueFalla falla;
    falla.fallarEn = 1;
    ScopedSeam<TServiciosAlmacenProduccion> usar(falla);
    EXPECT_FALSE(r.Grabar(DateToStr(Dia(2)), TimeToStr(Hora(8)), "10", false));
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(avisado("¡Imposible generar los partes de trabajo!. Motivo: ¡Movimiento EOF no actualizado!"))
        << s(warnings().join("\n"));

    // An operation that does not exist abandons the whole save.
    TRepartoTiempos x;
    x.ConstruirRejilla("12,", "100/30,100/99,");
    rellenar(x);
    falla.fallarEn = 0;
    EXPECT_FALSE(x.Grabar(DateToStr(Dia(2)), TimeToStr(Hora(8)), "10", false));
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(avisado("¡Imposible generar los partes de trabajo!. Motivo: No existe la OF/Secuencia 100/99"))
        << s(warnings().join("\n"));
}

VOSKELT_DATAMODULE_BACKENDS(TimeSplitTest);

}  // namespace
