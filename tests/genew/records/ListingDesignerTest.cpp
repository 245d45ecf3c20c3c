// The programmable listing designer: the fields offered, filter lines and
// from-to conditions by type, the statement of a database table, the
// formats kept per table, the caller's own table filtered and sorted, and
// the window run through the listing service (preview, workbook export,
// restrictions printed in the header), on both backends.
#include "components/QZLTable.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/DisenoListado.h"
#include "genew/records/TfGENECPRO.h"
#include "genew/records/TfGENELPRO.h"
#include "genew/records/TfGENEPREV.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/platform/report/ReportTools.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

using namespace datamoduletest;

// Every text the report printed, page after page.
QString Textos(const qr::TQuickRep& r)
{
    // Pages are numbered from 1. The "|" between texts lets a test check that values were printed
    // one after another, as in "1|1,5|2".
    QStringList t;
    for (int p = 1; p <= r.PageCount(); ++p)
        for (const qr::TQRTextoImpreso& x : r.PageTexts(p))
            t << x.texto;
    return t.join("|");
}

// Parameterised fixture for the listing designer, with the sample lines, a reader of datasets and
// a lookup of field positions that the tests share.
class ListingDesignerTest : public CreatedModuleTest {
protected:
    void TearDown() override
    {
        // The designer window is held by a global pointer and outlives the listing that opened it,
        // so it is deleted here, while the base class has not yet torn down the module.
        delete fGENECPRO;
        CreatedModuleTest::TearDown();
    }
    // Order 2 gets its descriptions as c, then a, so a sort by description changes the order of
    // insertion. The amount 0.5 of order 3 lets a test drop it by amount while it still passes a
    // range on the order number.
    void lineas()
    {
        for (const char* v : {"(1, 1, 'b', 1.0)", "(2, 1, 'c', 2.0)", "(2, 2, 'a', 3.0)", "(3, 1, 'z', 0.5)"})
            run(QString("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES %1").arg(v));
    }
    // Writes the chosen fields of a record with spaces between them and the records with commas,
    // so two records read "2 a,2 c". It moves the dataset's cursor to the end.
    static QString filas(TDataSet* d, const QStringList& campos)
    {
        QStringList r;
        for (d->First(); !d->Eof(); d->Next()) {
            QStringList f;
            for (const QString& c : campos)
                f << d->FieldByName(c)->AsString();
            r << f.join(" ");
        }
        return r.join(",");
    }
    // Position of a field in ListaCampos, which also indexes Desde and Hasta. An unknown name
    // gives -1, so callers must pass a field that the design holds.
    static int indice(const TDisenoListado& d, const QString& campo) { return int(d.ListaCampos.indexOf(campo)); }
};

TEST_P(ListingDesignerTest, ATableWithoutFormatsOffersAndChoosesEveryField)
{
    std::unique_ptr<TQZLTable> t(tabla("LINEAPRB"));
    TDisenoListado d;
    ASSERT_TRUE(d.Abrir(t.get(), QString(), QString(), QString()));
    d.CargarFormato();
    // With no option given the fields are offered in alphabetical order, whatever their order in
    // the table, and without a saved format all of them start chosen.
    EXPECT_EQ(d.Disponibles, QStringList({"Descripcion", "HoraInicio", "Importe", "Notas", "NumeroLinea", "NumeroOrden"}));
    EXPECT_EQ(d.Seleccionados, d.Disponibles);
    EXPECT_EQ(d.ListaTiposCampo.first(), "Descripcion=ftString");
    EXPECT_EQ(s(d.Titulo), "Listado programable de la tabla LINEAPRB");
    EXPECT_TRUE(d.MemoFiltros.isEmpty());
    // The limits run parallel to the field list, one entry a field, so a position in one is valid
    // in the other.
    EXPECT_EQ(d.Desde.size(), d.ListaCampos.size());

    // The table's own order, and the caller's title.
    TDisenoListado e;
    // The third argument replaces the default title, and the option in the fourth keeps the fields
    // in the table's order.
    ASSERT_TRUE(e.Abrir(t.get(), QString(), "Mis líneas", "CamposOrdenadosOFF"));
    e.CargarFormato();
    EXPECT_EQ(e.Disponibles, QStringList({"NumeroOrden", "NumeroLinea", "Descripcion", "Notas", "Importe", "HoraInicio"}));
    EXPECT_EQ(s(e.Titulo), "Mis líneas");

    // Without a table there is nothing to design.
    TDisenoListado f;
    // A null table is a handled case: Abrir returns false and leaves a warning.
    EXPECT_FALSE(f.Abrir(nullptr, QString(), QString(), QString()));
    EXPECT_EQ(warnings().last(), "A: ¡No ha sido posible abrir las tablas!");
}

