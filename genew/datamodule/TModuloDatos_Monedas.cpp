// Currencies and exchange rates, single values of INI files, the choice of
// the digital certificates, and two small look-ups.
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/IniFile.h"
#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"
#include "platform/data/Fields.h"

namespace {


// Answers single questions about currencies, rounding, INI values and certificates, and gives a
// default when there is no value. The currency getters share campoMoneda, which moves the cursor
// of the Moneda table and returns a field of that row, so the value has to be read before the
// cursor moves again. General parameters come from the current row of ParamGenerales, and the
// certificate getters use them only after the user's INI section. An empty INI name stands for the
// file in the startup settings.
QString archivoINI(const QString& nombre)
{
    return nombre.isEmpty() ? StartupSettings().PathArchivoINI : nombre;
}

// Never opens the table: a null, closed or empty one gives an empty string, just like an unknown
// field. Callers therefore treat empty as "not set" and use their own default.
QString parametro(TQZLTable* t, const QString& campo)
{
    if (!t || !t->Active() || t->IsEmpty())
        return QString();
    const TField* f = t->FindField(campo);
    return f ? f->AsString() : QString();
}

}  // namespace

// ------------------------------------------------------------- currencies

namespace {

// The currency's row in Moneda, or none.
TField* campoMoneda(TModuloDatos* m, int CodigoMoneda, const char* campo)
{
    try {
        // The table has to be open before FindKey can search it, so the order of the two
        // conditions matters. Either one failing means there is no row.
        if (!m->AbrirEIniciarTablaOK(m->Moneda) || !m->Moneda->FindKey({CodigoMoneda}))
            return nullptr;
        return m->Moneda->FindField(QString::fromLatin1(campo));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The decimals of a currency that has no row in MONEDA (a new company's
// table is empty): amounts keep their cents.
constexpr int DecimalesMonedaSinFila = 2;

}  // namespace

// A row with 0 decimals is a valid answer and gives 0. The default of 2 applies only when the row
// or the field is not found.
int TModuloDatos::DecimalesMoneda(int CodigoMoneda)
{
    const TField* f = campoMoneda(this, CodigoMoneda, "Decimales");
    return f ? f->AsInteger() : DecimalesMonedaSinFila;
}

// 0.0 stands for "no rate": no row, a null field or a stored zero. ValorAlCambio reads a rate of 0
// as 1, so passing this result on leaves the amount unconverted.
double TModuloDatos::CambioMoneda(int CodigoMoneda)
{
    const TField* f = campoMoneda(this, CodigoMoneda, "Cambio");
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

QString TModuloDatos::AbreviaturaMoneda(int CodigoMoneda)
{
    const TField* f = campoMoneda(this, CodigoMoneda, "Abreviatura");
    return f ? f->AsString() : QString();
}

QString TModuloDatos::DescripcionMoneda(int CodigoMoneda)
{
    const TField* f = campoMoneda(this, CodigoMoneda, "Descripcion");
    return f ? f->AsString() : QString();
}

// The parameter holds name=value lines, and the first one called PlantillaNumerica2 decides.
// Without it the template is empty and the result is 2.
int TModuloDatos::DecimalesPrecio()
{
    TStringList lineas;
    lineas.SetText(parametro(ParamGenerales, QStringLiteral("PlantillaNumericaExt")));
    QString valor;
    for (int i = 0; i < lineas.Count(); ++i)
        if (lineas.Names(i) == QLatin1String("PlantillaNumerica2")) {
            valor = lineas.ValueFromIndex(i);
            break;
        }
    // The decimal places of the template: after its point, up to the blank
    // before its field list. A template without a point has none.
    QString plantilla = valor.section(QLatin1Char(';'), 0, 0);
    // With "#,##0.0000 Precio;x" the part before the semicolon is "#,##0.0000 Precio", after the
    // point "0000 Precio", and up to the blank "0000", which makes 4 decimals.
    const int punto = plantilla.indexOf(QLatin1Char('.'));
    const QString decimales = punto < 0 ? QString() : plantilla.mid(punto + 1).section(QLatin1Char(' '), 0, 0);
    // The result is never below 2: a template with no point, one place or two places gives 2, and
    // only three or more are counted as they are.
    return decimales.size() < 3 ? 2 : int(decimales.size());
}

// Converts by multiplying, or by dividing when the general parameter says the rates are inverted:
// 100 at 1.25 gives 125, or 80 if inverted. The result is rounded unless the options prevent it.
double TModuloDatos::ValorAlCambio(double Valor, double Cambio, const QString& Opciones)
{
    // A rate of zero counts as 1, which leaves the amount as it is and keeps the inverted case
    // from dividing by zero.
    const double cambio = Cambio == 0 ? 1.0 : Cambio;
    const double valor = parametro(ParamGenerales, QStringLiteral("TipoCambioInvertido")) == QLatin1String("SI")
                             ? Valor * (1.0 / cambio)
                             : Valor * cambio;
    // Checked before the decimals, so SinRedondeo wins when both options are given.
    if (Opciones.contains(QLatin1String("SinRedondeo")))
        return valor;
    int decimales = MonedaBase().Decimales;
    // The comma added to the options gives the last one an end mark too: "DecimalesMoneda=3"
    // yields "3". A value that is no integer leaves the base currency's decimals in force.
    if (Opciones.contains(QLatin1String("DecimalesMoneda="))) {
        const QString texto = ExtraerTextoEntre(Opciones + QLatin1Char(','), QStringLiteral("DecimalesMoneda="),
                                                QStringLiteral(","));
        bool ok = false;
        const int d = texto.trimmed().toInt(&ok);
        if (ok)
            decimales = d;
    }
    return RedondearDecimales(valor, decimales);
}

QString TModuloDatos::ConversionAMonedaAlternativa(const QString& Valor, const QString&)
{
    // The letters D and H are noted and removed so that the rest can be read as a number, then put
    // back after the formatted figure. "100H" is formatted as 100 and ends in "H" again.
    const bool debe = Valor.contains(QLatin1Char('D'));
    const bool haber = Valor.contains(QLatin1Char('H'));
    QString numero = Valor;
    numero.remove(QLatin1Char('D')).remove(QLatin1Char('H'));
    return FormatearNumeroPlantilla(3, TextoANumeroPuntoDecimal(numero, QString())) +
           (debe ? QStringLiteral("D") : QString()) + (haber ? QStringLiteral("H") : QString());
}

// ------------------------------------------------------------------ INI files

QString TModuloDatos::LeerValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreCampo,
                                          const QString& ValorPorDefecto)
{
    TStringList lineas;
    try {
        lineas.LoadFromFile(archivoINI(NombreArchivoINI));
    } catch (const std::exception&) {
        lineas.Clear();
    }
    // Searches the lines of the whole file without regard to sections. A line must start exactly
    // with the name and the equals sign, so case and blanks count.
    const QString prefijo = NombreCampo + QLatin1Char('=');
    for (int i = 0; i < lineas.Count(); ++i)
        if (lineas[i].startsWith(prefijo)) {
            // The first match ends the search even if its value is empty: with "Ruta=" followed by
            // "Ruta=X" the default is returned.
            const QString valor = lineas[i].mid(prefijo.size());
            return valor.isEmpty() ? ValorPorDefecto : valor;
        }
    return ValorPorDefecto;
}

// Looks only inside the given section. Reading with an empty default makes a missing key and an
// empty value look the same, and both give ValorPorDefecto.
QString TModuloDatos::LeerValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreSeccion,
                                          const QString& NombreCampo, const QString& ValorPorDefecto)
{
    try {
        TIniFile ini(archivoINI(NombreArchivoINI));
        const QString valor = ini.ReadString(NombreSeccion, NombreCampo, QString());
        return valor.isEmpty() ? ValorPorDefecto : valor;
    } catch (const std::exception&) {
        return ValorPorDefecto;
    }
}

QString TModuloDatos::NormalizarArchivoINI(const QString& Datos)
{
    QString texto = Datos;
    // Puts a blank line before each section. "a=1", one line break and "[B]" becomes two breaks;
    // where a blank line already stood, the three breaks are cut back to two, so it does not grow
    // on a second run.
    texto.replace(QLatin1Char('['), CRLF + QLatin1Char('['));
    texto.replace(CRLF + CRLF + CRLF, CRLF + CRLF);
    // A text that begins with "[" has just gained a line break in front, which is taken off here.
    if (texto.startsWith(CRLF))
        texto.remove(0, CRLF.size());
    return texto;
}

// ----------------------------------------------------- certificate choice

namespace {

// The key of the user's INI section, else the general parameter.
QString claveUsuarioOParametro(TQZLTable* parametros, const char* clave, const char* campo)
{
    // The value in the user's section overrides the general parameter, so one user can work with
    // another certificate than the rest.
    const QString v = TModuloDatos::LeerValorArchivoINI(QString(), StartupSettings().SeccionUsuario(),
                                                        QString::fromLatin1(clave), QString());
    return v.isEmpty() ? parametro(parametros, QString::fromLatin1(campo)) : v;
}

}  // namespace

// The result is empty when neither place has a value, and also when the user has none and
// ParamGenerales is not open.
QString TModuloDatos::GetHuellaDigitalCertificadoFirmaElectronica()
{
    return claveUsuarioOParametro(ParamGenerales, "CertificadoFirmaElectronica", "HuellaDigitalCertificado");
}

QString TModuloDatos::GetHuellaDigitalCertificadoOrganismoTributario()
{
    return claveUsuarioOParametro(ParamGenerales, "CertificadoOrganismoTributario", "HuellaDigitalCertifSII");
}

QString TModuloDatos::GetHuellaDigitalCertificadoTransporte()
{
    return claveUsuarioOParametro(ParamGenerales, "CertificadoTransporte", "HuellaDigitalCertifTrans");
}

QString TModuloDatos::GetTipoUbicacionCertificadoFirmaElectronica()
{
    return claveUsuarioOParametro(ParamGenerales, "TipoUbicacionCertificado", "TipoUbicacionCertificado");
}

// ------------------------------------------------------------ small look-ups

QString TModuloDatos::GetCodigoPaisISO(const QString& Codigo)
{
    const QString r = EjecutarSentenciaSQL(QStringLiteral("SELECT CodigoPaisISO FROM PAIS   WHERE Codigo = ") +
                                               ValorASQL(Codigo),
                                           QStringLiteral("Database"));
    // An unknown country or a failed query gives back the code received, so the caller never gets
    // the error text as a country.
    return r.isEmpty() || r.startsWith(QLatin1String("Error.")) ? Codigo : r;
}

int TModuloDatos::CodigoOperarioCalendarios(int CodigoOperario)
{
    const int presencia = TextoAEntero(EjecutarSentenciaSQL(
        QStringLiteral("SELECT CodigoOperarioPresencia FROM PERSONAL   WHERE CodigoOperario = ") +
            QString::number(CodigoOperario),
        QStringLiteral("Database")));
    // Operator 12 with presence operator 40 gives 40; with 0 it gives 12 itself. Only one step is
    // followed, not a chain.
    return presencia != 0 ? presencia : CodigoOperario;
}
