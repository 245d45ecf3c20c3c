// Record key texts, positions and the record services by key text: reading,
// existence, changing, deleting and sums; on both backends.
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <tuple>

namespace {

using namespace datamoduletest;

// Fills the tables that the key services are tried on, then leaves each test to reach them through
// m() and through tables opened with tabla(). A key text holds the values of a record's key in
// field order, parted by ";", and is what passes between the services: some produce it, others
// look records up with it.
class RecordKeysTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Notas, Importe, HoraInicio) VALUES "
            "(1502, 1, 'Corte', 'uno' + CHAR(13) + CHAR(10) + 'dos', 10.5, '1899-12-30 08:15:30')");
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (1502, 3, 'Plegado', 4)");
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (1502, 7, 'Pintura', 1.25)");
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (12, 1, 'Otra')");
        run("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES (7, '2024-03-15', 'Ana')");
        run("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES (7, '2024-03-16', 'Ana 16')");
        // A null in the key, to be found with an empty item.
        run("INSERT INTO MARCAPRB (CodigoOperario, Nombre) VALUES (8, 'Sin fecha')");
        // Same day as Ana's first record but with a time of day, so that a date alone can be shown
        // not to match it.
        run("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES (9, '2024-03-15 10:30:00', 'Con hora')");
    }
    // Turns a result into one text for comparing. A null result gives "Null", which keeps "no such
    // record" apart from a list holding one empty value; a value that was not assigned at all
    // shows as "<unassigned>".
    static QString lista(const QVariant& v)
    {
        if (VarIsNull(v))
            return "Null";
        QStringList r;
        for (const QVariant& e : v.toList())
            r << (VarIsEmpty(e) ? "<unassigned>" : e.toString());
        return r.join("|");
    }
};

TEST_P(RecordKeysTest, TheKeyTextOfARecord)
{
    TQZLTable* t = tabla("LINEAPRB");
    ASSERT_TRUE(t->FindKey({1502, 3}));
    // A separator follows every key item, also the last. The lookups below accept the text with or
    // without that final one.
    EXPECT_EQ(s(m().PosicionActual(t)), "1502;3;");
    TQZLTable* marcas = tabla("MARCAPRB");
    // The table has just been opened and stands on its first record in key order. A date without a
    // time is written without one.
    EXPECT_EQ(s(m().PosicionActual(marcas)), "7;15/03/2024;");
    // A query names its main table.
    TQZLQuery q(modulo.get());
    q.SetDatabaseName(form().Database->DatabaseName());
    q.SQL.SetText("SELECT * FROM LINEAPRB WHERE NumeroLinea = 7");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&q, ""));
    EXPECT_EQ(s(m().PosicionActual(&q)), "1502;7;");
    // No current record: one separator per key field.
    t->SetRange({99}, {99});
    EXPECT_EQ(s(m().PosicionActual(t)), ";;");
    t->CancelRange();
    // Counts from zero: Importe is the fifth column. A name in another case or an unknown one
    // gives 0, the same number as the first field, so 0 does not prove that a field was found.
    EXPECT_EQ(m().IndiceCampo(t, "Importe"), 4);
    EXPECT_EQ(m().IndiceCampo(t, "importe"), 0);
    EXPECT_EQ(m().IndiceCampo(t, "NoExiste"), 0);

    // The line above a line being inserted, and for a parent without lines
    // the last record of the whole table.
    t->Append();
    t->FieldByName("NumeroOrden")->SetAsInteger(1502);
    EXPECT_EQ(s(m().PosicionUltima(t)), "1502;7;");
    // Order 1600 has no lines, so the answer is the last record of the table. It equals the one
    // above because 1502 sorts after 12, though it is reached by the other route.
    t->FieldByName("NumeroOrden")->SetAsInteger(1600);
    EXPECT_EQ(s(m().PosicionUltima(t)), "1502;7;");
    t->Cancel();
}