TEST_P(ListingDesignerTest, FilterLinesAndRangesAreWrittenByTheFieldsType)
{
    // The parsing of values depends on the format settings: under these, "01/12/2026" is the first
    // of December and "2,25" a decimal number.
    ScopedFormatSettings spanish;
    std::unique_ptr<TQZLTable> t(tabla("LINEAPRB"));
    TDisenoListado d;
    ASSERT_TRUE(d.Abrir(t.get(), QString(), QString(), QString()));
    d.CargarFormato();
    // Uses the configured SQL date format, so the expected literal does not tie the test to one
    // way of writing dates.
    const QString fecha = "'" + FormatDateTime(AjustesSQL().FormatoFechaSQL, EncodeDate(2026, 12, 1)) + "'";
    // One call of AgregarFiltro: what is typed, whether a line is added, and that line by itself,
    // without the " AND" that joins it to earlier ones.
    struct Case {
        const char* campo;
        const char* op;
        const char* valor;
        bool anadida;
        QString linea;
    } cases[] = {
        {"Descripcion", "=", "O'N", true, "(Descripcion = 'O''N')"},
        {"NumeroOrden", ">=", "2", true, "(NumeroOrden >= '2')"},  // not a number type of its own: quoted
        {"Importe", ">", "1.5", true, "(Importe > '1.500000')"},
        {"Importe", "<", "2,25", true, "(Importe < '2.250000')"},
        {"HoraInicio", ">=", "01/12/2026", true, "(HoraInicio >= " + fecha + ")"},
        {"HoraInicio", "<", "mañana", false, ""},
        {"Descripcion", "<>", "", false, ""},
    };
    // The memo grows from case to case, so each new line is also checked behind the ones before
    // it. The first is written bare; the second makes the memo "(Descripcion = 'O''N') AND", a
    // line break and "(NumeroOrden >= '2')".
    for (const Case& c : cases) {
        const QString antes = d.MemoFiltros;
        EXPECT_EQ(d.AgregarFiltro(c.campo, c.op, c.valor), c.anadida) << c.campo << " " << c.valor;
        // A date that cannot be read adds no line, but the " AND" stays.
        const QString esperado = c.anadida    ? (antes.isEmpty() ? c.linea : antes + " AND\r\n" + c.linea)
                                 : *c.valor ? antes + " AND"
                                            : antes;
        EXPECT_EQ(s(d.MemoFiltros), s(esperado)) << c.campo << " " << c.valor;
        // Restores the text from before the refused value; otherwise the " AND" left hanging would
        // become part of what the next case starts from.
        if (!c.anadida)
            d.MemoFiltros = antes;
    }

    // Covers a range closed on both sides, one with a single readable end, and an upper limit
    // alone. The limit that is not a date adds no condition.
    d.Desde[indice(d, "NumeroOrden")] = "2";
    d.Hasta[indice(d, "NumeroOrden")] = "5";
    d.Desde[indice(d, "HoraInicio")] = "01/12/2026";
    d.Hasta[indice(d, "HoraInicio")] = "no es fecha";
    d.Hasta[indice(d, "Descripcion")] = "M'";
    // Conditions follow the order of ListaCampos, here alphabetical, and not the order in which
    // the limits were set: Descripcion, HoraInicio, NumeroOrden.
    EXPECT_EQ(s(d.CondicionDesdeHasta()), s("((Descripcion <= 'M''') AND (HoraInicio >= " + fecha +
                                            ") AND (NumeroOrden >= '2') AND (NumeroOrden <= '5'))"));
    // The limits set above are on stored columns, so the separate condition for calculated fields
    // stays empty.
    EXPECT_EQ(s(d.CondicionCamposCalculados()), "");
}

TEST_P(ListingDesignerTest, ThePhysicalStatementFiltersRangesAndSorts)
{
    lineas();
    std::unique_ptr<TQZLTable> t(tabla("LINEAPRB"));
    TDisenoListado d;
    ASSERT_TRUE(d.Abrir(t.get(), QString(), QString(), QString()));
    d.CargarFormato();
    // Notas is a memo field: it can be listed but not sorted by, so it appears in the SELECT and
    // is missing from the ORDER BY.
    d.Seleccionados = QStringList{"NumeroOrden", "Descripcion", "Notas", "Importe"};
    d.MemoFiltros = "(Importe > '1.500000')";
    d.Desde[indice(d, "NumeroOrden")] = "2";
    // The name is read from the design's own table, as the statement needs the name used in the
    // database, which need not be the one the test asked for.
    const QString fisica = d.LaTabla->TableName();
    // The table's rows are wrapped in a subquery named Tabla, and the conditions apply outside it.
    // The typed filter and the ranges each get their own parentheses, so an OR inside one could
    // not change the meaning of the other.
    EXPECT_EQ(s(d.SentenciaListado()),
              s("SELECT NumeroOrden,Descripcion,Notas,Importe FROM (SELECT *\r\nFROM " + fisica +
                "\r\n) Tabla\r\nWHERE ((Importe > '1.500000')) AND ((NumeroOrden >= '2'))\r\n"
                "ORDER BY NumeroOrden,Descripcion,Importe"));
    ASSERT_TRUE(d.EjecutarConsultaListado());
    // Order 1 fails both conditions and order 3 has an amount of 0.5, so the two lines of order 2
    // remain, sorted by description within the order.
    EXPECT_EQ(s(filas(d.DatosListado(), {"NumeroOrden", "Descripcion"})), "2 a,2 c");
    // The result has the chosen fields and no more, although the subquery selects all of them.
    EXPECT_EQ(d.DatosListado()->FieldCount(), 4);

    // Unsorted, and nothing sortable chosen: no ORDER BY at all.
    d.Clasificado = false;
    EXPECT_FALSE(d.SentenciaListado().contains("ORDER BY"));
    d.Clasificado = true;
    d.Seleccionados = QStringList{"Notas"};
    EXPECT_FALSE(d.SentenciaListado().contains("ORDER BY"));

    d.Seleccionados = QStringList{"NumeroOrden"};
    // The typed filter goes into the statement as it stands, so an unknown field shows up when the
    // query runs. The test checks the start of the message, because the reason after it comes from
    // the database.
    d.MemoFiltros = "(NoExiste = 1)";
    EXPECT_FALSE(d.EjecutarConsultaListado());
    EXPECT_TRUE(warnings().last().startsWith("A: Imposible ejecutar la sentencia SQL. Motivo: ")) << s(warnings().last());
}

