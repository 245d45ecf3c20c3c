// Field and control helpers: initial values, the text handlers of hour,
// date and integer fields, combo-box lists, notices and the translated
// progress window.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QApplication>

namespace {
}

// Gives fields their starting values, turns hour, date and integer fields into the text shown for
// them, builds combo-box lists from a query and cuts notices and progress messages down to what
// the user sees. The text handlers work on the field they receive and keep nothing between calls.
// The list builder runs on the shared Query1 and closes it before and after, so a result still
// open there is lost. MostrarAviso shows what ExtraerAviso leaves of a text, and nothing when that
// is empty.
void TModuloDatos::InicializaValorCampo(TField* Campo)
{
    if (!Campo)
        return;
    TDataSet* ds = Campo->DataSet();
    // A data set that is only browsing must enter edit mode before a field can be written. One
    // already editing or inserting is left as it is, the record is not posted here, and if Edit
    // fails the field keeps its value.
    if (ds && ds->State() == dsBrowse) {
        try {
            ds->Edit();
        } catch (const std::exception&) {
            return;
        }
    }
    switch (Campo->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftFloat:
    case ftBCD:
    case ftDateTime:
        // Dates also start at zero, which GetTextFecha and GetTextHora show as blank.
        Campo->SetAsFloat(0);
        break;
    case ftString:
    case ftMemo:
        Campo->SetAsString(QStringLiteral(""));
        break;
    case ftBlob:
    case ftGraphic:
        Campo->Clear();
        break;
    default:
        break;
    }
}

bool TModuloDatos::EsCampoHora(const TField* Campo)
{
    return Campo && Campo->DataType() == ftDateTime && Campo->FieldName().contains(QLatin1String("Hora"));
}

void TModuloDatos::SetTextHora(TField* Sender, const QString& Text)
{
    // Text without a colon is taken as whole hours: "8" becomes "8:00:00", while "8:30" goes in as
    // typed.
    if (Text.isEmpty())
        Sender->SetAsString(QStringLiteral("00:00:00"));
    else if (Text.contains(QLatin1Char(':')))
        Sender->SetAsString(Text);
    else
        Sender->SetAsString(Text + QStringLiteral(":00:00"));
}

void TModuloDatos::GetTextFecha(const TField* Sender, QString& Text, bool)
{
    const QString t = Sender->AsString();
    // Day zero of TDateTime falls at the end of 1899, so that year in the text means no date was
    // entered.
    Text = (Sender->IsNull() || double(Sender->AsDateTime()) == 0 || t.contains(QLatin1String("1899"))) ? QString() : t;
}

void TModuloDatos::GetTextHora(const TField* Sender, QString& Text, bool)
{
    const QString t = Sender->AsString();
    // Zero is tested first, so midnight without a date shows as blank. A time on day zero, such as
    // "30/12/1899 08:30:00", loses all up to the first blank and shows "08:30:00".
    if (Sender->IsNull() || double(Sender->AsDateTime()) == 0)
        Text.clear();
    else if (t.contains(QLatin1String("1899")))
        Text = t.section(QLatin1Char(' '), 1);
    else
        Text = t;
}

void TModuloDatos::GetTextInteger(const TField* Sender, QString& Text, bool)
{
    const QString t = Sender->AsString();
    Text = t == QLatin1String("0") ? QString() : t;
}

