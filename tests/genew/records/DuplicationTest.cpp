// Records added as copies, documents copied under new keys, the named record
// clipboard and old values; on both backends.
#include "components/QZLQuery.h"
#include "genew/datamodule/ValoresRegistro.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/records/Duplicacion.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

namespace {

using namespace datamoduletest;
using namespace duplicacion;

// Copies records and documents through the duplication functions and reads the outcome back with
// SQL, so a test sees what was stored and not only what a dataset shows. Most tests begin with the
// same small document, made by a helper: one header and two lines, in tables that are empty of
// other test rows. Keyed tables and queries are both tried as sources, since their copies differ
// in how keys are matched and empty values read. Messages to the user gather in the fixture, so a
// test that expects a silent copy checks at its end that none came.
class DuplicationTest : public CreatedModuleTest {
protected:
    void documento()
    {
        run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (12, 7, 'It''s')");
        // The date 12/30/1899 is day zero of the date type, so the value is a bare time and reads
        // back as 07:45:00.
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Notas, Importe, HoraInicio) VALUES "
            "(12, 1, 'L1', 'a=b', 2.5, '12/30/1899 07:45')");
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (12, 4, 'L4')");
    }
};

TEST_P(DuplicationTest, ADocumentIsCopiedUnderNewKeys)
{
    documento();
    TQZLTable* bono = tabla("BONOPRB");
    TQZLTable* lineas = tabla("LINEAPRB");
    ASSERT_TRUE(bono->FindKey({12}));
    lineas->SetRange({12}, {12});  // the lines of the header, as its master-detail link shows them

    // An empty result means success; refusals and errors come back as text.
    EXPECT_EQ(s(DuplicarCabecerasLineas(bono, lineas, "20")), "");
    EXPECT_EQ(s(sql("SELECT CodigoOperario, Observaciones FROM BONOPRB WHERE NumeroBono = 20")), "7|It's");
    EXPECT_EQ(s(sql("SELECT NumeroLinea, Descripcion, Notas, Importe FROM LINEAPRB WHERE NumeroOrden = 20 ORDER BY 1")),
              "1|L1|a=b|2,5\r\n4|L4||0");  // the keyed table reads an empty number as 0
    // The comparison is made in SQL, so it proves the stored date part and time whatever way the
    // value is displayed.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LINEAPRB WHERE NumeroOrden = 20 AND HoraInicio = '12/30/1899 07:45'")), "1");
    EXPECT_EQ(bono->FieldByName("NumeroBono")->AsInteger(), 20);  // the header stands on its copy

    // Values asked of the user, refused by the key's type.
    struct Case {
        const char* respuesta;
        const char* aviso;
    };
    // The three refusals are a number below the range, ten digits where nine is the maximum, and
    // no value at all.
    const Case cases[] = {
        {"0", "A: ¡ El valor debe estar entre 1 y 999999999 !"},
        {"1234567890", "A: ¡El valor introducido es demasiado grande (el máximo es de 9 dígitos)!"},
        {"", "A: ¡Debe introducir algún valor!"},
    };
    for (const Case& c : cases) {
        user().messages.clear();
        // The answer is set before the call, because the question is put while the copy is
        // running. A refused answer is not asked again: the call ends with "Cancelada", leaving
        // two messages, the question and the reason.
        user().answer("P", c.respuesta);
        EXPECT_EQ(s(DuplicarCabecerasLineasX(bono, {lineas})), "Cancelada");
        ASSERT_EQ(warnings().size(), 2);
        EXPECT_EQ(s(warnings()[0]), "P: Introduzca el nuevo N.Bono:");
        EXPECT_EQ(s(warnings()[1]), c.aviso);
    }
    user().messages.clear();
    user().answer("P", "31");
    // A null entry in the list of line tables is passed over, and the header alone is copied under
    // 31.
    EXPECT_EQ(s(DuplicarCabecerasLineasX(bono, {nullptr})), "");
    EXPECT_EQ(s(sql("SELECT Observaciones FROM BONOPRB WHERE NumeroBono = 31")), "It's");
    // A key that exists already: the header cannot be written.
    const QString r = DuplicarCabecerasLineasX(bono, {}, "12");
    EXPECT_TRUE(r.startsWith("Error: ")) << s(r);
}