TEST_P(ListingDesignerTest, FormatsAreKeptPerTable)
{
    std::unique_ptr<TQZLTable> t(tabla("BONOPRB"));
    {
        TDisenoListado d;
        ASSERT_TRUE(d.Abrir(t.get(), QString(), QString(), QString()));
        d.CargarFormato();
        EXPECT_TRUE(d.NombresFormatos().isEmpty());
        // Guardar writes over the current format and does not ask for a name, so with none loaded
        // it returns false.
        EXPECT_FALSE(d.Guardar());  // no format to save into
        d.Titulo = "Bonos";
        d.Seleccionados = QStringList{"Observaciones", "NumeroBono"};
        d.MemoFiltros = "(NumeroBono > '1')";
        // Each GuardarComo takes one queued name. The three attempts are a new name, the same name
        // again and an empty one, and the first alone saves.
        user().answer("P", "Uno");
        ASSERT_TRUE(d.GuardarComo());
        user().answer("P", "Uno");
        EXPECT_FALSE(d.GuardarComo());
        user().answer("P", "");
        EXPECT_FALSE(d.GuardarComo());  // no name, nothing saved
        // The questions asked are recorded along with the warnings, so the last entry belongs to
        // the third attempt and the refusal of the duplicate is the one before it.
        EXPECT_EQ(warnings().mid(warnings().size() - 2, 1), QStringList({"A: ¡Ya existe el formato!"}));
        // The chosen fields are saved in the order they were chosen, Observaciones before
        // NumeroBono, because that is also the order of the columns.
        EXPECT_EQ(s(sql("SELECT Prefijo, Titulo, ListaSeleccionado, ListaFiltrosSQL FROM FORMLIST")),
                  "BONOPRB|Bonos|Observaciones NumeroBono|(NumeroBono > '1')");

        // Another table may use the same name.
        TDisenoListado otra;
        // The second argument takes the place of the table's name as the prefix that formats are
        // kept under. The table is the same, yet its formats are not seen here and the name "Uno"
        // is free.
        ASSERT_TRUE(otra.Abrir(t.get(), "BONOS ANTIGUOS", QString(), QString()));
        otra.CargarFormato();
        EXPECT_TRUE(otra.NombresFormatos().isEmpty());
        user().answer("P", "Uno");
        EXPECT_TRUE(otra.GuardarComo());
    }
    // Written straight into the table, as the designer would not choose a field that does not
    // exist. The field names are separated by a line break.
    run("INSERT INTO FORMLIST (Prefijo, Nombre, Titulo, ListaSeleccionado) VALUES "
        "('BONOPRB', 'Dos', 'Otro', 'Fantasma' + CHAR(13) + CHAR(10) + 'CodigoOperario')");
    TDisenoListado d;
    ASSERT_TRUE(d.Abrir(t.get(), QString(), QString(), QString()));
    d.CargarFormato();
    // Names come in alphabetical order, although "Uno" was saved first, and the "Uno" of the other
    // prefix does not appear.
    EXPECT_EQ(d.NombresFormatos(), QStringList({"Dos", "Uno"}));
    ASSERT_TRUE(d.IrAFormato("Uno"));
    EXPECT_EQ(s(d.Titulo), "Bonos");
    EXPECT_EQ(d.Seleccionados, QStringList({"Observaciones", "NumeroBono"}));
    EXPECT_EQ(s(d.MemoFiltros), "(NumeroBono > '1')");
    // Moving loads the format it lands on, just as going to it by name does. The first one follows
    // the order of the names, so it is "Dos".
    d.MoverFormato(TDisenoListado::Movimiento::Primero);
    EXPECT_EQ(s(d.NombreFormatoActual()), "Dos");
    EXPECT_EQ(d.Seleccionados, QStringList({"CodigoOperario"}));  // a field the table lacks is dropped

    d.Titulo = "Cambiado";
    ASSERT_TRUE(d.Guardar());
    EXPECT_EQ(s(sql("SELECT Titulo FROM FORMLIST WHERE Nombre = 'Dos'")), "Cambiado");
    // With true the design goes back to all the fields even though the table has formats. The
    // three rows counted afterwards are "Dos", "Uno" and the "Uno" of the other prefix.
    d.CargarFormato(true);  // the standard format, FORMLIST untouched
    EXPECT_EQ(d.Seleccionados, QStringList({"CodigoOperario", "NumeroBono", "Observaciones"}));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM FORMLIST")), "3");

    // Eliminar asks before deleting, and "NO" leaves the three rows in place.
    user().answer("C", "NO");
    d.Eliminar();
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM FORMLIST")), "3");
    user().answer("C", "SI");
    // Loading the standard design did not change the current format, so "Dos" is the one deleted,
    // and the design then moves to the one left for this prefix.
    d.Eliminar();
    EXPECT_EQ(s(sql("SELECT Nombre FROM FORMLIST WHERE Prefijo = 'BONOPRB'")), "Uno");
    EXPECT_EQ(s(d.NombreFormatoActual()), "Uno");
}

TEST_P(ListingDesignerTest, TheCallersTableIsFilteredAndSortedThroughACopy)
{
    ScopedFormatSettings spanish;
    lineas();
    std::unique_ptr<TQZLTable> t(tabla("LINEAPRB"));
    // The table arrives with a filter of its own, which the listing must replace while it works
    // and give back at the end.
    t->SetFilter("NumeroLinea = 1");
    t->SetFiltered(true);
    TDisenoListado d;
    // In this mode the design works on the caller's table itself and sets its filter, where the
    // physical mode runs a SELECT of its own.
    d.origen = TDisenoListado::Origen::TablaLogica;
    ASSERT_TRUE(d.Abrir(t.get(), QString(), QString(), QString()));
    d.CargarFormato();
    d.Seleccionados = QStringList{"Descripcion", "NumeroOrden"};
    d.Desde[indice(d, "NumeroOrden")] = "2";
    ASSERT_TRUE(d.AplicarFiltrosTablaLogica());
    EXPECT_EQ(s(t->Filter()), "((NumeroOrden >= '2'))");
    EXPECT_EQ(s(filas(t.get(), {"NumeroOrden", "NumeroLinea"})), "2 1,2 2,3 1");

    // The sort is made in a temporary copy, and from here on DatosListado returns that copy
    // instead of the caller's table.
    ASSERT_TRUE(d.ClasificarTablaLogica());
    ASSERT_EQ(d.DatosListado(), d.Temporal.get());
    // ContadorAutoLP numbers the records as they were copied: c is 1, a is 2 and z is 3. Sorted by
    // description the counter reads 2, 1, 3, so equal keys would keep their first order.
    EXPECT_EQ(s(filas(d.Temporal.get(), {"Descripcion", "NumeroOrden", "ContadorAutoLP"})), "a 2 2,c 2 1,z 3 3");

    // Closing gives the table its own filter back and drops the copy.
    const QString copia = d.Temporal->TableName();
    d.Cerrar();
    EXPECT_FALSE(d.Temporal);
    EXPECT_EQ(s(t->Filter()), "NumeroLinea = 1");
    EXPECT_TRUE(t->Filtered());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = '" +
                    TModuloDatos::NombreTablaOriginal(copia) + "'", "DatabaseGeneral")),
              "0");
}

