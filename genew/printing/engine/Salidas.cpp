// The outputs that do not draw: the prepared text of "ASCII" forms, and the
// Word documents of "MSWord" forms and of listed documents, which need
// LibreOffice on this platform.
#include "genew/printing/engine/MotorImpreso.h"

#include "genew/helpers/Ficheros.h"
#include "genew/printing/engine/DocumentoWord.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/office/LibreOffice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>

// Sends the StreamASCII text of each Temporal row to the printer as raw bytes, with no page drawn.
// The run's printer object is created only if there is none yet, and nothing is sent when the user
// leaves the dialog.
void TMotorImpreso::ImprimirASCII()
{
    if (!m_impresora)
        m_impresora = ServiciosImpresoPrograma().CrearImpresora();
    if (!m_impresora->Dialogo(TituloDocumento()))
        return;
    try {
        for (m_temporal->First(); !m_temporal->Eof(); m_temporal->Next()) {
            // The inner try covers a single row, so a database error skips that row and the loop
            // goes on. Other exceptions reach the outer handler, which ends the loop with a
            // warning; the rows sent before stay sent.
            try {
                TField* f = m_temporal->FieldByName(QStringLiteral("StreamASCII"));
                // The text travels in code page 1252, one byte per character, and a character that
                // page lacks becomes a question mark.
                m_impresora->EnviarBruto(Cp1252::encode(f->AsString(), '?'));
            } catch (const EDatabaseError&) {
                // A row without its text is left out.
            }
        }
    } catch (const std::exception& e) {
        TEntornoImpreso::Advertencia(QStringLiteral("¡Error Imprimiendo!. Motivo: ") + QString::fromUtf8(e.what()));
    }
}

bool TMotorImpreso::ConectarWord()
{
    // Word documents are filled and printed through LibreOffice; where it is
    // not installed the form's documents cannot be made, and the user is told.
    if (!office::program().isEmpty())
        return true;
    TEntornoImpreso::Advertencia(QStringLiteral("¡Imposible conectar con Word!. (Motivo: ") +
                                 QStringLiteral("LibreOffice no está instalado en este equipo") + QStringLiteral(")"));
    return false;
}

namespace {

// The placeholders of a document: "$" + field + "$" for every field, in field
// order, CR/LF read as one break; `maximo` cuts the values when above 0.
QList<QPair<QString, QString>> valoresCampos(TDataSet* t, int maximo)
{
    QList<QPair<QString, QString>> r;
    for (int i = 0; i < t->FieldCount(); ++i) {
        TField* f = t->Fields(i);
        // A blob that is not a memo gives an empty value but keeps its pair in the list, so the
        // list has one entry per field whatever the types.
        QString v = f->IsBlob() && f->DataType() != ftMemo ? QString() : f->AsString();
        // The breaks are joined before the cut, so a CR/LF pair counts as one character of the
        // limit: "ab", CR, LF, "cd" with a limit of 4 gives "ab", CR, "c".
        v.replace(QLatin1String("\r\n"), QLatin1String("\r"));
        if (maximo > 0)
            v = v.left(maximo);
        // The pair carries the bare field name; no "$" is added at this point.
        r.append({f->FieldName(), v});
    }
    return r;
}

// The empty name, "Ninguna" and "Predeterminada" are settings rather than printer names. The Word
// routines turn them into an empty printer name before passing it on.
bool esImpresoraConcreta(const QString& nombre)
{
    return !nombre.isEmpty() && nombre != QLatin1String("Ninguna") && nombre != QLatin1String("Predeterminada");
}

}  // namespace