TEST_P(RecordKeysTest, SavedPositionsComeBack)
{
    TQZLTable* t = tabla("LINEAPRB");
    t->SetIndexName("Clave2");
    // Clave2 orders by Descripcion, so the range takes Corte, Otra, Pintura and Plegado, lines of
    // two different orders.
    t->SetRange({"Corte"}, {"Plegado"});
    ASSERT_TRUE(t->Locate("Descripcion", "Pintura"));
    const QVariant marca = m().MarcarPosicion(t);
    // The mark holds, in order, the index name, the key text of the first record in view, that of
    // the last one, and the values of the record's primary key. The two texts follow the index in
    // use, here a single description.
    EXPECT_EQ(s(lista(marca)), "Clave2|Corte;|Plegado;|1502|7");
    EXPECT_EQ(s(t->FieldByName("Descripcion")->AsString()), "Pintura");  // back on its record
    // Index, range and record are all changed, so that whatever is right after IrAPosicion has
    // come from the mark.
    t->SetIndexName("");
    t->CancelRange();
    t->First();
    ASSERT_TRUE(m().IrAPosicion(t, marca));
    EXPECT_EQ(s(t->IndexName()), "Clave2");
    EXPECT_EQ(s(t->FieldByName("NumeroLinea")->AsString()), "7");
    EXPECT_FALSE(m().IrAPosicion(t, QVariant()));

    // The lighter form keeps just the key values, without index or range, so the primary index is
    // set again before going back.
    const QVariant p = m().GetPosicion(t);
    EXPECT_EQ(s(lista(p)), "1502|7");
    t->SetIndexName("");
    t->CancelRange();
    t->First();
    EXPECT_TRUE(m().GotoPosicion(t, p));
    EXPECT_EQ(s(m().PosicionActual(t)), "1502;7;");
    EXPECT_FALSE(m().GotoPosicion(t, Null()));
    // Deleted by a statement; the table is closed and opened so that it no longer shows the row.
    // The saved values then lead nowhere and false is returned.
    run("DELETE FROM LINEAPRB WHERE NumeroLinea = 7");
    t->Close();
    t->Open();
    EXPECT_FALSE(m().GotoPosicion(t, p));

    // Refreshing keeps the record, and sees the database's values.
    ASSERT_TRUE(t->FindKey({1502, 3}));
    // Changed behind the table's back: the new text can appear only if RefrescarTabla reads the
    // record again.
    run("UPDATE LINEAPRB SET Descripcion = 'Doblado' WHERE NumeroLinea = 3");
    m().RefrescarTabla(t);
    EXPECT_EQ(s(t->FieldByName("Descripcion")->AsString()), "Doblado");
}