// Checks the text that describes the copy's structure, which needs field definitions and no
// database, so it is a plain test and runs once.
TEST(ListingDesigner, TheSortingCopyKeysOnTheFirstTenSortableChosenFields)
{
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Notas", ftMemo};
    // Eleven sortable fields and a memo: one more than the ten that fit in the key, so one of them
    // must be left out.
    for (int i = 1; i <= 11; ++i)
        ds.MutableFieldDefs() << TFieldDef{QString("C%1").arg(i), ftInteger};
    ds.CreateDataSet();
    TDisenoListado d;
    // The key starts with the chosen fields in their chosen order and skips the memo, so C11 and
    // C2 come first and eight places remain for the fields not chosen.
    d.Seleccionados = QStringList{"C11", "Notas", "C2"};
    // A "/C/" line gives position, name, type and size, and the "*" marks a field of the key.
    QString esperada = "Tabla Temporal\r\n/C/1/C11/ftInteger/0/*/\r\n/C/2/C2/ftInteger/0/*/\r\n";
    // Positions 1 and 2 are taken by C11 and C2. C1 and C3 to C9 fill 3 to 10, in the dataset's
    // order and without repeating C2.
    int n = 3;
    for (int i : {1, 3, 4, 5, 6, 7, 8, 9})
        esperada += QString("/C/%1/C%2/ftInteger/0/*/\r\n").arg(n++).arg(i);
    // The counter closes the key at position 11 and makes it unique when the other values repeat.
    // C10, which no longer fits, and the memo follow as plain columns.
    esperada += "/C/11/ContadorAutoLP/ftInteger/0/*/\r\n/C/12/C10/ftInteger/0/\r\n/C/13/Notas/ftMemo/0/\r\n"
                "/I/1/<Primary>/C11;C2;C1;C3;C4;C5;C6;C7;C8;C9;ContadorAutoLP;";
    EXPECT_EQ(s(d.EstructuraClasificacion(&ds)), s(esperada));

    TClientDataSet pocos;
    pocos.MutableFieldDefs() << TFieldDef{"A", ftString, 5} << TFieldDef{"B", ftMemo};
    pocos.CreateDataSet();
    // With fewer than ten sortable fields the counter comes straight after them. The chosen names
    // still held from before do not exist in this dataset and are passed over.
    EXPECT_EQ(s(d.EstructuraClasificacion(&pocos)),
              "Tabla Temporal\r\n/C/1/A/ftString/5/*/\r\n/C/2/ContadorAutoLP/ftInteger/0/*/\r\n/C/3/B/ftMemo/0/\r\n"
              "/I/1/<Primary>/A;ContadorAutoLP;");
}

TEST_P(ListingDesignerTest, TheServiceListsADatasetThroughTheDesigner)
{
    ScopedFormatSettings spanish;
    ListadoProgramableRegistros servicio;
    // Installs the service for the length of the test, so that the call through the seam reaches
    // it. The service is declared first and therefore outlives its registration.
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Nombre", ftString, 30}
                          << TFieldDef{"Importe", ftFloat};
    ds.CreateDataSet();
    // Added out of order, so that printing 1, 2, 3 can only come from the sort. The amounts are
    // 4.5, 1.5 and 3, which add up to 9.
    for (int i : {3, 1, 2})
        ds.AppendRecord({i, QString("Cliente %1").arg(i), i * 1.5});

    QString impreso;
    QStringList disponibles;
    // Both start at the opposite of what is expected, so the checks fail if the window never
    // opens.
    bool botonLogico = false, botonActivo = true;
    // Handlers are queued in the order the windows open, the designer first and then the preview,
    // and all of them must be in place before the call.
    user().dialog([&](QDialog& dlg) {
        auto& v = dynamic_cast<TfGENECPRO&>(dlg);
        for (int i = 0; i < v.LBDisponible->count(); ++i)
            disponibles << v.LBDisponible->item(i)->text();
        botonLogico = v.pbDatabase_TablaLogica->isChecked();
        botonActivo = v.pbDatabase_TablaLogica->isEnabled();
        EXPECT_EQ(s(v.Titulo->text()), "Listado programable de la tabla CLIENTE");
        // Deleting a list item takes it out of the list, so the name is no longer chosen. If
        // nothing were found, value(0) would be null and the delete would do nothing.
        delete v.LBSeleccionado->findItems("Nombre", Qt::MatchExactly).value(0);
        v.Titulo->setText("Clientes");
        // The click starts the listing from inside the handler; the result returned afterwards
        // closes the window without taking part in it.
        v.pbConforme->click();
        return int(QDialog::Rejected);
    });
    user().dialog([&](QDialog& dlg) {
        auto& p = dynamic_cast<TfGENEPREV&>(dlg);
        impreso = Textos(*p.QuickReport);
        return int(QDialog::Rejected);
    });
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "CLIENTE", QString());
    // The fields of a dataset passed by a caller are offered in its own order, and not
    // alphabetically as those of a table are.
    EXPECT_EQ(disponibles, QStringList({"Codigo", "Nombre", "Importe"}));
    // A dataset in memory has no table in the database to query, so the logical mode is set and
    // the user cannot leave it.
    EXPECT_TRUE(botonLogico);
    EXPECT_FALSE(botonActivo);
    EXPECT_TRUE(impreso.contains("Clientes")) << s(impreso);
    // The title "Clientes" stays, so the check looks for a whole name, "Cliente 1", to show that
    // the column removed is not printed.
    EXPECT_FALSE(impreso.contains("Cliente 1")) << s(impreso);
    // Sorted by the chosen fields: 1, 2, 3, and the sum of the amounts.
    EXPECT_TRUE(impreso.contains("1|1,5|2|3|3|4,5")) << s(impreso);
    EXPECT_TRUE(impreso.contains("|9")) << s(impreso);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    // The window survives the listing, so the forced mode must be undone or it would carry over to
    // the next table listed.
    EXPECT_TRUE(fGENECPRO->pbDatabase_TablaLogica->isEnabled());
    EXPECT_FALSE(fGENECPRO->pbDatabase_TablaLogica->isChecked());
    // The sorted copy is a table in the general database, and none may be left once the listing is
    // over.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME LIKE 'TEMP0%'", "DatabaseGeneral")),
              "0");

    // The workbook instead of the listing: asked for its file, nothing previewed.
    QTemporaryDir dir;
    user().dialog([&](QDialog& dlg) {
        auto& v = dynamic_cast<TfGENECPRO&>(dlg);
        v.pbExcel_Exportar->setChecked(true);
        v.pbConforme->click();
        // Set back by hand, since the window keeps its state and the next listing opened from it
        // would export as well.
        v.pbExcel_Exportar->setChecked(false);
        return int(QDialog::Rejected);
    });
    user().file(dir.filePath("listado.xlsx"));
    user().answer("C", "NO");  // no field formats
    user().answer("C", "NO");  // not opened
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "CLIENTE", QString());
    EXPECT_TRUE(QFile::exists(dir.filePath("listado.xlsx")));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(ListingDesignerTest, ATablesListingPrintsItsRestrictions)
{
    // The parameters are read from a dataset that is already open, so after the single row is
    // replaced it has to be closed and opened again for the change to be seen.
    run("DELETE FROM PARAGENE");
    run("INSERT INTO PARAGENE (IdRegistro, ListarRestricciones) VALUES (1, 'SI')");
    m().ParamGenerales->Close();
    m().ParamGenerales->Open();
    for (const char* v : {"(1, 7, 'uno')", "(2, 8, 'dos')", "(3, 9, 'tres')"})
        run(QString("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES %1").arg(v));
    std::unique_ptr<TQZLTable> t(tabla("BONOPRB"));
    ListadoProgramableRegistros servicio;
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);
    QString impreso;
    user().dialog([&](QDialog& dlg) {
        auto& v = dynamic_cast<TfGENECPRO&>(dlg);
        EXPECT_FALSE(v.pbDatabase_TablaLogica->isChecked());
        // The range of the second row: NumeroBono from 2.
        const int fila = int(v.Diseno().ListaCampos.indexOf("NumeroBono"));
        // A grid row matches the field's position in ListaCampos, and column 1 holds the lower
        // limit. The fields are sorted, so CodigoOperario is row 0 and NumeroBono row 1.
        v.StringGrid->item(fila, 1)->setText("2");
        v.VisualizacionPrevia->setChecked(true);
        v.pbConforme->click();
        return int(QDialog::Rejected);
    });
    user().dialog([&](QDialog& dlg) {
        impreso = Textos(*dynamic_cast<TfGENEPREV&>(dlg).QuickReport);
        return int(QDialog::Rejected);
    });
    Seam<ServicioListadoProgramable>::get().ListadoProgramableTabla(t.get());
    EXPECT_TRUE(impreso.contains("RESTRICCIONES Y OPCIONES DEL LISTADO: Sentencia SQL: SELECT ")) << s(impreso);
    // Both ends of a limited field are printed, and the one not given is left blank after its
    // label.
    EXPECT_TRUE(impreso.contains("Desde NumeroBono: 2, Hasta NumeroBono: , ")) << s(impreso);
    // Bonos 2 and 3 pass the limit and bono 1 does not, so the restriction printed in the header
    // was also applied to the rows.
    EXPECT_TRUE(impreso.contains("dos")) << s(impreso);
    EXPECT_FALSE(impreso.contains("uno")) << s(impreso);
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The AI window as the preview opens it: what it was given, and whether the
// file was there.
struct VentanaIA : ServiciosDialogos {
    QString archivo, params;
    bool existia = false;
    QString AbrirVentanaIA(const QString& ArchivoAdjunto, const QString& Params, bool) override
    {
        archivo = ArchivoAdjunto;
        params = Params;
        // Checked during the call, because the caller deletes the file as soon as this returns and
        // a later look could not tell whether it had been there.
        existia = QFile::exists(ArchivoAdjunto);
        return QString();
    }
};