QString TMotorImpreso::ArchivoTemporal(const QString& prefijo) const
{
    // A name of its own: two runs (two users of one computer, two programs)
    // must not write each other's files.
    QTemporaryFile archivo(QDir(ServiciosImpresoPrograma().CarpetaTemporal()).filePath(prefijo + QStringLiteral("_XXXXXX.pdf")));
    // The file must outlive this object: it stays on disk, empty, and so keeps the unique name
    // taken until the caller writes it. From here on the caller has to delete it.
    archivo.setAutoRemove(false);
    // The unique part is fixed only when the file is opened, so the name is read after that. An
    // empty result means that the file could not be created, and callers test for it.
    const QString nombre = archivo.open() ? archivo.fileName() : QString();
    archivo.close();
    return nombre;
}

QString TMotorImpreso::RellenarDocumentoWord(const QString& copia, const QList<QPair<QString, QString>>& valores,
                                             QString& error)
{
    // The file returned is the copy itself, or a second file beside it after a conversion; callers
    // therefore remove both names.
    QString archivo = copia;
    if (TDocumentoWord::FormatoDeArchivo(copia) == TDocumentoWord::Formato::Ninguno) {
        // A Word 97 or RTF document is filled in its newer form.
        archivo = QFileInfo(copia).absolutePath() + QLatin1Char('/') + QFileInfo(copia).completeBaseName() +
                  QStringLiteral(".docx");
        // The conversion reports through its text, where empty means success. Only the last suffix
        // was replaced in the target name: "carta.v2.doc" becomes "carta.v2.docx" in the same
        // folder.
        error = ServiciosImpresoPrograma().ConvertirDocumento(copia, QStringLiteral("docx"), archivo);
        if (!error.isEmpty())
            return QString();
    }
    TDocumentoWord documento;
    if (!documento.Abrir(archivo, error))
        return QString();
    documento.Reemplazar(valores);
    if (!documento.Guardar(error))
        return QString();
    return archivo;
}

void TMotorImpreso::SalidaDocumentoWord(const QString& archivo, const QString& impresora, int numero)
{
    // The hand-over decides the output, not the parameter: with a "PDF:" destination the printer
    // name is ignored. The number serves only to tell the temporary PDF files apart.
    if (EsSalidaPDF()) {
        const QString destino = ArchivoTemporal(QStringLiteral("QZLPDFCreatorTempWord") + QString::number(numero));
        // Without a temporary file the conversion is not tried, and the message about the folder
        // takes the place of its error.
        const QString error = destino.isEmpty() ? QStringLiteral("No es posible crear un archivo en la carpeta temporal")
                                                : ServiciosImpresoPrograma().WordAPDF(archivo, destino);
        if (error.isEmpty()) {
            ListaArchivosPDF << destino;
        } else {
            // The empty file that reserved the name is already on disk, so a failed conversion has
            // to remove it; it never entered the list.
            QFile::remove(destino);
            TEntornoImpreso::Advertencia(QStringLiteral("Se ha producido un error al generar el archivo PDF. Motivo: ") + error);
        }
        return;
    }
    QString error;
    if (!ServiciosImpresoPrograma().ImprimirDocumentoExt(archivo, impresora, QStringLiteral("DOC"), error))
        TEntornoImpreso::Advertencia(QStringLiteral("¡Error Imprimiendo!. Motivo: ") + error);
}

// Makes one document per Temporal row from a single template: copy, fill, output, delete. The
// template itself is never written to, as the filling works on the copy.
void TMotorImpreso::ImprimirModoWord(const QString& impresora)
{
    const QString plantilla = L.ValorClave(QStringLiteral("DocumentoModelo"));
    if (plantilla.isEmpty())
        return;
    if (!ConectarWord())
        return;
    // An empty name goes on for PDF output and whenever no particular printer was chosen.
    const QString impresoraWord = !EsSalidaPDF() && esImpresoraConcreta(impresora) ? impresora : QString();
    // The working copies in a folder of their own: the template may itself
    // lie in the temporary folder.
    QTemporaryDir carpeta(QDir(ServiciosImpresoPrograma().CarpetaTemporal()).filePath(QStringLiteral("QZLWord_XXXXXX")));
    const QString copia = carpeta.filePath(QFileInfo(plantilla).fileName());
    int r = 0;
    for (m_temporal->First(); !m_temporal->Eof(); m_temporal->Next(), ++r) {
        QString error;
        // The leading colons pick the global copy function; without them the engine's own member
        // of the same name would be called.
        const QString relleno =
            ::CopiarArchivo(plantilla, copia) ? RellenarDocumentoWord(copia, valoresCampos(m_temporal, 0), error) : QString();
        if (relleno.isEmpty())
            break;
        SalidaDocumentoWord(relleno, impresoraWord, r);
        // The working files go only after the output call has returned. Every row uses the same
        // copy name, so the folder is emptied before the next one. When no conversion took place
        // both names are the same file and the second removal finds nothing.
        QFile::remove(relleno);
        QFile::remove(copia);
    }
}