// A table that shows no record (empty, or a range with nothing in it) is
// marked with empty key texts and no key values, and leaves it where it was.
TEST_P(RecordKeysTest, SavedPositionOfATableThatShowsNothing)
{
    struct Case {
        const char* nombre;
        const char* tabla;
        QVariantList rango;  // empty: the whole table
        const char* marca;
    };
    // The expected text joins index name, two key texts and the key values with "|". For a
    // one-field key that is empty, ";", ";" and one null, giving "|;|;|"; for two fields it is
    // empty, ";;", ";;" and two nulls, giving "|;;|;;||".
    const Case cases[] = {
        {"empty table", "BONOPRB", {}, "|;|;|"},
        {"empty range over a two-field key", "LINEAPRB", {99}, "|;;|;;||"},
        {"empty range over a date key", "MARCAPRB", {99}, "|;;|;;||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nombre);
        TQZLTable* t = tabla(c.tabla);
        // An empty list means that no range is set; the table is then empty by itself.
        if (!c.rango.isEmpty())
            t->SetRange(c.rango, c.rango);
        ASSERT_TRUE(t->IsEmpty());
        QVariant marca;
        ASSERT_NO_THROW(marca = m().MarcarPosicion(t));
        EXPECT_EQ(s(lista(marca)), c.marca);
        // The first three items are the index name and the two range texts; from the fourth on
        // come the key values, which must be null.
        for (const QVariant& v : marca.toList().mid(3))
            EXPECT_TRUE(VarIsNull(v));
        EXPECT_TRUE(t->IsEmpty());
        // Nothing to come back to.
        t->CancelRange();
        EXPECT_FALSE(m().IrAPosicion(t, marca));
    }
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// A saved position over a date or hour key comes back with its range
// widened: whole days for a date, half a second at both ends for a time.
TEST_P(RecordKeysTest, SavedPositionsOnDateAndHourKeys)
{
    // Walks the whole range and leaves the table at its end, so the current record has to be
    // checked before calling it.
    auto enRango = [](TQZLTable* t, const QString& campo) {
        QStringList r;
        for (t->First(); !t->Eof(); t->Next())
            r << t->FieldByName(campo)->AsString();
        return r.join(",");
    };
    TQZLTable* marcas = tabla("MARCAPRB");
    marcas->SetRange({7}, {7});
    ASSERT_TRUE(marcas->Locate("Nombre", "Ana 16"));
    const QVariant diaria = m().MarcarPosicion(marcas);
    // The range was set with the operator alone, yet the texts carry dates: they are taken from
    // the first and last records in view, not from the range as it was given. The remaining items,
    // the key values, are not compared.
    EXPECT_EQ(s(lista(diaria).section('|', 0, 2)), "|7;15/03/2024;|7;16/03/2024;");
    marcas->CancelRange();
    marcas->First();
    ASSERT_TRUE(m().IrAPosicion(marcas, diaria));
    EXPECT_EQ(s(marcas->FieldByName("Nombre")->AsString()), "Ana 16");
    // The walk shows that the restored range still reaches the records at both of its ends.
    EXPECT_EQ(s(enRango(marcas, "Nombre")), "Ana,Ana 16");

    // Z at midnight and D of operator 2 lie outside the range set below, and would show up if the
    // restored range were too wide.
    for (const char* fila : {"(1, '1899-12-30 00:00:00', 'Z')", "(1, '1899-12-30 08:00:00', 'A')",
                             "(1, '1899-12-30 10:15:00', 'B')", "(1, '1899-12-30 12:30:00', 'C')",
                             "(2, '1899-12-30 09:00:00', 'D')"})
        run(QString("INSERT INTO TURNOPRB (CodigoOperario, HoraInicio, Tarea) VALUES ") + fila);
    TQZLTable* turnos = tabla("TURNOPRB");
    turnos->SetRange({1, "08:00:00"}, {1, "12:30:00"});
    ASSERT_TRUE(turnos->Locate("Tarea", "B"));
    const QVariant horaria = m().MarcarPosicion(turnos);
    EXPECT_EQ(s(lista(horaria).section('|', 0, 2)), "|1;08:00:00;|1;12:30:00;");
    turnos->CancelRange();
    turnos->First();
    ASSERT_TRUE(m().IrAPosicion(turnos, horaria));
    EXPECT_EQ(s(turnos->FieldByName("Tarea")->AsString()), "B");
    // Half a second at each end turns 08:00:00 to 12:30:00 into 07:59:59.5 to 12:30:00.5. A and C
    // at the very ends are kept, and Z stays out.
    EXPECT_EQ(s(enRango(turnos, "Tarea")), "A,B,C");
    // A first time below half a second is used as it is.
    turnos->SetRange({1}, {1});
    ASSERT_TRUE(turnos->Locate("Tarea", "A"));
    const QVariant desdeCero = m().MarcarPosicion(turnos);
    turnos->CancelRange();
    ASSERT_TRUE(m().IrAPosicion(turnos, desdeCero));
    EXPECT_EQ(s(turnos->FieldByName("Tarea")->AsString()), "A");
    EXPECT_EQ(s(enRango(turnos, "Tarea")), "Z,A,B,C");
}

TEST_P(RecordKeysTest, ReadingByKeyTextWithoutATable)
{
    // (operator, date): the date item in any of the day/month/year forms.
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("MARCAPRB", "7;15/03/24", "Nombre"))), "Ana");
    // One field still comes back as a list, of one element, so callers index it in the same way as
    // for several.
    EXPECT_EQ(m().MirarRegistroSinTabla("MARCAPRB", "7;15/03/2024", "Nombre").toList().size(), 1);
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("MARCAPRB", "7;16/3/2024", "Nombre;CodigoOperario"))), "Ana 16|7");
    // An empty date item finds the record whose date is null. Operator 7 has dated records only,
    // so the same form finds nothing there.
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("MARCAPRB", "8;", "Nombre"))), "Sin fecha");
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("MARCAPRB", "7;", "Nombre"))), "Null");
    // A date that does not exist is answered as a missing record, without a warning, as the check
    // at the end of the test confirms.
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("MARCAPRB", "7;31/02/2024", "Nombre"))), "Null");
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("MARCAPRB", "6;15/03/2024", "Nombre"))), "Null");
    // A date with its time of day.
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("MARCAPRB", "9;15/03/24 10:30:00", "Nombre"))), "Con hora");
    // A date without a time means that day at midnight, so the record of 10:30:00 is not found.
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("MARCAPRB", "9;15/03/2024", "Nombre"))), "Null");
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("LINEAPRB", "1502;1;", "Descripcion;HoraInicio"))), "Corte|08:15:30");
    EXPECT_EQ(m().MirarRegistroSinTabla("LINEAPRB", "1502;1").toList().size(), 6);  // every column
    // Here an unknown field makes the whole result null. MirarRegistro on an open table behaves
    // differently: it leaves just that item unassigned.
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("LINEAPRB", "1502;1;", "NoExiste"))), "Null");
    // The module's own query must be closed again after the lookups, including those that found
    // nothing.
    EXPECT_FALSE(m().Query1->Active());

    // A table read before it exists is created, and its key is known afterwards.
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("SERIE", "7", "Funcion"))), "Null");
    run("INSERT INTO SERIE (Codigo, NumeroDigitos, Funcion) VALUES (8, 4, 'Pedido')");
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("SERIE", "7", "Funcion"))), "Null");
    EXPECT_EQ(s(lista(m().MirarRegistroSinTabla("SERIE", "8", "Funcion"))), "Pedido");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(RecordKeysTest, ExistenceOfARecordOrOfAPartOfItsKey)
{
    EXPECT_TRUE(m().ExisteRegistroSinTabla("LINEAPRB", "1502;3"));
    EXPECT_FALSE(m().ExisteRegistroSinTabla("LINEAPRB", "1502;4"));
    // A missing item compares with the empty text, unless the key may be partial.
    EXPECT_FALSE(m().ExisteRegistroSinTabla("LINEAPRB", "12"));
    EXPECT_TRUE(m().ExisteRegistroSinTabla("LINEAPRB", "12", "ClaveParcial"));
    EXPECT_FALSE(m().ExisteRegistroSinTabla("LINEAPRB", "13", "ClaveParcial"));
    EXPECT_FALSE(m().ExisteRegistroSinTabla("", "12"));
    EXPECT_TRUE(m().ExisteRegistroSinTabla("USUARIO", "ADMIN"));  // a table of the general database
    // Items beyond the two key fields are ignored, even one with an apostrophe, which must not
    // reach the statement as an open quote.
    EXPECT_TRUE(m().ExisteRegistroSinTabla("LINEAPRB", "1502;3;O'Hara"));
    TQZLTable* t = tabla("LINEAPRB");
    EXPECT_TRUE(m().ExisteRegistro(t, "1502;7;"));
    EXPECT_TRUE(m().ExisteRegistroSinTablaIndiceAlt("LINEAPRB", "Plegado", "Clave2"));
    EXPECT_FALSE(m().ExisteRegistroSinTablaIndiceAlt("LINEAPRB", "Soldado", "Clave2"));
    // An index that does not exist gives false, like a record that does not, and raises no
    // warning.
    EXPECT_FALSE(m().ExisteRegistroSinTablaIndiceAlt("LINEAPRB", "Plegado", "Clave9"));
    EXPECT_TRUE(m().LocalizarRegistroSinTabla("LINEAPRB", "Pintura", "Descripcion"));
    // Besides answering, this form moves the table to the record found, as the key text read next
    // shows.
    EXPECT_TRUE(m().LocalizarRegistro(t, "12;1", "NumeroOrden;NumeroLinea"));
    EXPECT_EQ(s(m().PosicionActual(t)), "12;1;");
    EXPECT_FALSE(m().LocalizarRegistro(t, "12;2", "NumeroOrden;NumeroLinea"));
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// The key text of a record finds it whatever the types of its key: a date
// (with a time or not) and a time of day reach the statement as dates, and a
// text that looks like a date stays a text. A time holding fractions of a
// second is written with them, so that the record named is not the one of
// the whole second before.
TEST_P(RecordKeysTest, LookupsByKeyTextOnDateAndTimeKeys)
{
    // Two records half a second apart: a lookup that dropped the fraction would confuse them.
    // MARCAPRB gets a similar pair, 10:30:00 and 10:30:00.250.
    run("INSERT INTO TURNOPRB (CodigoOperario, HoraInicio, Tarea) VALUES (1, '1899-12-30 08:00:00', 'A')");
    run("INSERT INTO TURNOPRB (CodigoOperario, HoraInicio, Tarea) VALUES (1, '1899-12-30 08:00:00.500', 'B')");
    run("INSERT INTO MARCAPRB (CodigoOperario, Fecha, Nombre) VALUES (9, '2024-03-15 10:30:00.250', 'Con fraccion')");
    // A text key that reads like a date; turned into one, it would no longer match what is stored.
    run("INSERT INTO LINEATXT (Grupo, Linea) VALUES (1, '1/2/24')");
    struct Case {
        const char* tabla;
        const char* clave;
        const char* campo;
        const char* valor;  // "Null": no such record
    };
    const Case cases[] = {
        {"MARCAPRB", "7;16/03/2024;", "Nombre", "Ana 16"},
        {"MARCAPRB", "7;16/3/24;", "Nombre", "Ana 16"},
        {"MARCAPRB", "9;15/03/2024 10:30:00;", "Nombre", "Con hora"},
        {"MARCAPRB", "7;17/03/2024;", "Nombre", "Null"},
        {"TURNOPRB", "1;08:00:00;", "Tarea", "A"},
        {"TURNOPRB", "1;08:00:01;", "Tarea", "Null"},
        {"LINEATXT", "1;1/2/24;", "Linea", "1/2/24"},
        {"MARCAPRB", "9;15/03/2024 10:30:00.250;", "Nombre", "Con fraccion"},
        {"MARCAPRB", "9;15/03/2024 10:30:00.5;", "Nombre", "Null"},
        {"TURNOPRB", "1;08:00:00.500;", "Tarea", "B"},
    };
    // Each key text goes through six lookups, with and without an open table, by primary key, by
    // index name and by field names. They must agree, both on records found and on those missing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tabla) + " " + c.clave);
        const bool existe = QString(c.valor) != "Null";
        TQZLTable* t = tabla(c.tabla);
        EXPECT_EQ(m().ExisteRegistroSinTabla(c.tabla, c.clave), existe);
        EXPECT_EQ(m().ExisteRegistro(t, c.clave), existe);
        // Clave1 is named here as an alternative index, and must give the same answer as the
        // lookup by primary key.
        EXPECT_EQ(m().ExisteRegistroSinTablaIndiceAlt(c.tabla, c.clave, "Clave1"), existe);
        EXPECT_EQ(s(lista(m().MirarRegistroSinTabla(c.tabla, c.clave, c.campo))), c.valor);
        // An empty index name asks for the fields of the primary key, which the two
        // ConsultarRegistro calls then take as the fields to search by.
        const QString claves = m().NombreCamposIndice(c.tabla, QString());
        EXPECT_EQ(s(lista(m().ConsultarRegistroSinTabla(c.tabla, claves, c.clave, c.campo))), c.valor);
        EXPECT_EQ(s(lista(m().ConsultarRegistro(t, claves, c.clave, c.campo))), c.valor);
    }
    // The key text of such a record, and of its neighbour of the whole second.
    TQZLTable* marcas = tabla("MARCAPRB");
    TQZLTable* turnos = tabla("TURNOPRB");
    // The opposite way: from a record to its key text. The fraction is written with three digits
    // when there is one and left out otherwise, so the text for B can be used again to find B and
    // not A.
    for (const auto& [t, campo, valor, clave] :
         {std::tuple{marcas, "Nombre", "Con fraccion", "9;15/03/2024 10:30:00.250;"},
          std::tuple{marcas, "Nombre", "Con hora", "9;15/03/2024 10:30:00;"},
          std::tuple{turnos, "Tarea", "B", "1;08:00:00.500;"}, std::tuple{turnos, "Tarea", "A", "1;08:00:00;"}}) {
        ASSERT_TRUE(t->Locate(campo, valor));
        EXPECT_EQ(s(m().PosicionActual(t)), clave);
    }
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(RecordKeysTest, ReadingThroughATable)
{
    TQZLTable* t = tabla("LINEAPRB");
    EXPECT_EQ(s(lista(m().MirarRegistro(t, "1502;3", "Descripcion;Importe"))), "Plegado|4");
    // The unknown field leaves its own item unassigned and does not spoil the value found for the
    // other.
    EXPECT_EQ(s(lista(m().MirarRegistro(t, "1502;1", "HoraInicio;NoExiste"))), "08:15:30|<unassigned>");
    // The line before another of the same parent.
    EXPECT_EQ(s(lista(m().MirarRegistro(t, "1502;Ant:7", "NumeroLinea"))), "3");
    EXPECT_EQ(s(lista(m().MirarRegistro(t, "1502;Ant:1", "NumeroLinea"))), "Null");
    EXPECT_EQ(s(lista(m().MirarRegistro(t, "12;Ant:1", "NumeroLinea"))), "Null");
    // The line named after "Ant:" has to exist: 5 does not, so the result is null although 3 lies
    // before it.
    EXPECT_EQ(s(lista(m().MirarRegistro(t, "1502;Ant:5", "NumeroLinea"))), "Null");
    EXPECT_EQ(s(lista(m().MirarRegistro(t, "1502;5", "NumeroLinea"))), "Null");

    // The note's line break comes back as "·", which keeps the value on one line. The separator at
    // the end of the field list adds no extra item.
    EXPECT_EQ(s(lista(m().ConsultarRegistro(t, "NumeroOrden;NumeroLinea", "1502;1", "Descripcion;Notas;"))),
              "Corte|uno·dos");
    // The search can use a field that is not in the key; an unknown search field gives null, like
    // a value that is not found.
    EXPECT_EQ(s(lista(m().ConsultarRegistroSinTabla("LINEAPRB", "Descripcion", "Pintura", "NumeroLinea"))), "7");
    EXPECT_EQ(s(lista(m().ConsultarRegistroSinTabla("LINEAPRB", "Descripcion", "Nada", "NumeroLinea"))), "Null");
    EXPECT_EQ(s(lista(m().ConsultarRegistroSinTabla("LINEAPRB", "NoExiste", "1", "NumeroLinea"))), "Null");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(RecordKeysTest, ChangingAndDeletingByKeyText)
{
    TQZLTable* t = tabla("LINEAPRB");
    // Values follow the order of the fields and are written as a user would: a decimal comma, and
    // an hour without its leading zero, which reads back as 09:05:00.
    EXPECT_TRUE(m().EditarRegistro(t, "1502;3", "Descripcion;Importe;HoraInicio", "Curvado;2,5;9:05:00"));
    EXPECT_EQ(s(sql("SELECT Descripcion, Importe FROM LINEAPRB WHERE NumeroLinea = 3")), "Curvado|2,5");
    EXPECT_EQ(s(lista(m().MirarRegistro(t, "1502;3", "HoraInicio"))), "09:05:00");
    // A record that does not exist is not changed, and that is told.
    EXPECT_FALSE(m().EditarRegistroSinTabla("LINEAPRB", "1502;4", "Descripcion", "Nuevo"));
    // Still the four lines of the setup: changing a missing record must not add it.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LINEAPRB")), "4");
    EXPECT_TRUE(m().EditarRegistroSinTabla("LINEAPRB", "", "Descripcion", "x"));   // nothing to do
    // The text cannot become a number, so false is returned and the 2,5 of the earlier change
    // stays.
    EXPECT_FALSE(m().EditarRegistroSinTabla("LINEAPRB", "1502;3", "Importe", "no es número"));
    EXPECT_EQ(s(sql("SELECT Importe FROM LINEAPRB WHERE NumeroLinea = 3")), "2,5");

    EXPECT_TRUE(m().EliminarRegistroSinTabla("LINEAPRB", "1502;7"));
    EXPECT_TRUE(m().EliminarRegistroSinTabla("LINEAPRB", "1502;7"));  // not found: true
    // An empty key text deletes nothing and counts as done; the remaining lines read next confirm
    // it.
    EXPECT_TRUE(m().EliminarRegistro(t, ""));
    EXPECT_EQ(s(sql("SELECT NumeroLinea FROM LINEAPRB WHERE NumeroOrden = 1502 ORDER BY 1")), "1\r\n3");

    EXPECT_DOUBLE_EQ(m().SumaColumnaTablaSinTabla("LINEAPRB", "NumeroOrden", "1502", "Importe"), 13.0);
    EXPECT_DOUBLE_EQ(m().SumaColumnaTablaSinTabla("LINEAPRB", "", "", "Importe"), 13.0);
    EXPECT_DOUBLE_EQ(m().SumaColumnaTabla(t, "", "1502;1", "Importe"), 10.5);
    // An unknown column gives 0, which cannot be told from a real sum of zero.
    EXPECT_DOUBLE_EQ(m().SumaColumnaTablaSinTabla("LINEAPRB", "NumeroOrden", "1502", "NoExiste"), 0.0);
}

TEST_P(RecordKeysTest, NavigatingAOneRecordQuery)
{
    TQZLQuery q(modulo.get());
    q.SetDatabaseName(form().Database->DatabaseName());
    // The search text is the table followed by field=value conditions, which must hold together.
    // Nombre is compared whole, so "Ana 16" of the same operator does not match.
    ASSERT_TRUE(m().BuscarEnQuery(&q, "MARCAPRB|CodigoOperario=7|Nombre=Ana"));
    EXPECT_EQ(s(q.FieldByName("Nombre")->AsString()), "Ana");
    // SinMemos leaves the memo column out of the result, so Notas cannot be found among the
    // fields.
    ASSERT_TRUE(m().BuscarEnQuery(&q, "LINEAPRB|NumeroOrden=12", "SinMemos"));
    EXPECT_EQ(q.FindField("Notas"), nullptr);
    EXPECT_FALSE(m().BuscarEnQuery(&q, "LINEAPRB|NumeroOrden=99"));

    // Numbers ten apart, so that moving has to find the neighbouring record and 25 names a gap.
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario) VALUES (10, 1)");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario) VALUES (20, 2)");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario) VALUES (30, 3)");
    ASSERT_TRUE(m().BuscarEnQuery(&q, "BONOPRB|NumeroBono=20"));
    // An empty answer means that the move was made; otherwise a word gives the reason. The query
    // holds a single record, so each move loads another one into it.
    EXPECT_EQ(s(m().NavegarDataSet(&q, "Siguiente")), "");
    EXPECT_EQ(q.FieldByName("NumeroBono")->AsInteger(), 30);
    EXPECT_EQ(s(m().NavegarDataSet(&q, "Siguiente")), "Ultimo_Registro");
    // At the end the query keeps the record it had and is not left empty.
    EXPECT_EQ(q.FieldByName("NumeroBono")->AsInteger(), 30);
    EXPECT_EQ(s(m().NavegarDataSet(&q, "Primero", "Silenciosa")), "");
    EXPECT_EQ(q.FieldByName("NumeroBono")->AsInteger(), 10);
    // Silenciosa stops the message but not the returned word, so the caller still learns that
    // there is nothing before 10.
    EXPECT_EQ(s(m().NavegarDataSet(&q, "Anterior", "Silenciosa")), "Primer_Registro");
    EXPECT_EQ(s(m().NavegarDataSet(&q, "Actual=30")), "");
    EXPECT_EQ(q.FieldByName("CodigoOperario")->AsInteger(), 3);
    EXPECT_EQ(s(m().NavegarDataSet(&q, "Actual=25")), "Registro_No_Encontrado");
    // A failed search also keeps the earlier record, 30, in view.
    EXPECT_EQ(q.FieldByName("NumeroBono")->AsInteger(), 30);
    // Two of the three failed moves speak: the second Siguiente and the search for 25. The
    // Anterior was silent and must not appear.
    EXPECT_EQ(s(warnings().join("\n")),
              "I: Está Vd. en el último registro\nI: ¡El registro no existe!");
}

// Without this the TEST_P bodies above would be compiled but not run.
VOSKELT_DATAMODULE_BACKENDS(RecordKeysTest);

}  // namespace