// The workbook export takes the export tables a report opened, the lines
// with their header; else the report's own data.
TEST_P(ListingDesignerTest, ThePreviewsWorkbookExportTakesTheReportsExportTables)
{
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger};
    ds.CreateDataSet();
    TfGENELPRO listado;
    listado.SetDataSet(&ds);
    TfGENEPREV v;
    v.SetReport(listado.QuickReport.get());
    // A state of the two export tables and the datasets that the export should choose for it.
    struct Case {
        bool cabecera, lineas;
        int esperadoCab;  // 0 the report's data, 1 the export table
        bool esperadoLin;
    };
    // The test tables made before the export tables open them.
    std::unique_ptr<TQZLTable> hechaCab(tabla("BONOPRB")), hechaLin(tabla("LINEAPRB"));
    // These two tables belong to the module and are shared, so the test opens them itself and
    // closes them again at the end.
    TQZLTable* cab = m().QR_Export_Table;
    TQZLTable* lin = m().QR_Export_LTable;
    cab->SetDatabaseName(form().Database->DatabaseName());
    cab->SetTableName("BONOPRB");
    lin->SetDatabaseName(form().Database->DatabaseName());
    lin->SetTableName("LINEAPRB");
    // The three states go from no export table open, where the report's dataset serves, to the
    // header alone and then to the header with its lines.
    for (const Case& c : {Case{false, false, 0, false}, Case{true, false, 1, false}, Case{true, true, 1, true}}) {
        cab->Close();
        lin->Close();
        if (c.cabecera)
            cab->Open();
        if (c.lineas)
            lin->Open();
        // Both start as null because the lines must come back null when their table is closed, as
        // in the first two cases.
        TDataSet* cabecera = nullptr;
        TDataSet* lineas = nullptr;
        v.DatosExportacion(cabecera, lineas);
        EXPECT_EQ(cabecera, c.esperadoCab ? static_cast<TDataSet*>(cab) : static_cast<TDataSet*>(&ds));
        EXPECT_EQ(lineas, c.esperadoLin ? static_cast<TDataSet*>(lin) : nullptr);
    }
    cab->Close();
    lin->Close();
}

// In the physical mode a date-time column named with "HORA" shows the time of
// day; any other the date; an empty one nothing.
TEST_P(ListingDesignerTest, ThePhysicalModeShowsTimesAndDatesByTheColumnsName)
{
    // The first line has a time on day zero and the second leaves the column empty; the date in
    // the other table has no time of day.
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, HoraInicio) VALUES (1, 1, '1899-12-30 08:30:00')");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea) VALUES (1, 2)");
    run("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES (1, '2026-03-02 00:00:00', 'x')");
    // The table, the fields to list, the one examined, and whether a time is expected in it.
    struct Case {
        const char* tabla;
        QStringList campos;
        const char* campo;
        bool hora;
    };
    for (const Case& c : {Case{"LINEAPRB", {"NumeroOrden", "NumeroLinea", "HoraInicio"}, "HoraInicio", true},
                          Case{"MARCAPRB", {"CodigoOperario", "Fecha"}, "Fecha", false}}) {
        SCOPED_TRACE(c.tabla);
        std::unique_ptr<TQZLTable> t(tabla(c.tabla));
        TDisenoListado d;
        ASSERT_TRUE(d.Abrir(t.get(), QString(), QString(), QString()));
        d.CargarFormato();
        d.Seleccionados = c.campos;
        ASSERT_TRUE(d.EjecutarConsultaListado());
        TDataSet* datos = d.DatosListado();
        // Works on the fields of a result, so the query must have been run first.
        TDisenoListado::FormatosFechaHora(datos);
        datos->First();
        TField* f = datos->FieldByName(c.campo);
        EXPECT_EQ(f->DisplayWidth(), 10);
        if (c.hora) {
            // Without the format chosen by the column's name this value would show its day, 30
            // December 1899, which means nothing to the reader.
            EXPECT_EQ(s(f->DisplayText()), "08:30:00");
            datos->Next();
            EXPECT_EQ(s(f->DisplayText()), "");
        } else {
            // The exact form of the date is left open. What matters is that there is a text, with
            // no time in it and no day zero.
            EXPECT_FALSE(f->DisplayText().isEmpty());
            EXPECT_FALSE(f->DisplayText().contains(':')) << s(f->DisplayText());
            EXPECT_FALSE(f->DisplayText().contains("1899")) << s(f->DisplayText());
        }
    }
}

