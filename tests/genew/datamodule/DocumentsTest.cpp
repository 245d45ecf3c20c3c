// Objects attached to records in BLOBTAB on a real company database, both
// backends: a picture and a PDF stored, fetched, replaced and deleted; a
// missing file writes nothing; responsibility entries and the check for
// attached documentation.
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

namespace {

using namespace datamoduletest;

// Stores files and pictures in BLOBTAB through the data module and reads them back to compare them
// byte by byte or by pixel. A source file is written to the test's folder, the module copies it
// into the database, and a fetch writes it out again or fills an image. Objects are found by
// table, record key and object name, and the row count shows whether a second store replaced the
// first. The last two tests cover the check for documentation and the responsibility entries,
// which have tables of their own.
class DocumentsTest : public CreatedModuleTest {
protected:
    QString archivo(const QString& nombre, const QByteArray& datos)
    {
        // The QFile closes when the function returns, so the data is on disk before the module
        // opens the path. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        const QString ruta = dir.filePath(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
        return ruta;
    }
    static QByteArray leer(const QString& ruta)
    {
        QFile f(ruta);
        // A file that cannot be opened reads as empty, so comparing it with real data fails
        // instead of passing unnoticed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray binario(int n, quint32 semilla)
    {
        // A fixed seed gives the same bytes on every run, and the upper bound is exclusive, so
        // values go from 0 to 255.
        QRandomGenerator g(semilla);
        QByteArray b(n, '\0');
        for (char& c : b)
            c = char(g.bounded(256));
        return b;
    }
    QString filas() { return sql("SELECT COUNT(*) FROM BLOBTAB"); }
};

TEST_P(DocumentsTest, AFileIsStoredFetchedReplacedAndDeleted)
{
    // Past one chunk of the copy, with every byte value and a zero at the start.
    QByteArray pdf = "%PDF-1.4\n" + binario(1048576 + 4321, 1);
    // The header takes positions 0 to 8, so this is the first byte after it. Code that treated the
    // data as a zero-ended string would lose everything from here on.
    pdf[9] = '\0';
    const QString ruta = archivo("factura.pdf", pdf);
    EXPECT_TRUE(m().SetArchivoEnBLOBTAB("dbo.CLIENTE", "7|", "Factura", "PDF", ruta, "factura.pdf", "La factura"));
    EXPECT_EQ(s(m().GetTipoObjetoEnBLOBTAB("CLIENTE", "7|", "Factura")), "PDF");
    // The owner prefix is removed before storing: dbo.CLIENTE went in and CLIENTE is in the row,
    // so both spellings reach the same object.
    EXPECT_EQ(s(sql("SELECT NombreTabla, Nombre, Descripcion FROM BLOBTAB")), "CLIENTE|factura.pdf|La factura");

    // Written to a new temporary file with the kind in lower case as extension.
    const QString copia = m().GetArchivoEnBLOBTAB("CLIENTE", "7|", "Factura");
    ASSERT_FALSE(copia.isEmpty());
    EXPECT_TRUE(copia.endsWith(".pdf")) << s(copia);
    EXPECT_EQ(leer(copia), pdf);
    const QString otra = m().GetArchivoEnBLOBTAB("CLIENTE", "7|", "Factura");
    // Each fetch gets a file of its own, so a copy still in use is not overwritten by the next
    // one.
    EXPECT_NE(s(otra), s(copia));
    // ... or to the path given; a name with its owner is the same table.
    const QString destino = dir.filePath("salida.bin");
    EXPECT_EQ(s(m().GetArchivoEnBLOBTAB("dbo.CLIENTE", "7|", "Factura", destino)), s(destino));
    EXPECT_EQ(leer(destino), pdf);

    // The same name replaces the object.
    const QByteArray nuevo = binario(100, 2);
    // The new object is far shorter than the old one, 100 bytes against more than a megabyte, so
    // any remains of the first would show in the comparison.
    EXPECT_TRUE(m().SetArchivoEnBLOBTAB("CLIENTE", "7|", "Factura", "PDF", archivo("v2.pdf", nuevo), "v2.pdf", ""));
    EXPECT_EQ(s(filas()), "1");
    EXPECT_EQ(leer(m().GetArchivoEnBLOBTAB("CLIENTE", "7|", "Factura")), nuevo);

    // A missing object writes nothing.
    EXPECT_EQ(s(m().GetArchivoEnBLOBTAB("CLIENTE", "8|", "Factura", dir.filePath("no.pdf"))), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("no.pdf")));