QString TModuloDatos::ListaParaComboBox(const QString& NombreTabla, const QString& Campos, const QString& ValoresFijos,
                                        const QString& FiltroWhere, const QString& Opciones)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString resultado;
    const QString separador = Opciones.isEmpty() ? CRLF : GetValorTexto(QStringLiteral("Separador"), Opciones);
    // "Codigo;Nombre" becomes "Codigo, Nombre", used for both SELECT and ORDER BY; only the first
    // column reaches the list.
    const QString campos = QString(Campos).replace(QLatin1String(";"), QLatin1String(", "));
    QString sql = QStringLiteral("SELECT DISTINCT ") + campos + QStringLiteral(" FROM ") + NombreTabla;
    if (!FiltroWhere.isEmpty())
        sql += CRLF + QStringLiteral("  WHERE ") + FiltroWhere;
    sql += CRLF + QStringLiteral("  ORDER BY ") + campos;
    if (Query1) {
        Query1->Close();
        if (fGENEINIC && fGENEINIC->Database)
            Query1->SetDatabaseName(fGENEINIC->Database->DatabaseName());
        Query1->SQL.SetText(sql);
        try {
            if (EjecutarQuery(Query1, QStringLiteral("Open"))) {
                for (Query1->First(); !Query1->Eof(); Query1->Next()) {
                    const TField* f = Query1->Fields(0);
                    if (f->DataType() == ftDateTime && f->FieldName().contains(QLatin1String("HORA"), Qt::CaseInsensitive))
                        resultado += TimeToStr(f->AsDateTime()) + separador;
                    else
                        resultado += f->AsString() + separador;
                }
            }
        } catch (const std::exception&) {
            // a failing query ends the reading
        }
        Query1->Close();
    }
    // The fixed values follow the rows read, and are added even if the query failed. An empty
    // piece ends them: "A;;B" adds only A.
    for (const QString& v : ValoresFijos.split(QLatin1Char(';'))) {
        if (v.isEmpty())
            break;
        if (!resultado.contains(v + CRLF))
            resultado += v + separador;
    }
    QApplication::restoreOverrideCursor();
    return resultado;
}

QString TModuloDatos::ExtraerAviso(const QString& Tipo, const QString& TextoAviso)
{
    if (TextoAviso.trimmed().isEmpty())
        return QString();
    QStringList lineas = TextoAviso.split(QLatin1Char('\n'));
    for (QString& l : lineas)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // The heading must be a whole line equal to Tipo. Without one, the text is kept from its
    // start.
    const int tipo = lineas.indexOf(Tipo);
    if (tipo >= 0)
        lineas = lineas.mid(tipo + 1);
    // The heading found is already cut off, so it cannot end its own section; the next heading
    // does.
    for (int i = 0; i < lineas.size(); ++i) {
        if (lineas[i].contains(QLatin1String("Aviso de")) || lineas[i].contains(QLatin1String("Observaciones de"))) {
            lineas = lineas.mid(0, i);
            break;
        }
    }
    return lineas.join(CRLF).trimmed();
}

void TModuloDatos::MostrarAviso(const QString& Tipo, const QString& TextoAviso)
{
    const QString aviso = ExtraerAviso(Tipo, TextoAviso);
    if (aviso.isEmpty())
        return;
    QString titulo = Tipo;
    if (titulo.endsWith(QLatin1Char(':')))
        titulo.chop(1);
    Seam<ServiciosRegistros>::get().MostrarDetalle(aviso, titulo, QString());
}

void TModuloDatos::MensajeProgreso(const QString& Funcion, const QString& Titulo, const QString& Mensaje,
                                   const QString& Valor)
{
    QString mensaje;
    // Only the text before the first "..." is translated. In "Leyendo...12 de 40...fin" the marks
    // stand at 7 and 18, so 8 characters from position 10, "12 de 40", are kept and the rest is
    // dropped.
    const int puntos = Mensaje.indexOf(QLatin1String("..."));
    if (puntos >= 0) {
        const int segundos = Mensaje.indexOf(QLatin1String("..."), puntos + 3);
        mensaje = GetMsgIdioma(Mensaje.left(puntos)) + QStringLiteral("...") +
                  Mensaje.mid(puntos + 3, segundos < 0 ? -1 : segundos - puntos - 3);
    } else {
        mensaje = GetMsgIdioma(Mensaje);
    }
    if (fGENEINIC)
        fGENEINIC->MensajeProgreso(Funcion, GetMsgIdioma(Titulo), mensaje, Valor);
}