void TMotorImpreso::ImprimirDocumentosWord(const QString& impresora)
{
    const QString lista = L.ValorClave(QStringLiteral("DocumentosAdjuntos"));
    // "Auto" is a mode word and not a path, so it must not be split and opened as a document.
    if (lista.isEmpty() || lista == QLatin1String("Auto") || !m_temporal || m_temporal->FieldCount() == 0)
        return;
    const QStringList items = lista.split(QLatin1Char(','));
    // Each path with the values of its own row, taken as the row is read:
    // documents may share their first key field (one series, several
    // numbers), so a search by any part of the key could fill a document
    // with another's values.
    struct Nota {
        QString ruta;
        QList<QPair<QString, QString>> valores;
    };
    QList<Nota> notas;
    for (m_temporal->First(); !m_temporal->Eof(); m_temporal->Next()) {
        for (const QString& item : items) {
            // An item may take its file name from a field. With "docs/Camp=Codigo.docx" and Codigo
            // holding "A12", the part before the mark is "docs/", the field name ends at the first
            // dot, and the path becomes "docs/A12.docx".
            const qsizetype camp = item.indexOf(QLatin1String("Camp="));
            if (camp < 0) {
                // A fixed path is noted once for each row, so the same document is filled again
                // with each row's values, cut here to 255 characters.
                notas.append({item.trimmed(), valoresCampos(m_temporal, 255)});
                continue;
            }
            const QString resto = item.mid(camp + 5);
            // An item naming a field that Temporal lacks adds no note for the row.
            if (TField* f = m_temporal->FindField(resto.section(QLatin1Char('.'), 0, 0)))
                notas.append({item.left(camp) + f->AsString() + QLatin1Char('.') + resto.section(QLatin1Char('.'), 1),
                              valoresCampos(m_temporal, 255)});
        }
    }
    // LibreOffice is looked for only when there is something to print, so a run without documents
    // gives no warning about it.
    if (notas.isEmpty() || !ConectarWord())
        return;
    const QString impresoraWord = !EsSalidaPDF() && esImpresoraConcreta(impresora) ? impresora : QString();
    QTemporaryDir carpeta(QDir(ServiciosImpresoPrograma().CarpetaTemporal()).filePath(QStringLiteral("QZLWord_XXXXXX")));
    for (int n = 0; n < notas.size(); ++n) {
        const QString copia = carpeta.filePath(QFileInfo(notas[n].ruta).fileName());
        // A document that cannot be copied is passed over and the others still come out.
        if (!::CopiarArchivo(notas[n].ruta, copia))
            continue;
        QString error;
        const QString relleno = RellenarDocumentoWord(copia, notas[n].valores, error);
        if (!relleno.isEmpty()) {
            SalidaDocumentoWord(relleno, impresoraWord, n);
            QFile::remove(relleno);
        }
        // Notes can share a file name, either by repeating a path or from different folders, so
        // the copy is removed before the next pass.
        QFile::remove(copia);
    }
}

