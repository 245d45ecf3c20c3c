/*
 * Moves records between datasets and files: text with separators, which can be written and read
 * back, and an Excel workbook, which is written but not read. A header dataset may come with a
 * line dataset. The text then carries an extra "0" after the key fields of a header record, and
 * the import looks at that position to tell headers from lines. Both text directions get their
 * separators from LeerSeparadores, so a file must be read with options that lead to the ones it
 * was written with. Options are found as plain substrings. The exports walk the datasets from
 * First and leave them at the end.
 */
#include "genew/datamodule/ExportacionRegistros.h"

#include "components/ExcelMasivo.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Letras.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Desktop.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {


// columna is written after a field, the last one included; crlf stands in for a line break inside
// a value, so that a record fits on one line of the file.
struct Separadores {
    QString columna;
    QString crlf;
};

// Takes the text after the first appearance of nombre up to the next comma, so a value can't
// contain a comma. nombre includes its equals sign: "SinDialogo,SeparadorASCII=PuntoyComa,Nuevo"
// asked for "SeparadorASCII=" gives "PuntoyComa". An absent option gives an empty string.
QString ValorOpcion(const QString& opciones, const QString& nombre)
{
    const int i = opciones.indexOf(nombre);
    if (i < 0)
        return QString();
    return opciones.mid(i + nombre.size()).section(QLatin1Char(','), 0, 0);
}

// Settles the separators in layers: the fixed pair or the general listing parameters first, then,
// for an export, the ones named in the options.
Separadores LeerSeparadores(const QString& opciones, bool exportacion)
{
    Separadores s;
    // SinDialogo also selects the fixed pair, so an unattended run doesn't depend on the
    // configured parameters.
    if (opciones.contains(QLatin1String("ConDelimitadorStd")) || opciones.contains(QLatin1String("SinDialogo"))) {
        s = {QStringLiteral("|"), QStringLiteral("·")};
    } else {
        s.columna = ParametroGeneralListados(QStringLiteral("CaracterSeparadorASCII"));
        s.crlf = ParametroGeneralListados(QStringLiteral("CaracterSeparadorCRLF"));
    }
    // An import doesn't look at these two options: a file written with them reads back correctly
    // only if the fixed pair or the parameters give the same separators.
    if (exportacion) {
        if (opciones.contains(QLatin1String("SeparadorASCII="))) {
            s.columna = ValorOpcion(opciones, QStringLiteral("SeparadorASCII="));
            // A semicolon has a word of its own, and so has the line break below; other values are
            // taken literally.
            if (s.columna == QLatin1String("PuntoyComa"))
                s.columna = QStringLiteral(";");
        }
        if (opciones.contains(QLatin1String("SeparadorCRLF="))) {
            s.crlf = ValorOpcion(opciones, QStringLiteral("SeparadorCRLF="));
            if (s.crlf == QLatin1String("CRLF"))
                s.crlf = CRLF;
        }
    }
    // Without a column separator no record could be read back.
    if (s.columna.isEmpty())
        s.columna = QStringLiteral("|");
    return s;
}

// The count is also the position of the type mark in a text record. A dataset that is not a
// TQZLTable counts 0, which puts the mark in the first column.
int CamposClave(TDataSet* cab)
{
    auto* t = qobject_cast<TQZLTable*>(cab);
    return t ? t->IndexFieldCount() : 0;
}

// Time fields are written as hh:nn:ss whatever the regional format; a null time gives an empty
// text rather than midnight.
QString TextoValor(TField* f, const Separadores& s)
{
    QString v;
    if (TModuloDatos::EsCampoHora(f))
        v = f->IsNull() ? QString() : FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime());
    else
        v = f->AsString();
    // Asignar undoes this replacement on import, so both must work with the same crlf.
    v.replace(CRLF, s.crlf);
    return v;
}