TEST_P(ListingDesignerTest, ThePreviewCancelsExportsDataAndAsksTheAI)
{
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Nombre", ftString, 30};
    ds.CreateDataSet();
    ds.AppendRecord({1, "Uno"});
    TfGENELPRO listado;
    listado.SetDataSet(&ds);
    listado.SetTitulo("Clientes: 1/2");
    // The pages are generated before the preview receives the report, which is why the first
    // attempt to cancel comes too late.
    ASSERT_TRUE(listado.QuickReport->Prepare());
    TfGENEPREV v;
    v.SetReport(listado.QuickReport.get());

    // Generated already: too late to cancel.
    v.CancelarelListado1Click();
    EXPECT_EQ(warnings().last(), "A: ¡No es posible cancelar el listado en este momento!");
    // Before any progress, the user is asked; any answer but "SI" cancels.
    v.ListadoNoCancelable = false;
    form().CancelarProceso = false;
    // The question is whether to go on with the listing, so "SI" leaves the flag alone and "NO"
    // sets it.
    user().answer("C", "SI");
    v.CancelarelListado1Click();
    EXPECT_FALSE(form().CancelarProceso);
    user().answer("C", "NO");
    v.CancelarelListado1Click();
    EXPECT_TRUE(form().CancelarProceso);
    EXPECT_EQ(warnings().last(), "C: El listado será cancelado a continuación. ¿Desea continuar con el listado?");
    // A listing of a table of the database is not cancelled from here.
    std::unique_ptr<TQZLTable> t(tabla("BONOPRB"));
    listado.QuickReport->DataSet = t.get();
    // The number of messages is kept to show that with a database table the click does nothing,
    // not even ask.
    const int preguntas = int(warnings().size());
    v.CancelarelListado1Click();
    EXPECT_EQ(warnings().size(), preguntas);
    // The preview must have its data back for the export below, and the report must not keep
    // pointing to a table that is destroyed at the end of the test.
    listado.QuickReport->DataSet = &ds;

    // The data to a workbook, after the warning question, under the title.
    QTemporaryDir dir;
    // "NO" to the warning ends the export there, so no file name is queued for this click.
    user().answer("C", "NO");
    v.pbExcel_ExportarClick();
    // The answers follow the order of the questions: go on, the file, no field formats, and do not
    // open the workbook.
    user().answer("C", "SI");
    user().file(dir.filePath("datos.xlsx"));
    user().answer("C", "NO");
    user().answer("C", "NO");
    v.pbExcel_ExportarClick();
    EXPECT_TRUE(QFile::exists(dir.filePath("datos.xlsx")));
    // The title serves as a file name, so characters not allowed in one are replaced: the colon by
    // a space, which gives two in a row, and the slash by a hyphen.
    EXPECT_EQ(s(v.NombreExportacion()), "Clientes  1-2");

    // The AI gets the report as a PDF that is gone afterwards. Its name is
    // fixed in the temporary folder, so this run (one a backend, at once)
    // gets a folder of its own.
    const QByteArray temp = qgetenv("TEMP");
    qputenv("TEMP", QFile::encodeName(dir.path()));
    // Restores the variable when the scope ends, also if an assertion leaves the test early. A
    // variable that was not set gives a null array and is unset again, which differs from setting
    // it to empty.
    struct TempDeVuelta {
        QByteArray antes;
        ~TempDeVuelta() { antes.isNull() ? qunsetenv("TEMP") : qputenv("TEMP", antes); }
    } tempDeVuelta{temp};
    VentanaIA ia;
    ScopedSeam<ServiciosDialogos> seam(ia);
    form().NivelAccesoIA = "Total";
    v.pbIAGClick();
    // The name is worked out again here from TEMP, so the comparison holds because the folder is
    // still the test's own.
    EXPECT_EQ(s(ia.archivo), s(TfGENEPREV::ArchivoIA()));
    EXPECT_EQ(s(ia.params), "Origen:TfGENEPREV");
    EXPECT_TRUE(ia.existia);
    EXPECT_FALSE(QFile::exists(TfGENEPREV::ArchivoIA()));
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// "Pagina Completa" and "Ancho Ajustado" as the preview opens: worked out on
// the window as it is on screen, what the button gives there.
TEST_P(ListingDesignerTest, ThePreviewOpensAtTheWholePageOrTheWidthOfTheWindowShown)
{
    ListadoProgramableRegistros servicio;
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Nombre", ftString, 30};
    ds.CreateDataSet();
    ds.AppendRecord({1, "Uno"});
    // Each saved format is paired with the button that gives the same zoom, as a pointer to
    // member, so that one loop body can click either.
    const std::pair<const char*, QToolButton* TfGENEPREV::*> casos[] = {
        {"Pagina Completa", &TfGENEPREV::pbAjustar_ZoomToFit},
        {"Ancho Ajustado", &TfGENEPREV::pbAjustar2_ZoomToWidth},
    };
    for (const auto& [formato, boton] : casos) {
        SCOPED_TRACE(formato);
        run("DELETE FROM PARAGENE");
        run(QString("INSERT INTO PARAGENE (IdRegistro, FmtVisualizacionPrevia) VALUES (1, '%1')").arg(formato));
        m().ParamGenerales->Close();
        m().ParamGenerales->Open();
        int alAbrir = 0, conElBoton = 0;
        user().dialog([](QDialog& d) {
            d.findChild<QPushButton*>("pbConforme")->click();
            return int(QDialog::Rejected);
        });
        user().dialog([&](QDialog& d) {
            auto& p = dynamic_cast<TfGENEPREV&>(d);
            p.show();  // as a modal run shows it
            // The opening zoom must be read before the click, which changes the same box.
            alAbrir = p.SpinEditZoom->value();
            (p.*boton)->click();
            conElBoton = p.SpinEditZoom->value();
            p.hide();
            return int(QDialog::Rejected);
        });
        Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "CLIENTE", QString());
        // Both values start at 0, so without this check they would also be equal if the preview
        // never opened.
        EXPECT_GT(conElBoton, 10);
        EXPECT_EQ(alAbrir, conElBoton);
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// A listing of many columns keeps its figures readable: a column gives its
// caption only the room its values and sums leave, so a short-captioned
// amount beside long captions (an operator's amounts, flags "SI"/"NO" with
// long names) prints whole at the listing's size, and a caption without room
// prints cut with "…", never as an empty box.
TEST_P(ListingDesignerTest, CaptionsTakeOnlyTheRoomTheFiguresLeave)
{
    ScopedFormatSettings spanish;
    ListadoProgramableRegistros servicio;
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);
    // A listing to print, the captions expected whole, and the sum that shows whether the narrow
    // amount column got enough room.
    struct Caso {
        const char* nombre;
        QList<TFieldDef> campos;
        QList<QVariantList> filas;
        QStringList enteras;  // captions that print whole
        const char* total;    // the sum of the narrowest amount
    };
    // Twelve columns share the width of one page: a code, a name of up to 40 characters and ten
    // amounts, some with captions longer than their figures.
    QList<TFieldDef> importes{{"Codigo", ftSmallint}, {"Operario", ftString, 40}};
    for (const char* n : {"HorasTrabajadas", "HorasPrevistas", "Piezas", "Kg", "PuntosBono", "Actividad", "ImporteBase",
                          "Prima", "PlusCalidad", "Total"})
        importes << TFieldDef{n, ftFloat};
    QList<TFieldDef> marcas;
    for (const char* n : {"Imputable", "Retribuida", "Justificada", "Recuperable", "Computable", "Descontable",
                          "Acumulable", "Prorrateable", "Remunerada"})
        marcas << TFieldDef{n, ftString, 2};
    marcas << TFieldDef{"Importe", ftFloat};
    // The totals come from the rows: Kg adds 8734.25 and 9123.75 to give 17.858, and Importe adds
    // 1234.56 and 98765.43 to give 99.999,99, a sum as wide as its widest value.
    const Caso casos[] = {
        {"code, name and ten amounts",
         importes,
         {{1, "Ana Ruiz", 162.5, 160.0, 12450.0, 8734.25, 19876.5, 112.4, 1845.6, 254.3, 86.15, 2186.05},
          {2, "José Martínez", 158.0, 160.0, 11987.0, 9123.75, 18765.25, 108.7, 1802.3, 198.75, 72.5, 2073.55}},
         {"Operario", "Kg", "Total"},
         "17.858"},
        {"an amount beside flags",
         marcas,
         {{"SI", "NO", "SI", "NO", "SI", "NO", "SI", "NO", "SI", 1234.56},
          {"NO", "SI", "NO", "SI", "NO", "SI", "NO", "SI", "NO", 98765.43}},
         {"Importe"},
         "99.999,99"},
    };
    // A figure is a text of digits, points and commas with an optional sign and at least one
    // digit, so names and the flags SI and NO do not match.
    static const QRegularExpression cifra("^[-+]?[0-9.,]*[0-9][0-9.,]*$");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        TClientDataSet ds;
        for (const TFieldDef& d : c.campos)
            ds.MutableFieldDefs() << d;
        ds.CreateDataSet();
        for (const QVariantList& f : c.filas)
            ds.AppendRecord(f);
        QStringList cabeceras;
        QStringList figuras;
        user().dialog([](QDialog& d) {
            d.findChild<QPushButton*>("pbConforme")->click();
            return int(QDialog::Rejected);
        });
        user().dialog([&](QDialog& d) {
            const qr::TQuickRep& r = *dynamic_cast<TfGENEPREV&>(d).QuickReport;
            EXPECT_EQ(r.PageCount(), 1);
            const int cabecera = r.PageTexts(1).front().fila;
            for (const qr::TQRTextoImpreso& t : r.PageTexts(1)) {
                // Captions are told from other texts by their row and by being bold at 8 points.
                // One printed smaller would not be gathered, and the count below would fail.
                if (t.fila == cabecera && t.letra.bold() && t.letra.pointSizeF() == 8)
                    cabeceras << t.texto;
                else if (cifra.match(t.texto).hasMatch())
                    figuras << QString("%1 at %2 pt").arg(t.texto).arg(t.letra.pointSizeF());
            }
            return int(QDialog::Rejected);
        });
        Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "PRIMAS", QString());
        // Every value and sum, whole at the listing's size.
        EXPECT_TRUE(figuras.contains(QString(c.total) + " at 8 pt")) << s(figuras.join(", "));
        for (const QString& f : figuras)
            EXPECT_TRUE(f.endsWith(" at 8 pt")) << s(f);
        // One caption a column: whole, or its first letters and "…".
        ASSERT_EQ(cabeceras.size(), c.campos.size()) << s(cabeceras.join(" / "));
        for (qsizetype i = 0; i < cabeceras.size(); ++i) {
            const QString entera = TituloColumnaResultado(c.campos[i].Name);
            const QString& impresa = cabeceras[i];
            // A cut caption must keep at least one letter before the "…", and what remains without
            // it must be the beginning of the whole one: "Retr…" would pass for "Retribuida".
            EXPECT_TRUE(impresa == entera ||
                        (impresa.size() > 1 && impresa.endsWith("…") && entera.startsWith(impresa.chopped(1))))
                << s(impresa) << " for " << s(entera);
        }
        for (const QString& e : c.enteras)
            EXPECT_TRUE(cabeceras.contains(e)) << s(e) << " in " << s(cabeceras.join(" / "));
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// Points the printer at a PDF file.
struct ImpresoraPDF : DestinoImpresion {
    QString archivo;
    // Sends the job to the file named in archivo, which the test changes before each print so that
    // the results do not overwrite one another.
    void Preparar(QPrinter& p) override
    {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(archivo);
    }
};

// Without the printer dialog both print buttons print every page; with it,
// "Imprimir solo la página actual" prints the page shown.
TEST_P(ListingDesignerTest, WithoutThePrinterDialogBothPrintButtonsPrintEveryPage)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    ListadoProgramableRegistros servicio;
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Nombre", ftString, 30};
    ds.CreateDataSet();
    // Enough rows for three pages or more, so that printing everything, printing page 2 and
    // printing a single page cannot be confused by their page counts.
    for (int i = 1; i <= 150; ++i)
        ds.AppendRecord({i, QString("Cliente %1").arg(i)});
    QTemporaryDir dir;
    ImpresoraPDF impresora;
    ScopedSeam<DestinoImpresion> usar(impresora);
    struct Caso {
        const char* solicitar;
        QToolButton* TfGENEPREV::*boton;
        bool todas;  // else the page shown alone
    };
    // The same button appears with the dialog off and on, which shows that the parameter, and not
    // the button, decides between all the pages and the current one.
    const Caso casos[] = {
        {"NO", &TfGENEPREV::pbImprimir, true},
        {"NO", &TfGENEPREV::pbImprimir2_Pagina, true},
        {"SI", &TfGENEPREV::pbImprimir2_Pagina, false},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(n);
        impresora.archivo = dir.filePath(QString("impreso%1.pdf").arg(++n));
        run("DELETE FROM PARAGENE");
        run(QString("INSERT INTO PARAGENE (IdRegistro, SolicitarDialogoImpresora) VALUES (1, '%1')").arg(c.solicitar));
        m().ParamGenerales->Close();
        m().ParamGenerales->Open();
        int paginas = 0;
        user().dialog([](QDialog& d) {
            d.findChild<QPushButton*>("pbConforme")->click();
            return int(QDialog::Rejected);
        });
        user().dialog([&](QDialog& d) {
            auto& p = dynamic_cast<TfGENEPREV&>(d);
            paginas = p.UltimaPagina;
            // Moves off the first page, so that in the cases without a dialog the page shown must
            // have no effect on what is printed.
            p.SpinEditPagina->setValue(2);
            // An answer to the print dialog is queued just for the case that should open it; in
            // the others a dialog would be reported as unexpected.
            if (!c.todas)
                user().print(true);
            (p.*c.boton)->click();
            return int(QDialog::Rejected);
        });
        Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "CLIENTE", QString());
        // Stops the case if the listing were too short for the page count to tell one page from
        // all of them.
        ASSERT_GE(paginas, 3);
        EXPECT_EQ(reporttools::pdfPages(impresora.archivo), c.todas ? paginas : 1);
        EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
    }
}

