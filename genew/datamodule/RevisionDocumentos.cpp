// A record's picture from a window's image control or from the clipboard, and
// the revision of the Word document attached to a header record.
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/RevisionDocumentos.h"

#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/ClaveAdjuntos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"
#include "platform/core/Numbers.h"
#include "platform/core/Text.h"
#include "platform/data/DBControls.h"
#include "platform/data/Fields.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>

namespace {



// A field's value as a Word template shows it.
QString ValorDocumento(TField* f)
{
    if (f->IsNull())
        return QString();
    // Thousands are grouped and at most two decimals kept, without padding zeros: 1234.5 shows one
    // decimal, not two.
    if (dynamic_cast<TFloatField*>(f))
        return FormatFloat(QStringLiteral("#,###.##"), f->AsFloat());
    // A stored value of zero is the base date of TDateTime and is shown as no date at all.
    if (dynamic_cast<TDateTimeField*>(f) && f->AsDateTime().value() == 0)
        return QString();
    return f->AsString();
}

// The main table of a window's dataset: a keyed table's, or its query's.
QString TablaDelDataSet(TDataSet* Tabla)
{
    // A table component without a name does not end the search; it falls through to the query test
    // and, failing that, to an empty name.
    if (auto* t = dynamic_cast<TQZLTable*>(Tabla))
        if (!t->TableName().isEmpty())
            return t->TableName();
    if (auto* q = dynamic_cast<TADOQuery*>(Tabla))
        return TablaDeSentenciaSQL(q->SQL.Text());
    return QString();
}

// Shows the progress message for as long as the object lives. The destructor turns it off on an
// early return or an exception too.
struct Progreso {
    Progreso(const QString& Titulo, const QString& Texto)
    {
        if (fGENEINIC)
            fGENEINIC->MensajeProgreso(QStringLiteral("ON"), Titulo, Texto);
    }
    ~Progreso()
    {
        if (fGENEINIC)
            fGENEINIC->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    }
    // A copy would send "OFF" twice, the first time while the work is still going on.
    Progreso(const Progreso&) = delete;
    Progreso& operator=(const Progreso&) = delete;
};

}  // namespace

// Replaces the picture of Tabla's current record with the file named in buffer; an empty buffer
// only removes it. Blobtab must already be limited to that record's picture, because its first row
// is deleted without looking at what it holds. Foto, when given, is brought up to date with the
// change.
void SetFotoEnBLOBTAB(TDataSet* Tabla, TDataSet* Blobtab, QWidget* Foto, const QString& buffer)
{
    if (!Tabla || !Blobtab)
        return;
    if (!ModuloDatos)
        return;
    // BLOBTAB files attachments under the original table name, so the name found in the dataset is
    // translated first. Without a name there is no key to file under, and nothing is done.
    const QString tabla = TModuloDatos::NombreTablaOriginal(TablaDelDataSet(Tabla));
    if (tabla.isEmpty())
        return;
    // The file is read before the old picture goes: a file that cannot be
    // read leaves the record's picture as it was.
    QByteArray datos;
    QImage imagen;
    if (!buffer.isEmpty()) {
        QFile f(buffer);
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("No se puede leer la imagen: ") + buffer);
        datos = f.readAll();
        // Decoding checks that the bytes are a picture before the transaction starts; imagen then
        // also serves to show it.
        if (!imagen.loadFromData(datos))
            throw EInOutError(QStringLiteral("No se puede leer la imagen: ") + buffer);
    }
    const QString clave =
        ClavesAdjuntos(*Tabla, TablaDelDataSet(Tabla), CamposClaveAdjuntos(tabla)).Archivada(GrupoAdjuntos::Documentos);

    // The table's cursor is part of the work: a lock conflict is not waited
    // out by running it again.
    EnTransaccion(
        QStringLiteral("Database"),
        [&] {
            // The old row goes and the new one comes within one transaction, so a failure in
            // between undoes the deletion as well.
            Blobtab->First();
            if (!Blobtab->IsEmpty())
                Blobtab->Delete();
            if (!buffer.isEmpty()) {
                Blobtab->Append();
                Blobtab->FieldByName(QStringLiteral("NombreTabla"))->SetAsString(tabla);
                Blobtab->FieldByName(QStringLiteral("ClaveTabla"))->SetAsString(clave);
                Blobtab->FieldByName(QStringLiteral("IdObjeto"))->SetAsString(QStringLiteral("Foto"));
                Blobtab->FieldByName(QStringLiteral("TipoObjeto"))->SetAsString(QStringLiteral("Imagen"));
                TField* objeto = Blobtab->FieldByName(QStringLiteral("Objeto"));
                auto* dbImagen = dynamic_cast<TDBImage*>(Foto);
                // This path is taken only when the control is bound to this very Objeto field; an
                // image bound to another dataset would write the picture somewhere else.
                if (dbImagen && dbImagen->Field() == objeto) {
                    // The data-aware image writes the picture into its field.
                    dbImagen->SetPicture(imagen);
                } else {
                    auto* binario = dynamic_cast<TBinaryField*>(objeto);
                    if (!binario)
                        throw EDatabaseError(QStringLiteral("BLOBTAB.Objeto no es un campo binario"));
                    // The bytes are stored exactly as read from the file, so the picture keeps its
                    // format and is not encoded again.
                    binario->SetAsBytes(datos);
                    if (auto* etiqueta = qobject_cast<QLabel*>(Foto))
                        etiqueta->setPixmap(QPixmap::fromImage(imagen));
                }
                Blobtab->Post();
                // Assigning NombreTabla to itself changes no value; the row is looked for by
                // table, key and object, so it must come after Post. A failure is answered as a
                // text beginning with "Error.", which has to become an exception for the
                // transaction to fail.
                const QString r = TModuloDatos::EjecutarSentenciaSQL(
                    QStringLiteral("UPDATE BLOBTAB SET NombreTabla = NombreTabla   WHERE NombreTabla = ") + QuotedStr(tabla) +
                    QStringLiteral("    AND ClaveTabla = ") + QuotedStr(clave) + QStringLiteral("    AND IdObjeto = ") +
                    QuotedStr(QStringLiteral("Foto")));
                if (r.startsWith(QLatin1String("Error.")))
                    throw EDatabaseError(r);
            } else if (auto* etiqueta = qobject_cast<QLabel*>(Foto)) {
                // With an empty buffer a plain label is emptied by hand, as it has no link to the
                // deleted row.
                etiqueta->clear();
            }
        },
        {TFalloTransaccion::Propagar, 0});
}