// Writes the fields in dataset order and slips the type mark "0" in before field posicionTipo.
// With fields A, B, C and position 1 the result is "A|0|B|C|". A position of -1 matches no field
// and writes no mark, as lines and exports without lines need.
QString LineaRegistro(TDataSet* d, const Separadores& s, int posicionTipo)
{
    QString l;
    for (int i = 0; i < d->FieldCount(); ++i) {
        if (i == posicionTipo)
            l += QStringLiteral("0") + s.columna;
        l += TextoValor(d->Fields(i), s) + s.columna;
    }
    // When the key takes up the whole record, the loop ends before reaching the position, so the
    // mark goes last.
    if (posicionTipo >= d->FieldCount())
        l += QStringLiteral("0") + s.columna;
    // Breaks that are still in the text, such as a lone line feed inside a value, are dropped to
    // keep the record on one line.
    l.remove(QLatin1Char('\r'));
    l.remove(QLatin1Char('\n'));
    return l;
}

// Gives the names in the same column order as LineaRegistro, with a "0" where the mark goes:
// position 1 over A, B, C gives "A|0|B|C|". The import pairs names and values by position, so the
// two methods must be changed together.
QString ListaNombres(TDataSet* d, const Separadores& s, int posicionTipo)
{
    QString l;
    for (int i = 0; i < d->FieldCount(); ++i) {
        l += d->Fields(i)->FieldName() + s.columna;
        if (i + 1 == posicionTipo)
            l += QStringLiteral("0") + s.columna;
    }
    if (posicionTipo == 0)
        l = QStringLiteral("0") + s.columna + l;
    return l;
}

// The text is trimmed before the breaks are restored, so breaks at either end of a value are not
// trimmed away as blanks. An empty text clears the field, so empty and null values are alike after
// a round trip.
void Asignar(TField* f, QString v, const Separadores& s)
{
    v = v.trimmed();
    if (!s.crlf.isEmpty())
        v.replace(s.crlf, CRLF);
    if (v.isEmpty())
        f->Clear();
    else
        f->SetAsString(v);
}

// Any answer other than "SI" counts as a refusal, and "NO" is offered as the default.
bool Confirmado(const QString& texto)
{
    QString r;
    MensajeConfirmacion(texto, QStringLiteral("NO"), r);
    return r == QLatin1String("SI");
}

}  // namespace

// Builds the whole text in memory and writes it in one go. SinDialogo skips the file dialog and
// the question about field names, but the warnings are still shown.
void ExportarRegistros(TDataSet* DataSetCab, TDataSet* DataSetLin, const QString& NombreFicheroPorDefecto,
                       const QString& Opciones)
{
    if (!DataSetCab || !DataSetCab->Active()) {
        MensajeAdvertencia(QStringLiteral("¡La tabla o consulta debe estar activada previamente!"));
        return;
    }
    // An inactive line dataset is treated as absent, which also changes the format: no type mark
    // is written.
    if (DataSetLin && !DataSetLin->Active())
        DataSetLin = nullptr;
    const bool sinDialogo = Opciones.contains(QLatin1String("SinDialogo"));
    QString archivo = NombreFicheroPorDefecto.isEmpty() ? QStringLiteral("SQL.TXT") : NombreFicheroPorDefecto;
    if (!sinDialogo) {
        FileRequest r;
        r.kind = FileRequest::Save;
        r.caption = QStringLiteral("Introducir el Nombre del Fichero de Texto");
        r.directory = archivo;
        archivo = Interaction().chooseFile(r);
        if (archivo.isEmpty())
            return;
    }
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        MensajeAdvertencia(QStringLiteral("¡Imposible crear el fichero ASCII!. Motivo: ") + f.errorString());
        return;
    }
    const Separadores s = LeerSeparadores(Opciones, true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // -1 turns the type mark off. With lines the mark follows the key, so a two-field key gives
    // "A|7|0|..." for a header.
    const int k = DataSetLin ? CamposClave(DataSetCab) : -1;
    // ConFormatoCampos writes the names and SinFormatoCampos or SinDialogo leaves them out; the
    // question comes up when none of the three is given.
    bool nombres = Opciones.contains(QLatin1String("ConFormatoCampos"));
    if (!nombres && !sinDialogo && !Opciones.contains(QLatin1String("SinFormatoCampos")))
        nombres = Confirmado(QStringLiteral("¿Desea incluir la definición del formato de los campos?"));
    QString out;
    if (nombres) {
        out += QStringLiteral("CamposCabecera=") + ListaNombres(DataSetCab, s, k) + CRLF;
        if (DataSetLin)
            out += QStringLiteral("CamposLinea=") + ListaNombres(DataSetLin, s, -1) + CRLF;
    }
    for (DataSetCab->First(); !DataSetCab->Eof(); DataSetCab->Next()) {
        out += LineaRegistro(DataSetCab, s, k) + CRLF;
        // The lines are walked again from First for each header, so they come out grouped under
        // their own header only if DataSetLin follows the current record of DataSetCab.
        if (DataSetLin)
            for (DataSetLin->First(); !DataSetLin->Eof(); DataSetLin->Next())
                out += LineaRegistro(DataSetLin, s, -1) + CRLF;
    }
    f.write(Cp1252::encode(out));
    f.close();
    QApplication::restoreOverrideCursor();
}