TEST_P(DuplicationTest, TheDocumentResponsibilityFollowsTheCopies)
{
    // The setting is shared by the whole program, and a failing ASSERT leaves the test early. The
    // destructor switches it off on every way out, so later tests do not inherit it.
    struct Activa {
        Activa() { StartupSettings().ResponsabilidadDocumentalActivada = true; }
        ~Activa() { StartupSettings().ResponsabilidadDocumentalActivada = false; }
    } activa;
    documento();
    // Dates go in month first and are read back day first: 02/01/2024 returns as 01/02/2024.
    auto responsable = [&](const char* tabla, const char* clave, int realizado, const char* fecha) {
        run(QString("INSERT INTO RESPDOC (NombreTabla, ClaveTabla, RealizadoPor, FechaRealizacion, AprobadoPor, "
                    "RegistradoPor, FechaRegistro) VALUES ('%1', '%2', %3, '%4', 4, NULL, '01/01/2020')")
                .arg(tabla, clave)
                .arg(realizado)
                .arg(fecha));
    };
    // The last percent sign is the LIKE wildcard, left alone by arg(). The key prefix 20 therefore
    // finds the header's "20" as well as a line's "20|1|".
    const char* const consulta =
        "SELECT ClaveTabla, RealizadoPor, FechaRealizacion, AprobadoPor, RegistradoPor, FechaRegistro FROM RESPDOC "
        "WHERE NombreTabla = '%1' AND ClaveTabla LIKE '%2%' ORDER BY ClaveTabla";
    responsable("BONOPRB", "12", 3, "02/01/2024");
    responsable("BONOPRB", "20", 9, "03/03/2023");  // the destination's entry is replaced
    responsable("LINEAPRB", "12|1|", 5, "02/15/2024");

    // Keyed tables: the header by its key, each line by key and line number.
    TQZLTable* bono = tabla("BONOPRB");
    TQZLTable* lineas = tabla("LINEAPRB");
    ASSERT_TRUE(bono->FindKey({12}));
    lineas->SetRange({12}, {12});
    EXPECT_EQ(s(DuplicarCabecerasLineas(bono, lineas, "20")), "");
    // RealizadoPor is 3, from the entry of 12, and no longer the 9 that stood under 20.
    EXPECT_EQ(s(sql(QString(consulta).arg("BONOPRB", "20"))), "20|3|01/02/2024|4||01/01/2020");
    // The key is "20|1|", so its own final bar is followed by the column separator. FechaRegistro
    // shows the zero date although the source entry has 01/01/2020: a newly made entry does not
    // take over the registration date.
    EXPECT_EQ(s(sql(QString(consulta).arg("LINEAPRB", "20"))), "20|1||5|15/02/2024|4||30/12/1899");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    // Queries: the link keys keep their final "|"; the header's entry stored
    // without it is found all the same.
    TQZLQuery cabecera(modulo.get());
    cabecera.SQL.SetText("SELECT * FROM BONOPRB WHERE NumeroBono = 12");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&cabecera, "Open"));
    TQZLQuery detalle(modulo.get());
    detalle.SQL.SetText("SELECT * FROM LINEAPRB WHERE NumeroOrden = 12");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&detalle, "Open"));
    EXPECT_EQ(s(DuplicarCabecerasLineas(&cabecera, &detalle, "30")), "");
    // Here the header's new key is "30|", with the final bar, unlike the "20" written from the
    // keyed table.
    EXPECT_EQ(s(sql(QString(consulta).arg("BONOPRB", "30"))), "30||3|01/02/2024|4||30/12/1899");
    EXPECT_EQ(s(sql(QString(consulta).arg("LINEAPRB", "30"))), "30|1||5|15/02/2024|4||30/12/1899");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(DuplicationTest, ABlankKeyIsWrittenWithoutAsking)
{
    run("INSERT INTO TEXTO (Codigo, Descripcion, Tipo) VALUES ('T1', 'Texto uno', 'X')");
    TQZLTable* t = tabla("TEXTO");
    ASSERT_TRUE(t->FindKey({"T1"}));
    // The marker stands for an empty key. It is needed because an empty answer to the question is
    // refused.
    EXPECT_EQ(s(DuplicarCabecerasLineasX(t, {}, "$ValorEnBlanco$")), "");
    EXPECT_EQ(s(sql("SELECT Descripcion, Tipo FROM TEXTO WHERE Codigo = ''")), "Texto uno|X");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    // Both texts start with the table name, followed by one Field=value per line; the second gives
    // the values that replace those of the first. The middle dot becomes a line break, and NoHay,
    // which is no field of the table, is ignored.
    EXPECT_EQ(s(DuplicarRegistro("TEXTO\r\nCodigo=A1\r\nDescripcion=It's·dos\r\nNoHay=1", "TEXTO\r\nCodigo=A2")), "");
    EXPECT_EQ(s(sql("SELECT Descripcion FROM TEXTO WHERE Codigo = 'A2'")), "It's\r\ndos");
}