    EXPECT_TRUE(m().EliminarArchivoEnBLOBTAB("CLIENTE", "7|", "Factura"));
    // Deleting reports whether there was something to delete; a second call returns false and, as
    // checked below, gives no warning.
    EXPECT_FALSE(m().EliminarArchivoEnBLOBTAB("CLIENTE", "7|", "Factura"));
    EXPECT_EQ(s(filas()), "0");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(DocumentsTest, AMissingFileLeavesTheStoredObjectAsItWas)
{
    const QByteArray datos = binario(500, 3);
    m().SetArchivoEnBLOBTAB("CLIENTE", "7|", "Contrato", "DOCX", archivo("c.docx", datos), "c.docx", "");
    // The exception has to come before the old object is removed, otherwise a mistyped path would
    // cost the user the stored document.
    EXPECT_THROW(m().SetArchivoEnBLOBTAB("CLIENTE", "7|", "Contrato", "DOCX", dir.filePath("no-existe.docx"),
                                         "no-existe.docx", ""),
                 EInOutError);
    EXPECT_EQ(leer(m().GetArchivoEnBLOBTAB("CLIENTE", "7|", "Contrato")), datos);
    // The same failure on a record without an object must not leave an empty row behind; the count
    // stays at 1.
    EXPECT_THROW(m().SetArchivoEnBLOBTAB("CLIENTE", "9|", "Contrato", "DOCX", dir.filePath("no-existe.docx"), "", ""),
                 EInOutError);
    EXPECT_EQ(s(filas()), "1");
}

TEST_P(DocumentsTest, APictureIsStoredLoadedAndRemoved)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    // One pixel of another colour shows that the content, and not just the size, came back.
    img.setPixelColor(5, 5, QColor(250, 0, 0));
    // The three formats go to the same record one after another, so each replaces the last and a
    // single row is left after the loop.
    for (const char* formato : {"PNG", "JPG", "BMP"}) {
        SCOPED_TRACE(formato);
        const QString ruta = dir.filePath(QString("foto.") + formato);
        ASSERT_TRUE(img.save(ruta, formato));
        QImage mostrada;
        m().SetFotoEnBLOBTAB("PERSONAL", "1502|", &mostrada, ruta);
        EXPECT_EQ(mostrada.size(), img.size());
        // The kind is Imagen for each format, and the object is named Foto although the caller
        // gives no name.
        EXPECT_EQ(s(m().GetTipoObjetoEnBLOBTAB("PERSONAL", "1502|", "Foto")), "Imagen");
        QImage leida(1, 1, QImage::Format_RGB32);
        m().GetFotoEnBLOBTAB("PERSONAL", "1502|", "Foto", leida);
        ASSERT_EQ(leida.size(), img.size());
        // JPG compression loses detail, so an exact colour can only be expected from the other
        // two.
        if (QByteArray(formato) != "JPG") {
            EXPECT_EQ(leida.pixelColor(5, 5), QColor(250, 0, 0));
        }
    }
    // A record window names its table with the owner.
    QImage deLaVentana;
    m().GetFotoEnBLOBTAB("dbo.PERSONAL", "1502|", "Foto", deLaVentana);
    EXPECT_EQ(deLaVentana.size(), img.size());
    EXPECT_EQ(s(filas()), "1");
    // An empty path only deletes the record's picture.
    QImage mostrada;
    m().SetFotoEnBLOBTAB("PERSONAL", "1502|", &mostrada, QString());
    EXPECT_EQ(s(filas()), "0");
    // Starts as a real image, so the null result proves that the call cleared it when it found no
    // picture.
    QImage leida(1, 1, QImage::Format_RGB32);
    m().GetFotoEnBLOBTAB("PERSONAL", "1502|", "Foto", leida);
    EXPECT_TRUE(leida.isNull());
}

TEST_P(DocumentsTest, AttachedObjectsOrDocumentsCountAsDocumentation)
{
    EXPECT_FALSE(m().TieneDocumentacionElectronica("CLIENTE", "7|"));
    m().SetArchivoEnBLOBTAB("CLIENTE", "7|", "Nota", "TXT", archivo("n.txt", "nota"), "n.txt", "");
    EXPECT_TRUE(m().TieneDocumentacionElectronica("dbo.CLIENTE", "7|"));
    // This record has no object in BLOBTAB, so the entry in DOCUTRON alone must be enough.
    run("INSERT INTO DOCUTRON (NombreTabla, ClaveTabla, Nombre, Ubicacion) VALUES ('PROVEEDR', '3|', 'Web', "
        "'http://example.com')");
    EXPECT_TRUE(m().TieneDocumentacionElectronica("PROVEEDR", "3|"));
    EXPECT_FALSE(m().TieneDocumentacionElectronica("PROVEEDR", "4|"));
}

TEST_P(DocumentsTest, ResponsibilityEntriesAreFoundWithOrWithoutTheFinalBar)
{
    run("INSERT INTO OPERARIO (Codigo, Nombre) VALUES (4, 'Lucía')");
    run("INSERT INTO RESPDOC (NombreTabla, ClaveTabla, RealizadoPor, AprobadoPor) VALUES ('PEDIDO', '25', 3, 4)");
    run("INSERT INTO RESPDOC (NombreTabla, ClaveTabla, RealizadoPor, AprobadoPor) VALUES ('PEDIDO', '26|', 3, 4)");
    // Key 25 is stored without the bar and is still found when asked for with it.
    // NombreAprobadoPor gives the name of operator 4 instead of the number, and even one field
    // comes back as a list.
    const QVariant a = m().MirarRegistroResponsabilidad("PEDIDO", "25|", "NombreAprobadoPor");
    ASSERT_EQ(a.toList().size(), 1);
    EXPECT_EQ(s(a.toList()[0].toString()), "Lucía");
    // Values follow the order of the fields asked for, so index 1 is RealizadoPor.
    EXPECT_EQ(s(m().MirarRegistroResponsabilidad("PEDIDO", "25", "AprobadoPor;RealizadoPor").toList().value(1).toString()),
              "3");
    EXPECT_FALSE(m().MirarRegistroResponsabilidad("PEDIDO", "26|", "AprobadoPor").isNull());
    // The tolerance goes one way only: a key stored with the bar is not found when asked for
    // without it.
    EXPECT_TRUE(m().MirarRegistroResponsabilidad("PEDIDO", "26", "AprobadoPor").isNull());
}

VOSKELT_DATAMODULE_BACKENDS(DocumentsTest);

}  // namespace
