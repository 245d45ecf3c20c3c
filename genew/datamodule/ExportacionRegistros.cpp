#include "genew/datamodule/ExportacionRegistros.h"

#include "components/ExcelMasivo.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/datamodule/helpers/Letters.h"
#include "genew/framework/Hooks.h"
#include "genew/framework/MessageWrappers.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {

const QString CRLF = QStringLiteral("\r\n");

struct Separadores {
    QString columna;
    QString crlf;
};

QString ValorOpcion(const QString& opciones, const QString& nombre)
{
    const int i = opciones.indexOf(nombre);
    if (i < 0)
        return QString();
    return opciones.mid(i + nombre.size()).section(QLatin1Char(','), 0, 0);
}

Separadores LeerSeparadores(const QString& opciones, bool exportacion)
{
    Separadores s;
    if (opciones.contains(QLatin1String("ConDelimitadorStd")) || opciones.contains(QLatin1String("SinDialogo"))) {
        s = {QStringLiteral("|"), QStringLiteral("·")};
    } else {
        s.columna = ParametroGeneralListados(QStringLiteral("CaracterSeparadorASCII"));
        s.crlf = ParametroGeneralListados(QStringLiteral("CaracterSeparadorCRLF"));
    }
    if (exportacion) {
        if (opciones.contains(QLatin1String("SeparadorASCII="))) {
            s.columna = ValorOpcion(opciones, QStringLiteral("SeparadorASCII="));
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

int CamposClave(TDataSet* cab)
{
    auto* t = qobject_cast<TQZLTable*>(cab);
    return t ? t->IndexFieldCount() : 0;
}

QString TextoValor(TField* f, const Separadores& s)
{
    QString v;
    if (TModuloDatos::EsCampoHora(f))
        v = f->IsNull() ? QString() : FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime());
    else
        v = f->AsString();
    v.replace(CRLF, s.crlf);
    return v;
}

QString LineaRegistro(TDataSet* d, const Separadores& s, int posicionTipo)
{
    QString l;
    for (int i = 0; i < d->FieldCount(); ++i) {
        if (i == posicionTipo)
            l += QStringLiteral("0") + s.columna;
        l += TextoValor(d->Fields(i), s) + s.columna;
    }
    if (posicionTipo >= d->FieldCount())
        l += QStringLiteral("0") + s.columna;
    l.remove(QLatin1Char('\r'));
    l.remove(QLatin1Char('\n'));
    return l;
}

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

bool Confirmado(const QString& texto)
{
    QString r;
    MensajeConfirmacion(texto, QStringLiteral("NO"), r);
    return r == QLatin1String("SI");
}

}  // namespace

void ExportarRegistros(TDataSet* DataSetCab, TDataSet* DataSetLin, const QString& NombreFicheroPorDefecto,
                       const QString& Opciones)
{
    if (!DataSetCab || !DataSetCab->Active()) {
        MensajeAdvertencia(QStringLiteral("¡La tabla o consulta debe estar activada previamente!"));
        return;
    }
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
    const int k = DataSetLin ? CamposClave(DataSetCab) : -1;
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
        if (DataSetLin)
            for (DataSetLin->First(); !DataSetLin->Eof(); DataSetLin->Next())
                out += LineaRegistro(DataSetLin, s, -1) + CRLF;
    }
    f.write(Cp1252::encode(out));
    f.close();
    QApplication::restoreOverrideCursor();
}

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
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    if (lineas.isEmpty())
        return archivo;
    QStringList nombresCab, nombresLin;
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
    const bool filtrada = DataSetCab->Filtered();
    DataSetCab->SetFiltered(false);
    bool preguntar = true;
    bool terminar = false;
    const bool nuevo = Opciones.contains(QLatin1String("Nuevo"));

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
    auto fallo = [&](int n, const QString& registro, const QString& pregunta, const QString& motivo) {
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
        QString clave = items.value(0);
        for (int i = 1; i < k; ++i)
            clave += QStringLiteral("/") + items.value(i);
        const QString tipo = items.value(k);
        if (DataSetLin && tipo != QLatin1String("0")) {
            try {
                DataSetLin->Append();
                if (!nombresLin.isEmpty()) {
                    porNombres(DataSetLin, nombresLin, items);
                } else {
                    for (int i = nuevo ? k + 1 : 0; i < DataSetLin->FieldCount(); ++i)
                        if (!DataSetLin->Fields(i)->ReadOnly())
                            Asignar(DataSetLin->Fields(i), items.value(i), s);
                }
                DataSetLin->Post();
            } catch (const std::exception& e) {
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
                for (int i = 0; i < DataSetCab->FieldCount(); ++i)
                    Asignar(DataSetCab->Fields(i), items.value(i), s);
            } else {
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

bool Exportable(const TField* f) { return f->Tag != 999; }

void FilaTitulos(TbcExcel& x, int fila, TDataSet* d)
{
    x.IniciarFilaMasivo(fila);
    int col = 1;
    for (int i = 0; i < d->FieldCount(); ++i)
        if (Exportable(d->Fields(i)))
            x.AsignarValorCeldaStringMasivo(fila, col++, SepararPalabras(d->Fields(i)->FieldName()));
    x.CerrarFilaMasivo();
}

void FilaValores(TbcExcel& x, int fila, TDataSet* d, bool cabecera)
{
    x.IniciarFilaMasivo(fila);
    int col = 0;
    for (int i = 0; i < d->FieldCount(); ++i) {
        TField* f = d->Fields(i);
        if (!Exportable(f))
            continue;
        ++col;
        switch (f->DataType()) {
        case ftDate:
        case ftTime:
        case ftDateTime:
            if (f->FieldName().contains(QLatin1String("Hora")))
                x.AsignarValorCeldaHoraMasivo(fila, col, FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime()));
            else if (!f->IsNull() && f->AsFloat() != 0)
                x.AsignarValorCeldaFechaMasivo(fila, col,
                                               FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime()));
            break;
        case ftMemo:
        case ftWideMemo:
        case ftFmtMemo: {
            QString t = f->AsString();
            t.replace(CRLF, QStringLiteral("\n"));
            t.remove(QStringLiteral("<ULTIMALINEA>"));
            x.AsignarValorCeldaStringMasivo(fila, col, t);
            break;
        }
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            if (!f->IsNull())
                x.AsignarValorCeldaDecimalMasivo(fila, col, QString::number(f->AsFloat(), 'g', 15));
            break;
        case ftInteger:
        case ftSmallint:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
            if (!f->IsNull())
                x.AsignarValorCeldaIntegerMasivo(fila, col, f->AsString());
            break;
        case ftBlob:
        case ftGraphic:
            if (!cabecera)
                x.AsignarValorCeldaStringMasivo(fila, col, f->AsString());
            break;
        default:
            x.AsignarValorCeldaStringMasivo(fila, col, f->AsString());
            break;
        }
    }
    x.CerrarFilaMasivo();
}

}  // namespace

