#include "components/QZLComponents.h"

#include "components/TextoComponentes.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/data/ADODB.h"
#include "platform/data/Fields.h"
#include "platform/db/ConnectionString.h"

namespace qzl {

QString ExtraerToken(int N, const QString& Texto, const QString& Separador)
{
    if (N < 0 || Texto.isEmpty())
        return QString();
    const QString sep = Separador.isEmpty() ? QStringLiteral("|") : Separador;
    return Texto.split(sep).value(N);
}

}  // namespace qzl

namespace {

QString& formatoFecha()
{
    static QString f;
    return f;
}

// A date-time in a format text; the empty format writes it as the class
// library does (short date, and the time when it is not midnight).
QString formatear(const QString& formato, TDateTime t)
{
    return formato.isEmpty() ? DateTimeToStr(t) : FormatDateTime(formato, t);
}

int Milisegundos(TDateTime t)
{
    int h = 0, m = 0, seg = 0, ms = 0;
    DecodeTime(t, h, m, seg, ms);
    return ms;
}

// A time of day as "hh:nn:ss", with its milliseconds when it has any.
QString HoraCompleta(TDateTime t)
{
    return FormatDateTime(Milisegundos(t) ? QStringLiteral("hh:nn:ss.zzz") : QStringLiteral("hh:nn:ss"), t);
}

// A date in the unit's format with the time of day it holds, to the
// millisecond: a key read back from a row must name that row and no
// earlier one, or the block after it would begin at the same row again.
// `conHora` writes the time also at midnight (an hour field's).
QString FechaCompleta(TDateTime t, bool conHora = false)
{
    const QString& formato = FormatoFechaLiteralesSQL();
    if (formato.contains(QLatin1Char('h'), Qt::CaseInsensitive))
        return FormatDateTime(FormatoConMilisegundos(formato, t), t);
    QString texto = formatear(formato, DateOf(t));
    int h = 0, m = 0, seg = 0, ms = 0;
    DecodeTime(t, h, m, seg, ms);
    if (conHora || h || m || seg || ms)
        texto += QLatin1Char(' ') + HoraCompleta(t);
    return texto;
}

// A date-time as the class library writes it, with its milliseconds when
// it has any.
QString TextoFechaHora(TDateTime t)
{
    return Milisegundos(t) ? DateToStr(t) + QLatin1Char(' ') + HoraCompleta(t) : DateTimeToStr(t);
}

}  // namespace

QString FormatoConMilisegundos(const QString& Formato, TDateTime t)
{
    if (!Milisegundos(t) || Formato.contains(QLatin1Char('z'), Qt::CaseInsensitive))
        return Formato;
    const int ss = Formato.lastIndexOf(QLatin1String("ss"), -1, Qt::CaseInsensitive);
    return ss < 0 ? Formato : QString(Formato).insert(ss + 2, QLatin1String(".zzz"));
}

namespace {

bool esMemo(const TField* f)
{
    return f->DataType() == ftMemo || f->DataType() == ftWideMemo || f->DataType() == ftFmtMemo;
}

}  // namespace

const QString& FormatoFechaLiteralesSQL() { return formatoFecha(); }

void SetFormatoFechaLiteralesSQL(const QString& formato) { formatoFecha() = formato; }

QString QuitarPrefijoTabla(const QString& Tabla)
{
    return Tabla.count(QLatin1Char('.')) == 1 ? Tabla.section(QLatin1Char('.'), 1) : Tabla;
}

QString EjecutarConsultaTexto(const QString& SQL, TADOConnection* Conexion, const QString& CadenaConexion)
{
    if (!Conexion && CadenaConexion.isEmpty())
        return QString();
    if (Conexion && !Conexion->Connected())
        return QString();
    if (!CadenaConexion.isEmpty() && db::ConnectionString::parse(CadenaConexion).dataSource().isEmpty())
        return QString();
    TADOQuery q;
    if (Conexion)
        q.SetConnection(Conexion);
    else
        q.SetConnectionString(CadenaConexion);
    q.CommandTimeout = 0;
    q.ParamCheck = false;
    q.SQL.SetText(SQL);
    q.Open();
    QString out;
    const int n = q.FieldCount();
    for (q.First(); !q.Eof(); q.Next()) {
        if (n == 1) {
            out += q.Fields(0)->AsString();
        } else {
            for (int i = 0; i < n; ++i) {
                TField* f = q.Fields(i);
                QString t = f->AsString();
                if (esMemo(f))
                    t.replace(QLatin1String("\r\n"), QLatin1String(" "));
                if (i > 0)
                    out += QLatin1Char('|');
                out += t;
            }
        }
        out += QLatin1String("\r\n");
    }
    if (out.endsWith(QLatin1String("\r\n")))
        out.chop(2);
    return out;
}

