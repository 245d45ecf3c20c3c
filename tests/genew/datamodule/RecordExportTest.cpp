// Record export and import: a keyed header with its lines written to a
// delimited text file (name lines, kind item, time fields, CR/LF substitute)
// and read back into emptied tables; on both backends.
#include "components/QZLTable.h"
#include "genew/datamodule/ExportacionRegistros.h"
#include "platform/core/Cp1252.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/support/EscritorioPrueba.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace datamoduletest;

// Sets up two headers in cab, with two lines and one line in lin, tied together by a range that
// follows the header's current record. The exports walk this pair, and the import test empties
// both tables and fills them again from the text file.
class RecordExportTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        cab = tabla("BONOPRB");
        lin = tabla("LINEAPRB");
        run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 7, 'Primero')");
        run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 8, 'Segundo')");
        // This line holds the awkward values: a note with a line break, a decimal amount and a
        // time on the zero date. The other two leave Notas and HoraInicio null, to show how nulls
        // are written.
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Notas, Importe, HoraInicio) VALUES "
            "(1, 1, 'Uno', 'a' + CHAR(13) + CHAR(10) + 'b', 1.5, '1899-12-30 08:30:15')");
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (1, 2, 'Dos', 2)");
        run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (2, 1, 'Tres', 3)");
        // The rows went in through statements, not through this table, so it has to read them
        // again.
        cab->Refresh();
        // The lines follow their header as a linked detail does.
        cab->AfterScroll = [this](TDataSet*) { enlazar(); };
        // The handler acts on later moves; the record already current needs its lines set by hand.
        enlazar();
    }
    void enlazar()
    {
        // Eof and Bof together mean an empty table, where there is no number to read. Zero then
        // matches no line, as the headers here start at 1.
        const int n = cab->Eof() && cab->Bof() ? 0 : cab->FieldByName("NumeroBono")->AsInteger();
        lin->SetRange({n}, {n});
    }
    // Decodes the bytes as Windows-1252 so that "·" compares as a character. A file that cannot be
    // opened gives an empty text, which the comparisons then report.
    QString contenido(const QString& archivo)
    {
        QFile f(archivo);
        return f.open(QIODevice::ReadOnly) ? Cp1252::decode(f.readAll()) : QString();
    }
    // A folder per test object, removed with it, so files from one test are not met by another.
    QTemporaryDir carpeta;
    TQZLTable* cab = nullptr;
    TQZLTable* lin = nullptr;
};

TEST_P(RecordExportTest, AKeyedHeaderWithItsLinesGoesToTextAndComesBack)
{
    const QString archivo = carpeta.filePath("SQL.TXT");
    ExportarRegistros(cab, lin, archivo, "SinDialogo,ConFormatoCampos");
    const QString texto = contenido(archivo);
    // Headers and lines share one file and are told apart by the second item: 0 for a header, the
    // line number for a line. So "1|0|" opens number 1 and "1|2|" is its second line. A null note
    // is written empty, a null time as 00:00:00, and a break inside a note as "·", which keeps a
    // record on one line.
    EXPECT_EQ(s(texto),
              "CamposCabecera=NumeroBono|0|CodigoOperario|Observaciones|\r\n"
              "CamposLinea=NumeroOrden|NumeroLinea|Descripcion|Notas|Importe|HoraInicio|\r\n"
              "1|0|7|Primero|\r\n"
              "1|1|Uno|a·b|1,5|08:30:15|\r\n"
              "1|2|Dos||2|00:00:00|\r\n"
              "2|0|8|Segundo|\r\n"
              "2|1|Tres||3|00:00:00|\r\n");

    run("DELETE FROM LINEAPRB");
    run("DELETE FROM BONOPRB");
    cab->Refresh();
    // enlazar has left a range on the lines. It is dropped so that the import starts with the
    // whole table in view.
    lin->CancelRange();
    lin->Refresh();
    // The option for name lines is not repeated here: the same call reads this file with them and,
    // further down, one without.
    ImportarRegistros(cab, lin, archivo, "SinDialogo");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
    EXPECT_EQ(s(sql("SELECT NumeroBono, CodigoOperario, Observaciones FROM BONOPRB ORDER BY NumeroBono")),
              "1|7|Primero\r\n2|8|Segundo");
    EXPECT_EQ(s(sql("SELECT NumeroOrden, NumeroLinea, Descripcion, Importe FROM LINEAPRB ORDER BY 1, 2")),
              "1|1|Uno|1,5\r\n1|2|Dos|2\r\n2|1|Tres|3");
    // The "·" of the file has become a line break again, so the note survives the round trip.
    EXPECT_EQ(s(sql("SELECT Notas FROM LINEAPRB WHERE NumeroOrden = 1 AND NumeroLinea = 1")), "a\r\nb");

    // The same file without name lines, read by position; a header already
    // there is refused and the user is asked once whether to go on.
    ExportarRegistros(cab, lin, archivo, "SinDialogo,SinFormatoCampos,SeparadorASCII=PuntoyComa");
    EXPECT_TRUE(contenido(archivo).startsWith("1;0;7;Primero;\r\n")) << s(contenido(archivo));
    // Written again with the default separator, because the import below names none.
    ExportarRegistros(cab, lin, archivo, "SinDialogo,SinFormatoCampos");
    // Old messages are dropped so that avisos[0] is the first one of the import.
    fx->user.messages.clear();
    // Answers are taken in order: yes to going on after the first refused record, no to the
    // closing question about incidents. Both tables are still full from the first import, so
    // record 1 is refused at once.
    fx->user.answer("C", "SI").answer("C", "NO");
    ImportarRegistros(cab, lin, archivo, "SinDialogo");
    const QStringList avisos = warnings();
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_TRUE(avisos[0].startsWith("C: ¡Imposible grabar el registro 1!. ¿Desea continuar?.")) << s(avisos[0]);
    EXPECT_TRUE(avisos.last().startsWith("C: Se han producido incidencias en el proceso.")) << s(avisos.join("\n"));
}