// Appends one record for each line of the file and goes on after a failed one if the user agrees.
// Returns an empty string when the dataset is inactive or the user backs out, otherwise the file
// name, even when the file could not be opened or some records failed. The result is therefore not
// a sign of success.
QString ImportarRegistros(TDataSet* DataSetCab, TDataSet* DataSetLin, const QString& NombreFicheroPorDefecto,
                          const QString& Opciones)
{
    if (!DataSetCab || !DataSetCab->Active()) {
        MensajeAdvertencia(QStringLiteral("¡La tabla o consulta debe estar activada previamente!"));
        return QString();
    }
    const Separadores s = LeerSeparadores(Opciones, false);
    const bool sinDialogo = Opciones.contains(QLatin1String("SinDialogo"));
    QString archivo = NombreFicheroPorDefecto.isEmpty() ? QStringLiteral("SQL.TXT") : NombreFicheroPorDefecto;
    if (!sinDialogo) {
        QString r;
        MensajeConfirmacion(QStringLiteral("¿Realmente desea importar registros desde un fichero de texto (ASCII)?"),
                            QStringLiteral("NO"), r);
        if (r == QLatin1String("NO"))
            return QString();
        FileRequest fr;
        fr.kind = FileRequest::Open;
        fr.directory = archivo;
        archivo = Interaction().chooseFile(fr);
        if (archivo.isEmpty())
            return QString();
    }
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        MensajeAdvertencia(QStringLiteral("¡ El fichero ASCII origen no está preparado !"));
        return archivo;
    }
    QStringList lineas = Cp1252::decode(f.readAll()).split(CRLF);
    f.close();
    // The export ends its last record with a break, so the split leaves an empty piece that would
    // otherwise be imported as a blank record.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    if (lineas.isEmpty())
        return archivo;
    QStringList nombresCab, nombresLin;
    // The marks are looked for anywhere in the first two lines. The 15 and 12 below are the
    // lengths of "CamposCabecera=" and "CamposLinea=" and must change with them.
    const int marcaCab = lineas[0].indexOf(QLatin1String("CamposCabecera="));
    if (marcaCab >= 0)
        nombresCab = lineas[0].mid(marcaCab + 15).split(s.columna);
    if (lineas.size() > 1) {
        const int marcaLin = lineas[1].indexOf(QLatin1String("CamposLinea="));
        if (marcaLin >= 0)
            nombresLin = lineas[1].mid(marcaLin + 12).split(s.columna);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList errores;
    const int k = CamposClave(DataSetCab);
    // The header's filter is lifted while records are added and put back after the loop.
    const bool filtrada = DataSetCab->Filtered();
    DataSetCab->SetFiltered(false);
    bool preguntar = true;
    bool terminar = false;
    const bool nuevo = Opciones.contains(QLatin1String("Nuevo"));

    // Pairs names and values by position. The empty name left by the closing separator ends the
    // loop; names without a field, such as the "0" of the type mark, and names without a value are
    // passed over. A value the field rejects is ignored and the record is still posted, whereas in
    // the assignment by position it makes the whole record fail.
    auto porNombres = [&s](TDataSet* d, const QStringList& nombres, const QStringList& items) {
        for (int i = 0; i < nombres.size() && !nombres[i].isEmpty(); ++i) {
            TField* campo = d->FindField(nombres[i]);
            if (!campo || i >= items.size())
                continue;
            try {
                Asignar(campo, items[i], s);
            } catch (const std::exception&) {
            }
        }
    };
    // Notes a failed record and, on the first failure alone, asks whether to go on. "NO" ends the
    // main loop through terminar; after any other answer later failures are just collected.
    auto fallo = [&](int n, const QString& registro, const QString& pregunta, const QString& motivo) {
        // The list stops growing at 1001 entries, which bounds the report however long the file
        // is.
        if (errores.size() <= 1000)
            errores << QString::number(n) + QStringLiteral(" - ") + registro + QStringLiteral(". ") +
                           QStringLiteral("Motivo: ") + motivo;
        if (preguntar) {
            QString r;
            MensajeConfirmacion(pregunta, QStringLiteral("NO"), r);
            if (r == QLatin1String("NO"))
                terminar = true;
            preguntar = false;
        }
    };

    for (int n = 0; n < lineas.size() && !terminar; ++n) {
        if (n == 0 && !nombresCab.isEmpty())
            continue;
        if (n == 1 && DataSetLin && !nombresLin.isEmpty())
            continue;
        const QStringList items = lineas[n].split(s.columna);
        // The key is put together for the error messages: with k = 2 the record "A|7|3|..." is
        // reported as "A/7", followed by its type "3".
        QString clave = items.value(0);
        for (int i = 1; i < k; ++i)
            clave += QStringLiteral("/") + items.value(i);
        // Position k holds "0" in a header and the line's own field there otherwise: with k = 2,
        // "A|7|0|..." is a header and "A|7|3|..." a line. A line must therefore not have "0" as
        // its field k. Without a line dataset all records are taken as headers.
        const QString tipo = items.value(k);
        if (DataSetLin && tipo != QLatin1String("0")) {
            try {
                DataSetLin->Append();
                if (!nombresLin.isEmpty()) {
                    porNombres(DataSetLin, nombresLin, items);
                } else {
                    // With Nuevo the key fields and the one after them are not assigned, so they
                    // keep what the dataset gives them on Append. Read-only fields are skipped but
                    // still use up their position. Nuevo has no effect when the file names its
                    // fields.
                    for (int i = nuevo ? k + 1 : 0; i < DataSetLin->FieldCount(); ++i)
                        if (!DataSetLin->Fields(i)->ReadOnly())
                            Asignar(DataSetLin->Fields(i), items.value(i), s);
                }
                DataSetLin->Post();
            } catch (const std::exception& e) {
                // Drops the half-filled record, so that the next one starts from a clean state.
                DataSetLin->Cancel();
                const QString motivo = QString::fromUtf8(e.what());
                fallo(int(errores.size()) + 1,
                      QStringLiteral("Error grabando el registro/línea ") + clave + QStringLiteral("/") + tipo,
                      QStringLiteral("¡Imposible grabar el registro/línea ") + clave + QStringLiteral("/") + tipo +
                          QStringLiteral("!. ¿Desea continuar?. (Motivo: ") + motivo + QStringLiteral(")"),
                      motivo);
            }
            continue;
        }
        try {
            DataSetCab->Append();
            if (!nombresCab.isEmpty()) {
                porNombres(DataSetCab, nombresCab, items);
            } else if (!DataSetLin) {
                // Without lines there is no type mark, so fields and values match one to one.
                // Values missing at the end of a short record come back empty and clear their
                // fields.
                for (int i = 0; i < DataSetCab->FieldCount(); ++i)
                    Asignar(DataSetCab->Fields(i), items.value(i), s);
            } else {
                // Values after the key sit one place further on because of the type mark. With k =
                // 1 and "A|0|B|C|", field 0 takes item 0, field 1 takes item 2 and field 2 takes
                // item 3. With Nuevo the key is left unassigned.
                for (int i = nuevo ? k : 0; i < DataSetCab->FieldCount(); ++i)
                    Asignar(DataSetCab->Fields(i), items.value(i < k ? i : i + 1), s);
            }
            DataSetCab->Post();
        } catch (const std::exception& e) {
            DataSetCab->Cancel();
            const QString motivo = QString::fromUtf8(e.what());
            fallo(int(errores.size()) + 1, QStringLiteral("Error grabando el registro ") + clave,
                  QStringLiteral("¡Imposible grabar el registro ") + clave + QStringLiteral("!. ¿Desea continuar?.") +
                      CRLF + QStringLiteral("(Motivo: ") + motivo + QStringLiteral(")"),
                  motivo);
        }
    }
    // An error while restoring the filter is swallowed, so the cursor is still restored and the
    // failures are still reported.
    try {
        DataSetCab->SetFiltered(filtrada);
    } catch (const std::exception&) {
    }
    QApplication::restoreOverrideCursor();
    if (!errores.isEmpty()) {
        if (errores.size() > 999)
            errores << QStringLiteral("¡Hay demasiados errores!");
        if (Confirmado(QStringLiteral("Se han producido incidencias en el proceso. ¿Desea ver los detalles?")))
            Seam<ServiciosRegistros>::get().MostrarDetalle(errores.join(CRLF),
                                                           QStringLiteral("Incidencias producidas en la importación"),
                                                           QString());
    }
    return archivo;
}

