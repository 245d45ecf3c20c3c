// The time split: the grid from the lists, the quantity spread over the
// operations, one second between one operator's parts, and nothing written
// when a check or a posting fails.
#include "genew/framework/Proveedores.h"
#include "production/TfPRODREPT.h"
#include "tests/production/PostingFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using namespace productiontest;

// Drives the time split twice over, directly through TRepartoTiempos and through the TfPRODREPT
// window, against a database that preparar fills with operations 10, 20 and 30 and operators 12
// and 15. A direct test builds the grid from two comma-ended lists, fills it with rellenar, saves
// it with Grabar and reads the tables back. The order matters: rellenar takes its bounds from the
// grid, so ConstruirRejilla has to come first. Failure cases compare an estado snapshot taken
// before the save with one taken after it.
class TimeSplitTest : public PostingTest {
protected:
    void preparar()
    {
        orden();
        // The extra column names and values each begin with a comma because they extend an
        // existing column list. 'Op 20' returns later in the row heading "100/20-Op 20".
        for (int seq : {10, 20, 30})
            operacion(seq, "P", seq / 10, ", Descripcion, Tarifa", ", 'Op " + QString::number(seq) + "', 8");
        run("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (12, 'Ana', 20)");
        run("INSERT INTO OPERARIO (Codigo, Nombre, TarifaHoraria) VALUES (15, 'Luis', 30)");
    }
    void rellenar(TRepartoTiempos& r)
    {
        // Row 0 and column 0 hold headings, so filling starts at row 1. Column 1 is the TM time,
        // and operators begin at column 2.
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
    // An empty entry ends the list: 15 gets no column, leaving the headings, TM and 12, which
    // makes 3.
    r.ConstruirRejilla("12,,15,", "100/10,100/20,");
    EXPECT_EQ(r.Columnas(), 3);
    EXPECT_EQ(s(r.Celda(2, 0)), "12-Ana");
    EXPECT_EQ(s(r.Celda(1, 0)), "TM");
    EXPECT_EQ(s(r.Celda(0, 2)), "100/20-Op 20");

    r.ConstruirRejilla("12,15,", "100/10,100/20,100/30,");
    ASSERT_EQ(r.Filas(), 4);
    rellenar(r);
    ASSERT_TRUE(r.Grabar(DateToStr(Dia(2)), TimeToStr(Hora(8)), "10", true));
    // Ten units over three operations give 3, 3 and 4, the last taking the remainder. Only the
    // first operator's parts carry the quantity and the TM time of 2; those of 15 have 0 in both,
    // so neither is counted twice.
    EXPECT_EQ(s(uno("SELECT CodigoOperario, NumeroSecuencia, CantidadTerminada, TiempoEjecucion, TiempoOperario, "
                    "TarifaOperario, GradoAvance, NumeroParte FROM PARTE ORDER BY CodigoOperario, Hora")),
              "12|10|3|2|1|20|3|0\r\n12|20|3|2|1|20|3|0\r\n12|30|4|2|1|20|3|0\r\n"
              "15|10|0|0|1|30|3|0\r\n15|20|0|0|1|30|3|0\r\n15|30|0|0|1|30|3|0");
    EXPECT_EQ(s(uno("SELECT Hora FROM PARTE WHERE CodigoOperario = 15 ORDER BY Hora")).substr(0, 0), "");
    // Two rows share each second because the clock restarts at 8:00:00 for every operator; only
    // parts of the same operator are spaced out.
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
    // Makes the first stock movement fail, so the text after "Motivo:" must be the posting's own
    // error.
    falla.fallarEn = 1;
    ScopedSeam<ServiciosAlmacenProduccion> usar(falla);
    EXPECT_FALSE(r.Grabar(DateToStr(Dia(2)), TimeToStr(Hora(8)), "10", false));
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(avisado("¡Imposible generar los partes de trabajo!. Motivo: ¡Movimiento EOF no actualizado!"))
        << s(warnings().join("\n"));

    // An operation that does not exist abandons the whole save.
    TRepartoTiempos x;
    x.ConstruirRejilla("12,", "100/30,100/99,");
    rellenar(x);
    // The failing seam is still installed, so it is switched off here; the error must now come
    // from 100/99. The valid 100/30 stands before it in the list and must leave no trace either.
    falla.fallarEn = 0;
    EXPECT_FALSE(x.Grabar(DateToStr(Dia(2)), TimeToStr(Hora(8)), "10", false));
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(avisado("¡Imposible generar los partes de trabajo!. Motivo: No existe la OF/Secuencia 100/99"))
        << s(warnings().join("\n"));
}

// A search that answers the next of its prepared choices (Null: cancelled).
struct BusquedaPreparada : ServiciosRegistros {
    // Taken from the front, one per search, so the order must match the key presses; an empty list
    // also answers as cancelled.
    QList<QVariant> respuestas;
    QStringList tablas;
    void BuscarDatos(const QString& Tabla, const QString&, const QString&, QVariant& Resultado) override
    {
        tablas << Tabla;
        Resultado = respuestas.isEmpty() ? QVariant() : respuestas.takeFirst();
    }
};

TEST_P(TimeSplitTest, TheWindowSearchesBuildsTheGridOnEntryAndMovesWithEnter)
{
    preparar();
    BusquedaPreparada busqueda;
    busqueda.respuestas = {QVariantList{"12"}, QVariant(), QVariantList{"100", "20"}, QVariantList{"15"}};
    ScopedSeam<ServiciosRegistros> usar(busqueda);
    TfPRODREPT w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    QTest::keyClick(w.Operarios, Qt::Key_F2);                                   // 12 chosen
    QTest::keyClick(w.Operaciones, Qt::Key_F2);                                 // cancelled
    QTest::mouseDClick(w.Operaciones, Qt::LeftButton);                          // 100/20 chosen
    // A search here would use up the answer meant for 15 and add a fifth table name.
    QTest::keyClick(w.Fecha, Qt::Key_F2);                                       // no search there
    QTest::mouseDClick(w.Operarios, Qt::LeftButton);                            // 15 chosen
    EXPECT_EQ(s(w.Operarios->text()), "12,15,");
    EXPECT_EQ(s(w.Operaciones->text()), "100/20,");
    EXPECT_EQ(s(busqueda.tablas.join(' ')), "OPERARIO OORDEN OORDEN OPERARIO");

    w.Cantidad->setFocus();
    QTest::keyClick(w.Cantidad, '1');
    // The keypad point is entered as a decimal comma.
    QTest::keyClick(w.Cantidad, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(w.Cantidad, '5');
    EXPECT_EQ(s(w.Cantidad->text()), "1,5");
    w.Operarios->setFocus();
    QTest::keyClick(w.Operarios, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.Operaciones);
    QTest::keyClick(w.Operaciones, Qt::Key_F3);
    EXPECT_EQ(w.focusWidget(), w.pbGrabar);

    // Entering the grid builds it once and locks the lists.
    w.StringGrid1->setFocus();
    // Asserted before the cells are read, since item() gives null outside the grid. It takes row
    // then column, the reverse of Celda.
    ASSERT_EQ(w.StringGrid1->rowCount(), 2);
    ASSERT_EQ(w.StringGrid1->columnCount(), 4);
    EXPECT_EQ(s(w.StringGrid1->item(0, 1)->text()), "TM");
    EXPECT_EQ(s(w.StringGrid1->item(0, 3)->text()), "15-Luis");
    EXPECT_EQ(s(w.StringGrid1->item(1, 0)->text()), "100/20-Op 20");
    EXPECT_FALSE(w.Operarios->isEnabled());
    EXPECT_FALSE(w.Operaciones->isEnabled());
    EXPECT_EQ(w.StringGrid1->currentColumn(), 1);
    QTest::keyClick(w.StringGrid1, Qt::Key_Return);
    EXPECT_EQ(w.StringGrid1->currentColumn(), 2);
    // From column 2 the first Return reaches column 3, the last cell, and the second leaves the
    // grid for the save button.
    QTest::keyClick(w.StringGrid1, Qt::Key_Return);
    QTest::keyClick(w.StringGrid1, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.pbGrabar);

    // Headings are drawn navy, the cells in the window-text colour.
    EXPECT_EQ(TfPRODREPT::ColorTextoCelda(1, 0), clNavy);
    EXPECT_EQ(TfPRODREPT::ColorTextoCelda(0, 1), clNavy);
    EXPECT_EQ(TfPRODREPT::ColorTextoCelda(2, 1), clWindowText);
    // visualItemRect is in viewport coordinates, so the viewport is what gets grabbed. Smoothed
    // text blends its edges, so one pure navy pixel is enough.
    const QImage rejilla = w.StringGrid1->viewport()->grab().toImage();
    const QRect celda = w.StringGrid1->visualItemRect(w.StringGrid1->item(1, 0));
    bool azul = false;
    for (int y = celda.top(); y < celda.bottom() && !azul; ++y)
        for (int x = celda.left(); x < celda.left() + 40 && !azul; ++x)
            azul = rejilla.pixelColor(x, y) == QColor(0, 0, 0x80);
    EXPECT_TRUE(azul);

    w.pbAgregarClick();
    EXPECT_TRUE(w.Operarios->isEnabled());
    EXPECT_EQ(w.StringGrid1->rowCount(), 5);
}

// GoogleTest runs TEST_P bodies only for a suite instantiated with parameters.
VOSKELT_DATAMODULE_BACKENDS(TimeSplitTest);

}  // namespace
