// A record's picture from a window's dataset and image control or from the
// clipboard, and the revision of a header record's Word document through the
// external document program, on both backends.
#include "components/QZLQuery.h"
#include "genew/datamodule/RevisionDocumentos.h"
#include "genew/framework/DocumentosExternos.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>

namespace {

using namespace datamoduletest;

QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The document program as a user who edits: it keeps the values it was given
// and adds a line to the document.
struct EditorDocumentos : ProgramaDocumentosExterno {
    QStringList valores;
    QStringList documentos;
    int Ejecutar(const QString& LineaComando) override
    {
        const QString ini = QProcess::splitCommand(LineaComando).last();
        TStringList args;
        args.SetText(QString::fromUtf8(leer(ini)));
        documentos << args.Values("PathDocumento");
        valores << QString::fromUtf8(leer(args.Values("PathArchivoValores")));
        QFile f(documentos.last());
        if (f.open(QIODevice::Append))
            f.write(" editado");
        return 0;
    }
};

class RevisionDocumentsTest : public CreatedModuleTest {
protected:
    QString imagen(const QString& nombre, QSize tam, QColor color)
    {
        QImage img(tam, QImage::Format_RGB32);
        img.fill(color);
        const QString ruta = dir.filePath(nombre);
        EXPECT_TRUE(img.save(ruta, "PNG"));
        return ruta;
    }
    // The BLOBTAB rows a record's window shows, live.
    TQZLQuery* filasObjeto(const QString& tabla, const QString& clave)
    {
        auto* q = new TQZLQuery(modulo.get());
        q->SetDatabaseName(form().Database->DatabaseName());
        q->SetRequestLive(true);
        q->SQL.SetText("SELECT * FROM BLOBTAB WHERE NombreTabla = '" + tabla + "' AND ClaveTabla = '" + clave + "'");
        EXPECT_TRUE(TModuloDatos::EjecutarQuery(q, "Open"));
        return q;
    }
    QSize fotoGuardada(const QString& tabla, const QString& clave)
    {
        QImage leida;
        m().GetFotoEnBLOBTAB(tabla, clave, "Foto", leida);
        return leida.size();
    }
};

TEST_P(RevisionDocumentsTest, APictureFromAWindowReplacesTheRecordsOldOne)
{
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (7, 2, 'x')");
    TQZLTable* lineas = tabla("LINEAPRB");
    ASSERT_EQ(s(lineas->FieldByName("NumeroLinea")->AsString()), "2");

    // A plain picture control gets the picture; the key is the primary index's values.
    QLabel etiqueta;
    TQZLQuery* filas = filasObjeto("LINEAPRB", "7|2");
    SetFotoEnBLOBTAB(lineas, filas, &etiqueta, imagen("a.png", {30, 20}, Qt::red));
    EXPECT_EQ(s(sql("SELECT NombreTabla, ClaveTabla, IdObjeto, TipoObjeto FROM BLOBTAB")), "LINEAPRB|7|2|Foto|Imagen");
    EXPECT_EQ(etiqueta.pixmap().size(), QSize(30, 20));
    EXPECT_EQ(fotoGuardada("LINEAPRB", "7|2"), QSize(30, 20));

    // A data-aware picture on the rows' object writes the picture itself.
    filas->Close();
    filas->Open();
    TDataSource fuente;
    fuente.SetDataSet(filas);
    TDBImage dbImagen;
    dbImagen.SetDataSource(&fuente);
    dbImagen.SetDataField("Objeto");
    SetFotoEnBLOBTAB(lineas, filas, &dbImagen, imagen("b.png", {12, 40}, Qt::blue));
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "1");
    EXPECT_EQ(fotoGuardada("LINEAPRB", "7|2"), QSize(12, 40));

    // A file that cannot be read leaves the picture as it was.
    filas->Close();
    filas->Open();
    EXPECT_THROW(SetFotoEnBLOBTAB(lineas, filas, &etiqueta, dir.filePath("falta.png")), EInOutError);
    EXPECT_EQ(fotoGuardada("LINEAPRB", "7|2"), QSize(12, 40));

    // An empty path only deletes it.
    filas->Close();
    filas->Open();
    SetFotoEnBLOBTAB(lineas, filas, &etiqueta, QString());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "0");
    EXPECT_TRUE(etiqueta.pixmap().isNull());
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(RevisionDocumentsTest, APictureIsTakenFromTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    QImage mostrada;
    EXPECT_FALSE(SetFotoPortapapelesEnBLOBTAB("PERSONAL", "9|", &mostrada));
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_EQ(s(warnings()[0]), "A: El portapapeles no contiene ninguna imagen.");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "0");

    QImage img(25, 15, QImage::Format_RGB32);
    img.fill(QColor(0, 128, 255));
    QGuiApplication::clipboard()->setImage(img);
    if (QGuiApplication::clipboard()->image().isNull())
        GTEST_SKIP() << "this platform plugin keeps no clipboard";
    EXPECT_TRUE(SetFotoPortapapelesEnBLOBTAB("PERSONAL", "9|", &mostrada));
    EXPECT_EQ(mostrada.size(), QSize(25, 15));
    QImage leida;
    m().GetFotoEnBLOBTAB("PERSONAL", "9|", "Foto", leida);
    ASSERT_EQ(leida.size(), QSize(25, 15));
    EXPECT_EQ(leida.pixelColor(3, 3), QColor(0, 128, 255));
    QGuiApplication::clipboard()->clear();
}