void TMotorImpreso::ImprimirDocumentosConAdjuntos()
{
    // The list gathers this run's partial PDF files in output order, so leftovers of an earlier
    // run must not remain in it.
    ListaArchivosPDF.clear();
    // The value reads as a table, ">" and fields parted by semicolons: "ADJ>SERIE;NUMERO" gives
    // table ADJ with the fields SERIE and NUMERO.
    const QString conexion = L.ValorClave(QStringLiteral("ConexionDocumentosAdjuntos"));
    const QString tablaAdjuntos = conexion.section(QLatin1Char('>'), 0, 0);
    const QStringList camposAdjuntos = conexion.section(QLatin1Char('>'), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const bool pdf = EsSalidaPDF();

    // Each document's key and its attachment key, in the order of the latter.
    struct Documento {
        QVariantList clave;
        QString adjuntos;
    };
    // The documents' key: the fields that link their lines, else every field.
    QStringList camposClave = m_master;
    if (camposClave.isEmpty())
        for (int i = 0; i < m_temporal->FieldCount(); ++i)
            camposClave << m_temporal->Fields(i)->FieldName();
    std::vector<Documento> documentos;
    m_temporal->Refresh();
    for (m_temporal->First(); !m_temporal->Eof(); m_temporal->Next()) {
        Documento d;
        for (const QString& c : camposClave)
            if (TField* f = m_temporal->FindField(c))
                d.clave << f->AsVariant();
        QStringList campos;
        for (const QString& c : camposAdjuntos)
            if (m_temporal->FindField(c))
                campos << c;
        d.adjuntos =
            ServiciosImpresoPrograma().ClaveAdjuntos(*m_temporal, campos, tablaAdjuntos, QStringLiteral("BLOBTAB"));
        documentos.push_back(d);
    }
    // The sort is stable, so documents with equal attachment keys keep their Temporal order.
    std::stable_sort(documentos.begin(), documentos.end(),
                     [](const Documento& a, const Documento& b) { return a.adjuntos < b.adjuntos; });

    // One document at a time: the caller's table shows only its row meanwhile.
    const TFilterRecordEvent filtroAnterior = m_temporal->OnFilterRecord();
    const bool filtradoAnterior = m_temporal->Filtered();
    const Documento* actual = nullptr;
    // The caller's filter is asked first and the key comparison can only narrow its answer. With
    // no current document the key check is skipped. The handler refers to local variables, so it
    // must be taken off before this method returns.
    m_temporal->SetOnFilterRecord([&actual, &camposClave, filtroAnterior](TDataSet* ds, bool& acepta) {
        acepta = true;
        if (filtroAnterior)
            filtroAnterior(ds, acepta);
        for (int i = 0; acepta && actual && i < camposClave.size(); ++i) {
            TField* f = ds->FindField(camposClave[i]);
            acepta = f && f->AsVariant() == actual->clave.value(i);
        }
    });
    m_temporal->SetFiltered(true);
    for (size_t r = 0; r < documentos.size(); ++r) {
        // The current document is set before the refresh, so that the rows are filtered by the new
        // key.
        actual = &documentos[r];
        // Each document is a run of its own and starts at the first form position of a sheet.
        L.PosicionContadorImpresosPorHoja = 1;
        m_temporal->Refresh();
        if (pdf) {
            SetDispositivo(QStringLiteral("Pantalla"));
            // The writer is emptied so that each temporary file holds the pages of one document
            // only.
            m_pdf->Clear();
        } else {
            SetDispositivo(QStringLiteral("Impresora"));
        }
        ProcesarDocumentos();
        // Leaving the loop, rather than the method, lets the caller's filter be put back below.
        if (RunCancelado)
            break;
        if (pdf) {
            // Keeping the "PDF:" text here makes the attachments follow the document, and the
            // assignment at the end of the pass then leaves the destination as it was.
            ImpresoraParaDocumentosAdjuntos = ImpresoraIncondicional;
            const QString temp = ArchivoTemporal(QStringLiteral("QZLPDFCreatorTemp") + QString::number(r));
            try {
                if (temp.isEmpty())
                    throw EInOutError(QStringLiteral("No es posible crear un archivo en la carpeta temporal"));
                m_pdf->SaveToFile(temp);
                ListaArchivosPDF << temp;
            } catch (const std::exception& e) {
                QFile::remove(temp);
                TEntornoImpreso::Advertencia(QStringLiteral("Se ha producido un error al generar el archivo PDF. Motivo: ") +
                                             QString::fromUtf8(e.what()));
            }
            // The pages are already in the temporary file, so they and their keys are dropped
            // before the next document.
            BitMap.clear();
            ListaClavesTemporal.clear();
        }
        if (ImpresoraParaDocumentosAdjuntos == QLatin1String("Ninguna"))
            continue;
        if (ImpresoraParaDocumentosAdjuntos.isEmpty())
            ImpresoraParaDocumentosAdjuntos = QStringLiteral("Predeterminada");  // the default printer chosen
        const QStringList objetos = ServiciosImpresoPrograma().ObjetosEnBLOBTAB(tablaAdjuntos, actual->adjuntos);
        for (int k = 0; k < objetos.size(); ++k) {
            const QString tipo = ServiciosImpresoPrograma().GetTipoObjetoEnBLOBTAB(tablaAdjuntos, actual->adjuntos, objetos[k]);
            const QString archivo = ServiciosImpresoPrograma().GetArchivoEnBLOBTAB(tablaAdjuntos, actual->adjuntos, objetos[k]);
            if (archivo.isEmpty())
                continue;
            // The extracted file is removed after printing. For PDF output, a "DOC" object is
            // converted and its source removed, a "PDF" object joins the list as it is and must
            // stay on disk, and other types are left out.
            if (!pdf) {
                QString error;
                if (!ServiciosImpresoPrograma().ImprimirDocumentoExt(archivo, ImpresoraParaDocumentosAdjuntos, tipo, error))
                    TEntornoImpreso::Advertencia(QStringLiteral("¡Error Imprimiendo!. Motivo: ") + error);
                QFile::remove(archivo);
            } else if (tipo == QLatin1String("DOC")) {
                const QString destino = ArchivoTemporal(QStringLiteral("QZLPDFCreatorTempAdj") + QString::number(r) +
                                                        QLatin1Char('_') + QString::number(k));
                const QString error = ServiciosImpresoPrograma().WordAPDF(archivo, destino);
                if (error.isEmpty()) {
                    ListaArchivosPDF << destino;
                } else {
                    QFile::remove(destino);
                    TEntornoImpreso::Advertencia(
                        QStringLiteral("Se ha producido un error al generar el archivo PDF. Motivo: ") + error);
                }
                QFile::remove(archivo);
            } else if (tipo == QLatin1String("PDF")) {
                ListaArchivosPDF << archivo;
            } else {
                QFile::remove(archivo);
            }
        }
        // The printer in use for this document's attachments serves the following documents, which
        // then print without asking again.
        SinDialogoImpresora = true;
        ImpresoraIncondicional = ImpresoraParaDocumentosAdjuntos;
    }
    actual = nullptr;
    // The caller's handler and filter state both go back before the outcome is dealt with, on a
    // cancelled run too.
    m_temporal->SetOnFilterRecord(filtroAnterior);
    m_temporal->SetFiltered(filtradoAnterior);
    if (RunCancelado && pdf) {
        // A cut run is no document: nothing is written.
        for (const QString& f : ListaArchivosPDF)
            QFile::remove(f);
        ListaArchivosPDF.clear();
        TEntornoImpreso::Advertencia(QStringLiteral("No se ha generado el archivo PDF: la impresión se ha interrumpido."));
        return;
    }
    // The partial files are joined only after the loop, when the list holds documents and
    // attachments in their final order.
    if (pdf)
        UnirArchivosPDF();
}
