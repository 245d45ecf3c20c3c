// The record filter: lines added by type, filters saved per table in FILTRO,
// and the condition applied to a keyed table (SQL) and to a query (filter
// expression), on both backends.
#include "components/QZLQuery.h"
#include "genew/records/FiltroRegistros.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/core/TDateTime.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

namespace {

using namespace datamoduletest;

// Parameterised fixture for the record filter: each TEST_P below runs again for every backend that
// the macro at the end instantiates.
class FilterTest : public CreatedModuleTest {
protected:
    // Reads what navigation shows, so a filter is judged by the records it lets through. Values
    // come back in the dataset's order, joined by commas, and the cursor is left at the end.
    QString claves(TDataSet* t, const QString& campo)
    {
        QStringList r;
        for (t->First(); !t->Eof(); t->Next())
            r << t->FieldByName(campo)->AsString();
        return r.join(",");
    }
};

TEST_P(FilterTest, SavedFiltersOfAKeyedTable)
{
    // Each string is a whole VALUES tuple. The doubled quote stores O'N in bonos 2 and 3, while
    // bono 4 meets a lower limit of 2 but not the text condition.
    for (const char* v : {"(1, 'A')", "(2, 'O''N')", "(3, 'O''N')", "(4, 'B')"})
        run(QString("INSERT INTO BONOPRB (NumeroBono, Observaciones) VALUES %1").arg(v));
    run("INSERT INTO FILTRO (NombreTabla, Descripcion, Filtro) VALUES ('OTRA', 'Mios', '(x = 1)')");
    TQZLTable* t = tabla("BONOPRB");
    {
        // The filter object lives in its own block, so the checks after it show that the condition
        // stays on the table once the object is gone.
        TFiltroRegistros f(t);
        EXPECT_EQ(s(f.NombreTabla), "BONOPRB");
        EXPECT_EQ(f.Campos, QStringList({"NumeroBono", "CodigoOperario", "Observaciones"}));
        ASSERT_TRUE(f.Abrir());
        EXPECT_TRUE(f.Descripciones().isEmpty());  // another table's filter of the same name is not offered
        EXPECT_EQ(s(f.Memo), "");
        EXPECT_EQ(s(f.Agregar("NumeroBono", ">=", "2")), "2");
        f.Agregar("Observaciones", "=", "");  // an empty value adds nothing
        f.Agregar("Observaciones", "=", "O'N");
        // Conditions are joined with " AND" and a line break, and the quote inside the value is
        // doubled so that the literal stays valid SQL.
        EXPECT_EQ(s(f.Memo), "(NumeroBono >= '2') AND\r\n(Observaciones = 'O''N')");
        ASSERT_TRUE(f.GuardarComo("Mios"));
        EXPECT_FALSE(f.GuardarComo("Mios"));  // the description exists already for this table
        // The whole list is compared, so the empty value and the first save must have passed
        // without a warning.
        EXPECT_EQ(warnings(), QStringList({"A: ¡Imposible grabar el registro!"}));
        ASSERT_TRUE(f.Aplicar());
    }
    EXPECT_TRUE(t->Filtered());
    // Bono 1 fails the lower limit and bono 4 the text, which leaves 2 and 3.
    EXPECT_EQ(s(claves(t, "NumeroBono")), "2,3");
    EXPECT_EQ(s(sql("SELECT Filtro FROM FILTRO WHERE NombreTabla = 'BONOPRB' AND Descripcion = 'Mios'")),
              "(NumeroBono >= '2') AND\r\n(Observaciones = 'O''N')");

    {
        // The current condition comes back; another saved one is loaded, saved over and deleted.
        TFiltroRegistros f(t);
        ASSERT_TRUE(f.Abrir());
        EXPECT_EQ(s(f.Memo), "(NumeroBono >= '2') AND\r\n(Observaciones = 'O''N')");
        f.Memo = "(NumeroBono = '4')";
        // Without a name GuardarComo asks for one, so the answer has to be queued before the call.
        user().answer("P", "Otro");
        ASSERT_TRUE(f.GuardarComo());
        f.Memo = "(NumeroBono = '1')";
        // Saves over the current description, "Otro", whose text changes from '4' to '1'.
        ASSERT_TRUE(f.Guardar());
        EXPECT_EQ(f.Descripciones(), QStringList({"Mios", "Otro"}));
        f.CargarFiltroGuardado("Mios");
        EXPECT_EQ(s(f.DescripcionActual), "Mios");
        f.Eliminar();
        EXPECT_EQ(f.Descripciones(), QStringList({"Otro"}));
        // With "Mios" deleted the remaining filter is loaded, and it carries the text written by
        // Guardar.
        EXPECT_EQ(s(f.Memo), "(NumeroBono = '1')");
        EXPECT_TRUE(f.Aplicar());
    }
    EXPECT_EQ(s(claves(t, "NumeroBono")), "1");
    {
        // A condition the table refuses leaves it unfiltered.
        TFiltroRegistros f(t);
        ASSERT_TRUE(f.Abrir());
        f.Memo = "(NoHay = 1)";
        EXPECT_FALSE(f.Aplicar());
    }
    EXPECT_FALSE(t->Filtered());
    EXPECT_EQ(s(claves(t, "NumeroBono")), "1,2,3,4");
    EXPECT_TRUE(warnings().last().contains("¡La lista de filtros es incorrecta! Inténtelo de nuevo.")) << s(warnings().join("\n"));
    {
        // "Restablecer": an empty memo removes the filter.
        TFiltroRegistros f(t);
        ASSERT_TRUE(f.Abrir());
        EXPECT_EQ(s(f.Memo), "(NumeroBono = '1')");  // nothing current: the first saved filter, not applied
        f.Memo.clear();
        EXPECT_TRUE(f.Aplicar());
    }
    EXPECT_FALSE(t->Filtered());
    // Clearing and applying touches the table alone: the saved "Otro" is still in FILTRO.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM FILTRO WHERE NombreTabla = 'BONOPRB'").toInt(), 1);
}

TEST_P(FilterTest, AQueryIsFilteredByItsExpression)
{
    // 12/30/1899 is day zero of a TDateTime, so these values stand for a time of day alone.
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Importe, HoraInicio) VALUES (1, 1, 10, '12/30/1899 08:00')");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Importe, HoraInicio) VALUES (1, 2, 12.5, '12/30/1899 09:00')");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Importe, HoraInicio) VALUES (1, 3, 20, '12/30/1899 08:00')");
    TQZLQuery q(modulo.get());
    q.setObjectName("QueryLineas");
    q.SQL.SetText("SELECT * FROM LINEAPRB");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&q, "Open"));
    TFiltroRegistros f(&q);
    EXPECT_EQ(s(f.NombreTabla), "QUERYLINEAS");
    EXPECT_FALSE(f.Campos.contains("Notas"));  // memo fields are not offered
    ASSERT_TRUE(f.Abrir());
    // A decimal comma is accepted and turned into a point, and the value returned is the one
    // written in the memo.
    EXPECT_EQ(s(f.Agregar("Importe", ">=", "12,5")), "12.5");
    // The expected date is built with the configured SQL format instead of a fixed text, since a
    // time typed alone is completed with day zero.
    const QString cero = FormatDateTime(AjustesSQL().FormatoFechaSQL, TDateTime::zero());
    EXPECT_EQ(s(f.Agregar("HoraInicio", "=", "08:00")), s(cero + " 08:00"));
    EXPECT_EQ(s(f.Agregar("Descripcion", "<>", "x")), "x");
    EXPECT_EQ(s(f.Memo), s("(Importe >= '12.5') AND\r\n(HoraInicio = '" + cero + " 08:00') AND\r\n(Descripcion <> 'x')"));
    f.Memo = "(Importe >= '12.5')";
    ASSERT_TRUE(f.GuardarComo("Grandes"));
    ASSERT_TRUE(f.Aplicar());
    EXPECT_TRUE(q.Filtered());
    EXPECT_EQ(s(claves(&q, "NumeroLinea")), "2,3");
    // A query has no table name to save under, so its object name in capitals takes that place.
    EXPECT_EQ(s(sql("SELECT NombreTabla FROM FILTRO WHERE Descripcion = 'Grandes'")), "QUERYLINEAS");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

VOSKELT_DATAMODULE_BACKENDS(FilterTest);

}  // namespace