QString ValorSQLPorTipo(const QString& Valor, const QString& Tipo, const QString& Campo)
{
    const QString tipo = Tipo.toLower();
    if (tipo == QLatin1String("decimal")) {
        double d = 0;
        if (!TryStrToFloat(Valor, d) || d == 0)
            return QStringLiteral("0");
        TFormatSettings punto = FormatSettings();
        punto.DecimalSeparator = QLatin1Char('.');
        return FormatFloat(QStringLiteral("0.000000"), d, punto);
    }
    if (tipo == QLatin1String("int") || tipo == QLatin1String("smallint"))
        return QuotedStr(IntToStr(StrToIntDef(Valor, 0)));
    if (tipo == QLatin1String("datetime")) {
        TDateTime t;
        if (!TryStrToDateTime(Valor, t))
            t = TDateTime();
        // An hour field holds a time of day on the zero date.
        if (Campo.contains(QLatin1String("Hora"), Qt::CaseInsensitive))
            return QuotedStr(FechaCompleta(TimeOf(t), true));
        return QuotedStr(FechaCompleta(t));
    }
    return QuotedStr(Valor);
}

QString TextoValorClave(const QVariant& Valor)
{
    if (VarIsDateTime(Valor) && !VarIsClear(Valor))
        return TextoFechaHora(VarToDateTime(Valor));
    return VarToStr(Valor);
}

QString TextoCampoClave(const TField& Campo)
{
    if (Campo.IsNull())
        return Campo.AsString();
    switch (Campo.DataType()) {
    case ftDateTime:
        // Its value, not its edit text: an hour field's text may show no seconds.
        return TextoFechaHora(Campo.AsDateTime());
    case ftTime:
        return Milisegundos(Campo.AsDateTime()) ? HoraCompleta(Campo.AsDateTime()) : Campo.AsString();
    default:
        return Campo.AsString();
    }
}

QString TextoCampoCompleto(const TField& Campo)
{
    const TFieldType t = Campo.DataType();
    if (Campo.IsNull() || (t != ftDateTime && t != ftTime) || !Milisegundos(Campo.AsDateTime()))
        return Campo.AsString();
    return TextoCampoClave(Campo);
}

QVariant VarRecAVariant(const TVarRec& e)
{
    switch (e.VType) {
    case TVarRec::vtInteger:
        return e.VInteger >= std::numeric_limits<int>::min() && e.VInteger <= std::numeric_limits<int>::max()
                   ? QVariant(int(e.VInteger))
                   : QVariant(e.VInteger);
    case TVarRec::vtBoolean:
        return e.VBoolean;
    case TVarRec::vtChar:
    case TVarRec::vtWideChar:
        return e.VString.left(1);
    case TVarRec::vtExtended:
        // The range of dates the class library can write (years 100 to 9999).
        if (e.VExtended >= -657434.0 && e.VExtended < 2958466.0)
            return DateTimeToStr(TDateTime(e.VExtended));
        return e.VExtended;
    case TVarRec::vtPointer:
    case TVarRec::vtPChar:
    case TVarRec::vtObject:
        return e.VPChar ? QVariant(QString::fromLatin1(e.VPChar)) : Null();
    case TVarRec::vtVariant:
        return e.VVariant;
    default:
        return e.VString;
    }
}

QString CadenaConexionADO(const TDatosCadenaConexion& d)
{
    // Values go in as they are, as the suite always wrote them (a password
    // is not quoted): the texts are compared as written by the programs that
    // read them back.
    QString s = QStringLiteral("Provider=") + d.Proveedor;
    if (!d.AutenticacionWindows)
        s += QStringLiteral(";Persist Security Info=False;User ID=") + d.Usuario + QStringLiteral(";Password=") + d.Clave
             + QStringLiteral(";Connect Timeout=0;");
    else
        s += QStringLiteral(";Integrated Security=SSPI;Persist Security Info=False;");
    s += QStringLiteral("Initial Catalog=") + d.BaseDatos + QStringLiteral(";Data Source=") + d.Servidor
         + QStringLiteral(";Application Name=") + d.Aplicacion;
    if (d.Proveedor.left(12) == QLatin1String("MSOLEDBSQL19"))
        s += QStringLiteral(";Use Encryption for Data=Optional;DataTypeCompatibility=80;MARS Connection=True");
    return s;
}

QString ConstruirCadenaConexion(const TStringList& Params)
{
    TDatosCadenaConexion d;
    d.Proveedor = Params.Values(QStringLiteral("DRIVER NAME"));
    if (d.Proveedor.isEmpty())
        d.Proveedor = QStringLiteral("SQLOLEDB");
    d.AutenticacionWindows = Params.Values(QStringLiteral("AUTENTICACION WINDOWS")) == QLatin1String("SI");
    d.Usuario = Params.Values(QStringLiteral("USER NAME"));
    d.Clave = Params.Values(QStringLiteral("PASSWORD"));
    d.BaseDatos = Params.Values(QStringLiteral("DATABASE NAME"));
    d.Servidor = Params.Values(QStringLiteral("SERVER NAME"));
    d.Aplicacion = Params.Values(QStringLiteral("APPLICATION NAME"));
    return CadenaConexionADO(d);
}