TEST_P(RevisionDocumentsTest, AWordDocumentIsOpenedForRevisionAndStoredBack)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario) VALUES (25, 4)");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (25, 1, 'Tornillo', 1234.5)");
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion, Importe) VALUES (25, 2, 'Tuerca', 0)");
    TQZLTable* bonos = tabla("BONOPRB");
    TQZLTable* lineas = tabla("LINEAPRB");
    lineas->Last();
    EditorDocumentos editor;
    ScopedSeam<ProgramaDocumentosExterno> usar(editor);

    // Without a document, a "no" leaves everything as it was.
    user().answer("C", "NO");
    CreacionRevisionDocumentoWord(bonos, lineas);
    EXPECT_TRUE(editor.documentos.isEmpty());
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "0");

    // A new one from a template, filled with the header's and the lines' values.
    const QString plantilla = dir.filePath("plantilla.Docx");
    {
        QFile f(plantilla);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PLANTILLA");
    }
    user().answer("C", "SI").file(plantilla);
    CreacionRevisionDocumentoWord(bonos, lineas);
    ASSERT_EQ(editor.documentos.size(), 1);
    EXPECT_TRUE(editor.documentos[0].endsWith(".DOCX")) << s(editor.documentos[0]);
    EXPECT_FALSE(QFileInfo::exists(editor.documentos[0]));
    const QString valores = editor.valores[0];
    EXPECT_TRUE(valores.startsWith("NumeroBono=25\r\nCodigoOperario=4\r\nObservaciones=\r\n")) << s(valores);
    EXPECT_TRUE(valores.contains("Linea=NumeroOrden=25|NumeroLinea=1|Descripcion=Tornillo|Notas=|Importe=" +
                                 FormatFloat("#,###.##", 1234.5) + "|HoraInicio=|\r\n"))
        << s(valores);
    EXPECT_TRUE(valores.contains("|NumeroLinea=2|Descripcion=Tuerca|Notas=|Importe=" + FormatFloat("#,###.##", 0) +
                                 "|"))
        << s(valores);
    EXPECT_EQ(s(lineas->FieldByName("NumeroLinea")->AsString()), "2");
    EXPECT_EQ(s(m().GetTipoObjetoEnBLOBTAB("BONOPRB", "25", "DocumentoWord")), "DOC");
    EXPECT_EQ(leer(m().GetArchivoEnBLOBTAB("BONOPRB", "25", "DocumentoWord")), "PLANTILLA editado");

    // The stored one is opened without a question and without values.
    CreacionRevisionDocumentoWord(bonos, nullptr);
    ASSERT_EQ(editor.documentos.size(), 2);
    EXPECT_EQ(s(editor.valores[1]), "");
    EXPECT_TRUE(editor.documentos[1].endsWith(".doc")) << s(editor.documentos[1]);
    EXPECT_EQ(leer(m().GetArchivoEnBLOBTAB("BONOPRB", "25", "DocumentoWord")), "PLANTILLA editado editado");
    EXPECT_EQ(s(sql("SELECT COUNT(*) FROM BLOBTAB")), "1");
    EXPECT_EQ(user().pending(), 0u);
    EXPECT_EQ(warnings().filter("C: ").size(), 2);
    EXPECT_EQ(warnings().size(), 2) << s(warnings().join("\n"));
}

// A header of several key fields files its document under its whole key; one
// an earlier version filed under its first field alone is found there, and
// revised under the whole key.
TEST_P(RevisionDocumentsTest, AWordDocumentFiledUnderTheFirstFieldAloneIsRevisedUnderTheWholeKey)
{
    run("INSERT INTO LINEAPRB (NumeroOrden, NumeroLinea, Descripcion) VALUES (7, 2, 'x')");
    TQZLTable* lineas = tabla("LINEAPRB");
    const QString antiguo = dir.filePath("antiguo.doc");
    {
        QFile f(antiguo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ANTIGUO");
    }
    m().SetArchivoEnBLOBTAB("LINEAPRB", "7", "DocumentoWord", "DOC", antiguo, "antiguo.doc", QString());
    EditorDocumentos editor;
    ScopedSeam<ProgramaDocumentosExterno> usar(editor);
    CreacionRevisionDocumentoWord(lineas, nullptr);
    ASSERT_EQ(editor.documentos.size(), 1);
    EXPECT_EQ(leer(m().GetArchivoEnBLOBTAB("LINEAPRB", "7|2", "DocumentoWord")), "ANTIGUO editado");
    EXPECT_EQ(leer(m().GetArchivoEnBLOBTAB("LINEAPRB", "7", "DocumentoWord")), "ANTIGUO");
    EXPECT_EQ(user().pending(), 0u);
}

VOSKELT_DATAMODULE_BACKENDS(RevisionDocumentsTest);

}  // namespace