TEST_P(DuplicationTest, ARecordTakesTheValuesOfAnother)
{
    documento();
    TQZLTable* t = tabla("LINEAPRB");
    t->Append();
    t->FieldByName("NumeroOrden")->SetAsInteger(13);
    t->FieldByName("NumeroLinea")->SetAsInteger(2);
    AgregarConDuplicacion(t, "12;1;");
    EXPECT_EQ(t->FieldByName("NumeroOrden")->AsInteger(), 13);
    EXPECT_EQ(s(t->FieldByName("Descripcion")->AsString()), "L1");
    EXPECT_EQ(s(t->FieldByName("Notas")->AsString()), "a=b");
    EXPECT_EQ(s(registros::TextoCampo(t->FieldByName("HoraInicio"))), "07:45:00");
    t->Post();
    t->Edit();
    t->FieldByName("Descripcion")->SetAsString("otra");
    DuplicarValorCampo(t, "Descripcion", "12;4;");
    EXPECT_EQ(s(t->FieldByName("Descripcion")->AsString()), "L4");
    t->Cancel();
    AgregarConDuplicacion(t, "99;1;");  // no such record: nothing happens
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(DuplicationTest, AQueryRecordTakesTheValuesOfAnother)
{
    documento();
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (14, 1, 'O''Brien')");
    TQZLQuery q(modulo.get());
    q.SQL.SetText("SELECT * FROM LINEAPRB");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&q, "Open"));
    q.Append();
    q.FieldByName("NumeroOrden")->SetAsInteger(13);
    q.FieldByName("NumeroLinea")->SetAsInteger(2);
    AgregarConDuplicacion(&q, "12;1;");
    EXPECT_EQ(q.FieldByName("NumeroOrden")->AsInteger(), 13);  // the key the caller set stays
    EXPECT_EQ(q.FieldByName("NumeroLinea")->AsInteger(), 2);
    EXPECT_EQ(s(q.FieldByName("Descripcion")->AsString()), "L1");
    EXPECT_EQ(s(q.FieldByName("Notas")->AsString()), "a=b");
    // Emptied first, so that a value brought by the next call would show. No record matches that
    // key, and the field stays empty.
    q.FieldByName("Descripcion")->Clear();
    AgregarConDuplicacion(&q, "12' OR '1'='1;1;");  // a quote in the key text stays inside its literal
    EXPECT_TRUE(q.FieldByName("Descripcion")->AsString().isEmpty());
    AgregarConDuplicacion(&q, "14;1;");
    EXPECT_EQ(s(q.FieldByName("Descripcion")->AsString()), "O'Brien");
    q.Cancel();
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(DuplicationTest, ADocumentOfQueriesIsCopiedByStatements)
{
    // The text holds both kinds of quote, because this copy is written by statements and either
    // could end a literal too soon.
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (12, 7, 'Say \"It''s\"')");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Notas, Importe, HoraInicio) VALUES "
        "(12, 3, 'L3', 'a=b', 2.5, '12/30/1899 07:45')");
    TQZLQuery bono(modulo.get());
    bono.SQL.SetText("SELECT * FROM BONOPRB WHERE NumeroBono = 12");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&bono, "Open"));
    TQZLQuery lineas(modulo.get());
    lineas.SQL.SetText("SELECT * FROM LINEAPRB WHERE NumeroOrden = 12");
    ASSERT_TRUE(TModuloDatos::EjecutarQuery(&lineas, "Open"));

    user().answer("P", "0");
    EXPECT_EQ(s(DuplicarCabecerasLineasX(&bono, {&lineas})), "Cancelada");
    ASSERT_EQ(warnings().size(), 2);
    EXPECT_EQ(s(warnings()[0]), "P: Introduzca el nuevo N.Bono:");
    EXPECT_EQ(s(warnings()[1]), "A: ¡ El valor debe estar entre 1 y 999999999 !");
    // The refused key stops the copy before anything is written: the source header is still the
    // only one.
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BONOPRB")), "1");
    user().messages.clear();

    EXPECT_EQ(s(DuplicarCabecerasLineas(&bono, &lineas, "20")), "");
    EXPECT_EQ(s(sql("SELECT CodigoOperario, Observaciones FROM BONOPRB WHERE NumeroBono = 20")), "7|Say \"It's\"");
    EXPECT_EQ(s(sql("SELECT NumeroLinea, Descripcion, Notas, Importe FROM LINEAPRB WHERE NumeroOrden = 20")), "3|L3|a=b|2,5");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM LINEAPRB WHERE NumeroOrden = 20 AND HoraInicio = '12/30/1899 07:45'")), "1");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(DuplicationTest, TheNamedClipboardAndOldValues)
{
    documento();
    run("UPDATE LINEAPRB SET Notas = 'a' + CHAR(13) + CHAR(10) + 'b' WHERE NumeroLinea = 4");
    TQZLTable* t = tabla("LINEAPRB");
    ASSERT_TRUE(t->FindKey({12, 4}));
    EXPECT_EQ(s(CopiarRegistroAlBufferConNombres(t, "FormatoINI")),
              "NumeroOrden=12\r\nNumeroLinea=4\r\nDescripcion=L4\r\nNotas=a·b\r\nImporte=0\r\nHoraInicio=00:00:00\r\n");
    EXPECT_TRUE(BufferRegistro().startsWith("NumeroOrden=12\r\n"));
    t->Edit();
    t->FieldByName("Descripcion")->Clear();
    EXPECT_FALSE(CopiarRegistroAlBufferConNombres(t).contains("Descripcion"));  // empty values are left out
    t->Cancel();
    ASSERT_TRUE(t->FindKey({12, 1}));
    // Without a format name the fields are closed by a bar instead of a line break.
    EXPECT_EQ(s(CopiarRegistroAlBufferConNombres(t)),
              "NumeroOrden=12|NumeroLinea=1|Descripcion=L1|Notas=a=b|Importe=2,5|HoraInicio=07:45:00|");

    const QVariant antes = GuardaValoresAnterioresRegistro(t);
    ASSERT_EQ(antes.toList().size(), t->FieldCount());
    // Field names are matched without regard to case; an unknown name gives an empty text.
    EXPECT_EQ(s(ValorAnteriorCampo("descripcion", antes)), "L1");
    EXPECT_EQ(s(ValorAnteriorCampo("NoHay", antes)), "");
    EXPECT_FALSE(HaCambiadoValorCampo(t, "Descripcion;Importe;HoraInicio", antes));
    EXPECT_TRUE(HaCambiadoValorCampo(t, "Notas", antes));  // its old value reads back only up to its "="
    t->Edit();
    t->FieldByName("descripcion")->SetAsString("L1b");
    // One changed field in the list is enough: Importe is as before, Descripcion is not.
    EXPECT_TRUE(HaCambiadoValorCampo(t, "importe;DESCRIPCION", antes));
    t->Cancel();
    EXPECT_TRUE(HaCambiadoValorCampo(t, "Importe", QVariant()));  // nothing kept
    t->Append();
    // A record still being added counts as changed, even against values taken from it a moment
    // ago.
    EXPECT_TRUE(HaCambiadoValorCampo(t, "Importe", GuardaValoresAnterioresRegistro(t)));
    t->Cancel();
}

VOSKELT_DATAMODULE_BACKENDS(DuplicationTest);

}  // namespace