// The listing printed as the print dialog drives it ("Print to File (PDF)"),
// straight from the designer and from the preview's "Imprimir": its rows and
// its total are on the printed page.
TEST_P(ListingDesignerTest, TheListingPrintsItsFiguresThroughThePrintDialog)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    ScopedFormatSettings spanish;
    ListadoProgramableRegistros servicio;
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger} << TFieldDef{"Nombre", ftString, 30}
                          << TFieldDef{"Importe", ftFloat};
    ds.CreateDataSet();
    for (int i = 1; i <= 3; ++i)
        ds.AppendRecord({i, QString("Cliente %1").arg(i), i * 1.5});
    QTemporaryDir dir;
    // Both runs use the same data and differ in whether the preview is opened, so the printed text
    // must pass the same checks.
    for (const bool desdePrevia : {false, true}) {
        SCOPED_TRACE(desdePrevia ? "from the preview" : "from the designer");
        const QString archivo = dir.filePath(desdePrevia ? "previa.pdf" : "directo.pdf");
        user().dialog([&](QDialog& d) {
            d.findChild<QCheckBox*>("VisualizacionPrevia")->setChecked(desdePrevia);
            // The answer to the print dialog is queued where the printing starts: here for the
            // direct run, and in the preview's handler for the other.
            if (!desdePrevia)
                user().printToFile(archivo);
            d.findChild<QPushButton*>("pbConforme")->click();
            return int(QDialog::Rejected);
        });
        if (desdePrevia)
            user().dialog([&](QDialog& d) {
                user().printToFile(archivo);
                dynamic_cast<TfGENEPREV&>(d).pbImprimir->click();
                return int(QDialog::Rejected);
            });
        Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "CLIENTE", QString());
        // Nothing may be left in the queue; a handler still waiting would mean that the preview or
        // the print dialog did not open.
        EXPECT_EQ(user().pending(), 0u);
        const QString texto = reporttools::pdfText(archivo, true);
        EXPECT_TRUE(texto.contains("Listado programable de la tabla CLIENTE")) << s(texto);
        // Code, name and amount must stand on one printed line, separated by whatever space the
        // columns leave.
        EXPECT_TRUE(texto.contains(QRegularExpression("1\\s+Cliente 1\\s+1,5\\s"))) << s(texto);
        EXPECT_TRUE(texto.contains(QRegularExpression("3\\s+Cliente 3\\s+4,5\\s"))) << s(texto);
        // The total, 1.5 + 3 + 4.5 = 9, is looked for alone on its line, so a 9 inside another
        // figure does not count.
        EXPECT_TRUE(texto.contains(QRegularExpression("\\n\\s+9\\s*\\n"))) << s(texto);
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