// Saves the clipboard's picture as a temporary PNG and hands its path to ModuloDatos, which files
// it under the table and key given. Answers false without the module or without a picture, the
// latter with a warning; a file that cannot be written throws.
bool SetFotoPortapapelesEnBLOBTAB(const QString& NombreTabla, const QString& ClaveTabla, QImage* Foto)
{
    if (!ModuloDatos)
        return false;
    const QImage imagen = QGuiApplication::clipboard()->image();
    if (imagen.isNull()) {
        MensajeAdvertencia(QStringLiteral("El portapapeles no contiene ninguna imagen."));
        return false;
    }
    // QTemporaryFile does not create folders, so the folder has to exist first. The X's of the
    // name are replaced to make it unique.
    QDir().mkpath(CarpetaTemporalInstalacion());
    QTemporaryFile archivo(CarpetaTemporalInstalacion() + QStringLiteral("FOTO_XXXXXX.png"));
    // Flushing is part of the check: a full disk may show only when the buffered bytes are written
    // out.
    if (!archivo.open() || !imagen.save(&archivo, "PNG") || !archivo.flush())
        throw EInOutError(QStringLiteral("No se puede crear el archivo: ") + archivo.fileName());
    // Closing lets the file be opened by name; it stays on disk until archivo is destroyed on
    // return, so it must be used up by the call below.
    archivo.close();
    ModuloDatos->SetFotoEnBLOBTAB(NombreTabla, ClaveTabla, Foto, archivo.fileName());
    return true;
}

// Builds the text that fills a template: one "field=value" line for each header field, then one
// line for each record of TablaLineas. A record with Articulo "A1" and a Texto of two lines, "uno"
// and "dos", gives "Linea=Articulo=A1|Texto=uno·dos|". The lines table is optional and is skipped
// when closed; the header is required.
QString ValoresDocumentoWord(TDataSet* TablaCabecera, TDataSet* TablaLineas)
{
    QString valores;
    for (int i = 0; i < TablaCabecera->FieldCount(); ++i) {
        TField* f = TablaCabecera->Fields(i);
        valores += f->FieldName() + QLatin1Char('=') + ValorDocumento(f) + CRLF;
    }
    if (TablaLineas && TablaLineas->Active()) {
        const TBookmark marca = TablaLineas->GetBookmark();
        // Controls are switched off so that windows bound to the table do not follow the cursor
        // through every record.
        TablaLineas->DisableControls();
        // Puts the cursor back and switches the controls on again even when reading a field
        // throws; without it the window would stay frozen.
        struct Restaurar {
            TDataSet* t;
            const TBookmark& m;
            ~Restaurar()
            {
                // The destructor may run while another exception is on its way, and a second one
                // leaving it would end the program. The failed return is dropped and the controls
                // are still enabled.
                try {
                    if (t->BookmarkValid(m))
                        t->GotoBookmark(m);
                } catch (const std::exception&) {
                }
                t->EnableControls();
            }
        } restaurar{TablaLineas, marca};
        for (TablaLineas->First(); !TablaLineas->Eof(); TablaLineas->Next()) {
            valores += QStringLiteral("Linea=");
            for (int i = 0; i < TablaLineas->FieldCount(); ++i) {
                TField* f = TablaLineas->Fields(i);
                QString v = ValorDocumento(f);
                // Each record takes exactly one line of the result, so line breaks inside its
                // texts become "·".
                if (dynamic_cast<TStringField*>(f) || dynamic_cast<TMemoField*>(f))
                    v.replace(CRLF, QStringLiteral("·"));
                valores += f->FieldName() + QLatin1Char('=') + v + QLatin1Char('|');
            }
            valores += CRLF;
        }
    }
    return valores;
}