namespace {

void avisar(const QString& texto) { Interaction().message({QStringLiteral("A"), QString(), texto, QString(), QString()}); }

// Returns the answer as text, to be compared with "SI" or "NO"; defecto is the answer proposed.
QString preguntar(const QString& texto, const QString& defecto)
{
    return Interaction().message({QStringLiteral("C"), QString(), texto, QString(), defecto});
}

bool esMemo(const TField* f) { return f->DataType() == ftMemo || f->DataType() == ftWideMemo || f->DataType() == ftFmtMemo; }

// One cell of the workbook by the field's type.
void celdaLibro(TbcExcel& libro, int fila, int col, const TField* f, bool cabecera)
{
    switch (f->DataType()) {
    case ftDateTime:
    case ftDate:
    case ftTime: {
        if (f->IsNull())
            return;
        // A date field with "Hora" in its name holds a time and is written as one, midnight
        // included. In the other date fields a zero value means no date and the cell is left out,
        // as for a null.
        const TDateTime v = f->AsDateTime();
        if (f->FieldName().contains(QLatin1String("Hora")) || f->DataType() == ftTime)
            libro.AsignarValorCeldaHoraMasivo(fila, col, FormatDateTime(QStringLiteral("hh:nn:ss"), v));
        else if (double(v) != 0)
            libro.AsignarValorCeldaFechaMasivo(fila, col, FormatDateTime(QStringLiteral("dd/mm/yyyy"), v));
        return;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        // The number is passed as text with a point, whatever decimal separator the regional
        // format uses.
        if (!f->IsNull())
            libro.AsignarValorCeldaDecimalMasivo(fila, col,
                                                 f->AsString().replace(FormatSettings().DecimalSeparator, QLatin1Char('.')));
        return;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        if (!f->IsNull())
            libro.AsignarValorCeldaIntegerMasivo(fila, col, f->AsString());
        return;
    default:
        break;
    }
    // Memos keep their line breaks as single line feeds and lose the "<ULTIMALINEA>" mark. Other
    // blobs are left out of header rows.
    if (esMemo(f)) {
        QString t = f->AsString();
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.remove(QLatin1String("<ULTIMALINEA>"));
        libro.AsignarValorCeldaStringMasivo(fila, col, t);
    } else if (!(cabecera && f->IsBlob())) {
        libro.AsignarValorCeldaStringMasivo(fila, col, f->AsString());
    }
}

// Fields with Tag 999 are left out unless their kEncabezaGrupo property is true. Titles, widths
// and data all work from this list, which keeps their columns aligned.
QList<TField*> camposExportados(TDataSet* d)
{
    QList<TField*> r;
    for (int i = 0; i < d->FieldCount(); ++i)
        if (d->Fields(i)->Tag != 999 || d->Fields(i)->property(kEncabezaGrupo).toBool())
            r << d->Fields(i);
    return r;
}

}  // namespace

// Writes the workbook as a stream in a fixed order: column widths, then rows from top to bottom,
// then the closing calls. SinDialogo drops the file dialog, the warnings and the final offer to
// open the file; Silenciosa drops the progress messages.
void ExportarRegistrosAExcel(TDataSet* cabecera, TDataSet* lineas, const QString& nombreFichero, const QString& opciones)
{
    const bool sinDialogo = opciones.contains(QLatin1String("SinDialogo"));
    const bool silenciosa = opciones.contains(QLatin1String("Silenciosa"));
    if (lineas && !lineas->Active())
        lineas = nullptr;
    if (!cabecera || !cabecera->Active()) {
        if (!sinDialogo)
            avisar(QStringLiteral("¡La tabla o consulta debe estar activada previamente!"));
        return;
    }
    QString archivo = nombreFichero;
    if (!sinDialogo) {
        FileRequest r;
        r.kind = FileRequest::Save;
        r.caption = TModuloDatos::GetMsgIdioma(QStringLiteral("Introducir el Nombre del Fichero de Excel"));
        r.directory = nombreFichero.isEmpty() ? QString() : ConExtension(nombreFichero, QStringLiteral(".xlsx"));
        r.filter = TModuloDatos::GetMsgIdioma(QStringLiteral("Archivos Excel (*.xlsx)")) +
                   QStringLiteral(";;Todos los Archivos (*.*)");
        archivo = Interaction().chooseFile(r);
        if (archivo.isEmpty())
            return;
    }
    // Stops without a message when nothing comes before the first dot of the name, as with an
    // empty name or ".xlsx".
    if (QFileInfo(archivo).fileName().section(QLatin1Char('.'), 0, 0).isEmpty())
        return;
    archivo = ConExtension(archivo, QStringLiteral(".xlsx"));
    // This question is asked under SinDialogo too; "NO" leaves the existing file as it was.
    if (QFileInfo::exists(archivo) &&
        preguntar(QStringLiteral("El archivo ya existe. ¿Desea remplazarlo?"), QStringLiteral("NO")) == QLatin1String("NO"))
        return;
    TbcExcel libro;
    QString error;
    if (!libro.CrearDocumentoMasivo(archivo, error)) {
        if (!sinDialogo)
            avisar(QStringLiteral("¡No ha sido posible grabar el archivo!. Motivo: ") + error);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With SinDialogo the titles are written without asking.
    bool titulos = true;
    if (!sinDialogo && !opciones.contains(QLatin1String("SinFormatoCampos")))
        titulos = preguntar(QStringLiteral("¿Desea incluir la definición del formato de los campos?"), QStringLiteral("NO")) !=
                  QLatin1String("NO");
    const bool progreso = !silenciosa && fGENEINIC;
    if (progreso)
        fGENEINIC->MensajeProgreso(QStringLiteral("ON"), QStringLiteral("Exportar a Excel"), QStringLiteral("Procesando..."));
    const QList<TField*> camposCab = camposExportados(cabecera);
    const QList<TField*> camposLin = lineas ? camposExportados(lineas) : QList<TField*>();
    // The widths have to be finished before the sheet data starts, because an xlsx sheet stores
    // its columns ahead of its rows.
    libro.IniciarDatosColumnas();
    // Widths are set when there are no lines; with lines, header and line fields share the same
    // columns and no single width fits both.
    if (!lineas) {
        for (int c = 0; c < camposCab.size(); ++c) {
            const TField* f = camposCab[c];
            int ancho = 0;
            switch (f->DataType()) {
            case ftFloat:
            case ftBCD:
                ancho = 15;
                break;
            case ftDateTime:
            case ftInteger:
            case ftSmallint:
                ancho = 10;
                break;
            case ftString:
                ancho = f->Size();
                break;
            default:
                ancho = esMemo(f) ? 40 : 0;
            }
            // 255 is the widest column Excel accepts: a text field of size 300 gets 255. A width
            // of 0 leaves the default.
            if (ancho > 0)
                libro.AsignarAnchoColumnaMasivo(c + 1, std::min(ancho, 255));
        }
    }
    libro.CerrarDatosColumnas();
    libro.IniciarDatosHoja();
    int fila = 0;
    // Both row helpers advance the shared row counter, so rows come out in rising order. Rows and
    // columns count from 1, hence c + 1.
    auto filaTitulos = [&](const QList<TField*>& campos) {
        libro.IniciarFilaMasivo(++fila);
        for (int c = 0; c < campos.size(); ++c)
            libro.AsignarValorCeldaStringMasivo(fila, c + 1,
                                                TModuloDatos::GetMsgIdioma(SepararPalabras(campos[c]->FieldName())));
        libro.CerrarFilaMasivo();
    };
    auto filaDatos = [&](const QList<TField*>& campos, bool esCabecera) {
        libro.IniciarFilaMasivo(++fila);
        for (int c = 0; c < campos.size(); ++c)
            celdaLibro(libro, fila, c + 1, campos[c], esCabecera);
        libro.CerrarFilaMasivo();
    };
    if (titulos && !lineas)
        filaTitulos(camposCab);
    const int total = cabecera->RecordCount();
    int n = 0;
    // Without lines the titles appear once, above the data. With lines they are repeated for each
    // header and again above its lines: two headers of three lines each take 2 x (1 + 1 + 1 + 3) =
    // 12 rows.
    for (cabecera->First(); !cabecera->Eof(); cabecera->Next()) {
        if (progreso) {
            fGENEINIC->MensajeProgreso(QString(), QString(), QStringLiteral("Exportando ") + QString::number(++n) +
                                                                 QStringLiteral(" de ") + QString::number(total));
            // Lets the window repaint the progress text during the loop.
            QCoreApplication::processEvents();
        }
        if (titulos && lineas)
            filaTitulos(camposCab);
        filaDatos(camposCab, true);
        if (!lineas)
            continue;
        if (titulos)
            filaTitulos(camposLin);
        for (lineas->First(); !lineas->Eof(); lineas->Next())
            filaDatos(camposLin, false);
    }
    if (progreso)
        fGENEINIC->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    libro.CerrarDatosHoja();
    // The result is known once the document is closed, so success is not announced before this
    // point.
    const bool grabado = libro.CerrarDocumentoMasivo(error);
    QApplication::restoreOverrideCursor();
    if (!grabado) {
        if (!sinDialogo)
            avisar(QStringLiteral("¡No ha sido posible grabar el archivo!. Motivo: ") + error);
        return;
    }
    if (sinDialogo)
        return;
    // The name goes in after the translation, so a translated text must keep "$Fichero" for the
    // path to appear.
    QString guardado = TModuloDatos::GetMsgIdioma(QStringLiteral("El resultado ha sido guardado en $Fichero"));
    guardado.replace(QLatin1String("$Fichero"), archivo);
    if (preguntar(guardado + QStringLiteral(". ") + QStringLiteral("¿Desea abrir el archivo y visualizar su contenido?"),
                  QStringLiteral("NO")) != QLatin1String("SI"))
        return;
    // The desktop may say long after this that no program took the file:
    // the warning names the file whenever it comes.
    TheDesktop().open(QUrl::fromLocalFile(archivo), [archivo] {
        avisar(QStringLiteral("¡Imposible ejecutar la aplicación!\r\nNo hay ningún programa que pueda abrir ") + archivo +
               QLatin1Char('.'));
    });
}