// The extension of the export's kind is added to a name chosen that does not
// end in it in any letter case; the kind follows the extension typed.
TEST_P(ListingDesignerTest, ThePreviewsExportsAddTheirExtensionToANameWithoutIt)
{
    ListadoProgramableRegistros servicio;
    ScopedSeam<ServicioListadoProgramable> instalado(servicio);
    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftInteger};
    ds.CreateDataSet();
    ds.AppendRecord({1});
    QTemporaryDir dir;
    user().dialog([](QDialog& d) {
        d.findChild<QPushButton*>("pbConforme")->click();
        return int(QDialog::Rejected);
    });
    user().dialog([&](QDialog& d) {
        auto& p = dynamic_cast<TfGENEPREV&>(d);
        // The first four names carry a known extension, in mixed case, and are kept as typed.
        // "listado" has none and "datos.bak" an unknown one, so both get .TXT at the end.
        for (const char* tecleado : {"informe.csv", "pagina.htm", "hoja.Xlsx", "notas.TXT", "listado", "datos.bak"}) {
            user().file(dir.filePath(tecleado));
            p.pbExportar->click();
        }
        // The PDF button follows the same rule: "tiras.PDF" is accepted in capitals and "resumen"
        // becomes "resumen.pdf".
        for (const char* tecleado : {"informe.pdf", "tiras.PDF", "resumen"}) {
            user().file(dir.filePath(tecleado));
            p.pbPDF_Exportar->click();
        }
        return int(QDialog::Rejected);
    });
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(&ds, "CLIENTE", QString());
    // Nine names typed give nine files. Listing the whole folder also shows that no second file
    // was made with an extension added to a name that already had one.
    EXPECT_EQ(s(QDir(dir.path()).entryList(QDir::Files, QDir::Name).join(", ")),
              "datos.bak.TXT, hoja.Xlsx, informe.csv, informe.pdf, listado.TXT, notas.TXT, pagina.htm, resumen.pdf, "
              "tiras.PDF");
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

VOSKELT_DATAMODULE_BACKENDS(ListingDesignerTest);

}  // namespace