// Opens the record's Word document and files it again in BLOBTAB. An attached one is taken out to
// a file and opened with no values; when there is none, the user may choose a template, which is
// copied and opened with the values of the header and its lines. Declining, or choosing no
// template, leaves everything as it was.
void CreacionRevisionDocumentoWord(TQZLTable* TablaCabecera, TQZLTable* TablaLineas)
{
    if (!TablaCabecera || TablaCabecera->FieldCount() == 0 || !ModuloDatos)
        return;
    const QString tabla = TModuloDatos::NombreTablaOriginal(TablaCabecera->TableName());
    const QString clave = ClavesAdjuntos(*TablaCabecera).Archivada(GrupoAdjuntos::Documentos);
    QString documento = ModuloDatos->GetArchivoEnBLOBTAB(tabla, clave, QStringLiteral("DocumentoWord"));
    // One filed under its first field alone, as earlier versions did for a
    // header of several key fields, is revised and filed under the whole key.
    if (const QString anterior = TablaCabecera->Fields(0)->AsString(); documento.isEmpty() && anterior != clave)
        documento = ModuloDatos->GetArchivoEnBLOBTAB(tabla, anterior, QStringLiteral("DocumentoWord"));
    QString valores;
    // Declared out here so that the folder outlives the block that creates it: the document inside
    // is still needed until the end.
    std::unique_ptr<QTemporaryDir> carpeta;
    if (documento.isEmpty()) {
        QString respuesta;
        MensajeConfirmacion(QStringLiteral("No existe un documento Word adjunto. ¿Desea adjuntar uno nuevo ahora a "
                                           "partir de una plantilla?"),
                            QStringLiteral("NO"), respuesta);
        // "NO" is the default answer, and only an exact "SI" goes on.
        if (respuesta != QLatin1String("SI"))
            return;
        FileRequest peticion;
        peticion.kind = FileRequest::Open;
        peticion.caption = QStringLiteral("Buscar una plantilla de Word");
        peticion.filter = QStringLiteral("Archivos de Word 97-2003 (*.doc);;Archivos de Word 2007 (*.docx)");
        const QString plantilla = Interaction().chooseFile(peticion);
        if (plantilla.isEmpty())
            return;
        // Names containing ".DOCX" in any case keep that extension; every other file is copied as
        // ".DOC".
        const QString extension = QFileInfo(plantilla).fileName().contains(QLatin1String(".DOCX"), Qt::CaseInsensitive)
                                      ? QStringLiteral(".DOCX")
                                      : QStringLiteral(".DOC");
        QDir().mkpath(CarpetaTemporalInstalacion());
        // The name is the session's temporary name, which another program of
        // this workstation can hold too: each copy gets a folder of its own.
        carpeta = std::make_unique<QTemporaryDir>(CarpetaTemporalInstalacion() + QStringLiteral("DOC_XXXXXX"));
        if (!carpeta->isValid())
            throw EInOutError(QStringLiteral("No se puede crear una carpeta temporal en ") +
                              CarpetaTemporalInstalacion());
        documento = QDir(carpeta->path()).filePath(TModuloDatos::NombreTablaTemporal(ModuloDatos, 0) + extension);
        // The work is done on a copy, so the template itself is never filled in.
        if (!QFile::copy(plantilla, documento))
            throw EInOutError(QStringLiteral("No se puede copiar la plantilla ") + plantilla +
                              QStringLiteral(" a ") + documento);
        valores = ValoresDocumentoWord(TablaCabecera, TablaLineas);
    }
    // Removes the working file on every way out from here, whether it came from BLOBTAB or from a
    // template. Being declared after carpeta, it runs first, so the folder is empty when its turn
    // comes.
    struct Borrar {
        QString ruta;
        ~Borrar() { QFile::remove(ruta); }
    } borrar{documento};
    Progreso progreso(QStringLiteral("Apertura de documento Word"), QStringLiteral("Abriendo documento..."));
    AbrirDocumentoWord(documento, valores);
    // Filing comes after opening: if AbrirDocumentoWord throws, this is not reached and the stored
    // attachment stays as it was. The type is "DOC" for both formats, and the real extension is
    // kept in the file name. A document found under the first field alone is filed here under the
    // whole key.
    ModuloDatos->SetArchivoEnBLOBTAB(tabla, clave, QStringLiteral("DocumentoWord"), QStringLiteral("DOC"), documento,
                        QFileInfo(documento).fileName(), QString());
}