void ExportarRegistrosAExcel(TDataSet* DataSetCab, TDataSet* DataSetLin, const QString& NombreFichero,
                             const QString& Opciones)
{
    if (DataSetLin && !DataSetLin->Active())
        DataSetLin = nullptr;
    const bool sinDialogo = Opciones.contains(QLatin1String("SinDialogo"));
    if (!DataSetCab || !DataSetCab->Active()) {
        if (!sinDialogo)
            MensajeAdvertencia(QStringLiteral("¡La tabla o consulta debe estar activada previamente!"));
        return;
    }
    QString archivo = NombreFichero;
    if (!sinDialogo) {
        FileRequest r;
        r.kind = FileRequest::Save;
        r.caption = QStringLiteral("Introducir el Nombre del Fichero de Excel");
        r.directory = NombreFichero + QStringLiteral(".xlsx");
        r.filter = QStringLiteral("Archivos Excel (*.xlsx);;Todos los Archivos (*.*)");
        archivo = Interaction().chooseFile(r);
        if (archivo.isEmpty())
            return;
    }
    if (QFileInfo(archivo).fileName().section(QLatin1Char('.'), 0, 0).isEmpty())
        return;
    if (!archivo.contains(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        archivo += QStringLiteral(".xlsx");
    if (QFile::exists(archivo)) {
        QString r;
        MensajeConfirmacion(QStringLiteral("El archivo ya existe. ¿Desea remplazarlo?"), QStringLiteral("NO"), r);
        if (r == QLatin1String("NO"))
            return;
    }
    TbcExcel x;
    QString error;
    if (!x.CrearDocumentoMasivo(archivo, error)) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el informe! Motivo: ") + error);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool titulos = true;
    if (!sinDialogo && !Opciones.contains(QLatin1String("SinFormatoCampos"))) {
        QString r;
        MensajeConfirmacion(QStringLiteral("¿Desea incluir la definición del formato de los campos?"),
                            QStringLiteral("NO"), r);
        titulos = r != QLatin1String("NO");
    }
    x.IniciarDatosColumnas();
    if (!DataSetLin) {
        int col = 0;
        for (int i = 0; i < DataSetCab->FieldCount(); ++i) {
            TField* f = DataSetCab->Fields(i);
            if (!Exportable(f))
                continue;
            ++col;
            int ancho = 0;
            switch (f->DataType()) {
            case ftFloat:
            case ftCurrency:
            case ftBCD:
                ancho = 15;
                break;
            case ftDate:
            case ftTime:
            case ftDateTime:
            case ftInteger:
            case ftSmallint:
                ancho = 10;
                break;
            case ftString:
            case ftWideString:
                ancho = f->Size();
                break;
            case ftMemo:
            case ftWideMemo:
                ancho = 40;
                break;
            default:
                break;
            }
            if (ancho > 0)
                x.AsignarAnchoColumnaMasivo(col, std::min(ancho, 255));
        }
    }
    x.CerrarDatosColumnas();
    x.IniciarDatosHoja();
    int fila = 1;
    if (!DataSetLin && titulos)
        FilaTitulos(x, fila++, DataSetCab);
    for (DataSetCab->First(); !DataSetCab->Eof(); DataSetCab->Next()) {
        if (DataSetLin && titulos)
            FilaTitulos(x, fila++, DataSetCab);
        FilaValores(x, fila++, DataSetCab, true);
        if (DataSetLin) {
            if (titulos)
                FilaTitulos(x, fila++, DataSetLin);
            for (DataSetLin->First(); !DataSetLin->Eof(); DataSetLin->Next())
                FilaValores(x, fila++, DataSetLin, false);
        }
    }
    x.CerrarDatosHoja();
    QApplication::restoreOverrideCursor();
    if (!x.CerrarDocumentoMasivo(error))
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el informe! Motivo: ") + error);
}