TEST_P(RecordExportTest, TheWorkbookExportAsksBeforeReplacingAFile)
{
    // Given without an extension; the export adds ".xlsx", as the opening of the file shows.
    const QString archivo = carpeta.filePath("bonos");
    ExportarRegistrosAExcel(cab, lin, archivo, "SinDialogo");
    QFile f(archivo + ".xlsx");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << s(warnings().join("\n"));
    // A workbook of this format is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(f.read(2), QByteArray("PK"));
    const qint64 tamano = f.size();
    f.close();
    // An existing file stays unless the user agrees, even without dialogs.
    fx->user.messages.clear();
    fx->user.answer("C", "NO");
    // This export leaves out the lines, so a replaced file would not hold the same contents; the
    // unchanged size stands for the file having been left alone.
    ExportarRegistrosAExcel(cab, nullptr, archivo + ".xlsx", "SinDialogo");
    EXPECT_EQ(warnings(), QStringList{"C: El archivo ya existe. ¿Desea remplazarlo?"});
    EXPECT_EQ(QFileInfo(archivo + ".xlsx").size(), tamano);
}

// "Sí" to opening the workbook hands it to the desktop; when no program
// takes it the warning names the file.
TEST_P(RecordExportTest, AWorkbookNoProgramTakesIsToldWithItsPath)
{
    for (const bool programa : {true, false}) {
        SCOPED_TRACE(programa);
        // A new desktop for each turn, so its list of opened files starts empty and must hold
        // exactly one entry.
        EscritorioPrueba escritorio;
        escritorio.programa = programa;
        const QString archivo = carpeta.filePath(programa ? "tomado.xlsx" : "sinprograma.xlsx");
        fx->user.messages.clear();
        // With no options the dialogs are on. The file chosen here wins over the proposed name
        // "bonos", and the questions are answered with yes.
        fx->user.file(archivo).answer("C", "SI").answer("C", "SI");
        ExportarRegistrosAExcel(cab, nullptr, "bonos", "");
        // The file is handed over in both turns; what differs is whether the desktop takes it, and
        // with that the warning.
        EXPECT_EQ(escritorio.abiertas, QList<QUrl>{QUrl::fromLocalFile(archivo)});
        QStringList avisos;
        // Questions, of kind C, are expected in both turns and left out, so that only real notices
        // are compared.
        for (const MessageRequest& m : fx->user.messages)
            if (m.kind != "C")
                avisos << m.kind + ": " + m.text;
        EXPECT_EQ(avisos, programa ? QStringList()
                                   : QStringList{"A: ¡Imposible ejecutar la aplicación!\r\nNo hay ningún programa que "
                                                 "pueda abrir " + archivo + "."});
        EXPECT_TRUE(fx->user.unexpected.isEmpty()) << s(fx->user.unexpected.join("\n"));
    }
}

TEST_P(RecordExportTest, AClosedDatasetOrAMissingFileIsRefused)
{
    cab->Close();
    ExportarRegistros(cab, nullptr, carpeta.filePath("x.txt"), "SinDialogo");
    EXPECT_EQ(warnings(), QStringList{"A: ¡La tabla o consulta debe estar activada previamente!"});
    // Opened again so that the next refusal can come from the missing file and not from the closed
    // table.
    cab->Open();
    ImportarRegistros(cab, nullptr, carpeta.filePath("no-existe.txt"), "SinDialogo");
    // The list still holds the message of the closed table, so this looks for the text among the
    // messages instead of comparing the whole list.
    EXPECT_TRUE(warnings().contains("A: ¡ El fichero ASCII origen no está preparado !")) << s(warnings().join("\n"));
}

// Needed for the TEST_P bodies above to run at all.
VOSKELT_DATAMODULE_BACKENDS(RecordExportTest);

}  // namespace
