/*
 * Supplies the defaults, text edits and checks behind the general parameters, and the statements
 * that give a company its first currency. Settings travel as CR/LF separated key=value lines,
 * which the helpers at the top split and take apart. Defaults pass through a list of field and
 * value pairs, where the type held by each value decides how the dataset field is set. Secrets are
 * masked before editing and put back from the original lines afterwards; both steps lean on the
 * same key list and the same mask text.
 */
#include "genew/dialogs/ParametrosGenerales.h"

#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/helpers/Textos.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QRegularExpression>

namespace parametros {

namespace {


// Joins with CR/LF between the lines and none after the last; a caller that needs a closed last
// line adds its own.
QString Lineas(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out.join(CRLF);
}

// Turning CR/LF into a plain line feed first lets both kinds of line end split alike. The text
// after a final line break is an empty piece and is dropped, so "a", CR/LF, "b", CR/LF gives two
// lines. Blank lines in the middle stay.
QStringList Partir(const QString& texto)
{
    QString t = texto;
    t.replace(CRLF, QStringLiteral("\n"));
    QStringList l = t.split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// Without "=" the whole line is the name, while Valor gives an empty text for it.
QString Nombre(const QString& linea) { return linea.section(QLatin1Char('='), 0, 0); }
QString Valor(const QString& linea)
{
    // Cuts at the first "=" alone, so a password that contains "=" comes back whole.
    const int i = int(linea.indexOf(QLatin1Char('=')));
    return i < 0 ? QString() : linea.mid(i + 1);
}

bool EsSecreta(const QString& nombre)
{
    // Blanks and case are ignored, so a key retyped as " claveaccesosmtp " is still treated as a
    // secret.
    for (const QString& c : ClavesSecretas())
        if (c.compare(nombre.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

QString PlantillasExtPorDefecto()
{
    // Each line is a format, one blank and a comma separated list of words. The format itself must
    // hold no blank, because LeerPlantilla cuts at the first one.
    return Lineas({"PlantillaNumerica1=#,###.## Cantidad,Peso,Volumen,Stock,PuntoPedido,LoteMinimo,LoteOptimo,Masa,Plazo,"
                   "Tiempo,Horas,Dias,Bultos,Piezas,Disponible",
                   "PlantillaNumerica2=#,###.## Precio,Tarifa",
                   "PlantillaNumerica3=#,###.## Importe,Seguros,Fletes,Comision,Portes,Riesgo,Base,Valor,Coste,Costo,"
                   "Saldo,Beneficio,Presupuesto,Impuesto",
                   "PlantillaNumerica4=#,###.## Porcentaje,Dto,Descuento,Rgo,Recargo",
                   "PlantillaNumerica5=#,###.## Coeficiente,Factor,Redondeo,Cambio"});
}

QList<QPair<QString, QVariant>> ValoresPorDefecto(const QString& Opciones, const QString& PlantillaStd)
{
    // A search inside the text, case included: Opciones may carry other words too, and whatever
    // lacks this one gives the full list below.
    if (Opciones.contains(QLatin1String("PlantillasExt")))
        return {{QStringLiteral("PlantillaNumericaExt"), PlantillasExtPorDefecto()}};
    auto t = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
    // The type matters here: AsignarValoresPorDefecto writes an int with SetAsInteger and the rest
    // as text, so a code such as t("1") reaches its field as a string. The empty QVariant of
    // MargenIzquierdoImpresora clears the field.
    return {
        {QStringLiteral("IdRegistro"), 1},
        {QStringLiteral("MargenIzquierdoImpresora"), QVariant()},
        {QStringLiteral("TipoCombinacionTramas"), t("Standard")},
        {QStringLiteral("CaracterSeparadorASCII"), t("@")},
        {QStringLiteral("SolicitarDialogoImpresora"), t("SI")},
        {QStringLiteral("FmtVisualizacionPrevia"), t("Normal")},
        {QStringLiteral("DtosCascadaVenta"), t("SI")},
        {QStringLiteral("IncluirPortesEnDtosVenta"), t("NO")},
        {QStringLiteral("TipoIVAPortesVenta"), t("1")},
        {QStringLiteral("NumeroDtosLineaVenta"), t("1")},
        {QStringLiteral("IVARgoFinanciacionVenta"), t("NO")},
        {QStringLiteral("IncorporarDAmpliadaVenta"), t("SI")},
        {QStringLiteral("TipoPortesVenta"), t("Debidos")},
        {QStringLiteral("PortesPagadosDesdeVenta"), 0},
        {QStringLiteral("CantidadUdAltVenta"), t("NO")},
        {QStringLiteral("DtosCascadaCompra"), t("SI")},
        {QStringLiteral("TipoIVAPortesCompra"), t("1")},
        {QStringLiteral("NumeroDtosLineaCompra"), t("1")},
        {QStringLiteral("IVARgoFinanciacionCompra"), t("NO")},
        {QStringLiteral("IncorporarDAmpliadaCompra"), t("SI")},
        {QStringLiteral("CantidadUdAltCompra"), t("NO")},
        {QStringLiteral("UdAltVentaEnPedido"), t("NO")},
        {QStringLiteral("ControlImpresionGeneral"), t("Ninguno")},
        {QStringLiteral("TipoLetraListados"), t("Por Defecto")},
        {QStringLiteral("FCompresionListados"), t("1")},
        {QStringLiteral("FCompresionTLetraListados"), t("1")},
        {QStringLiteral("PlantillaNumericaStd"), PlantillaStd.isEmpty() ? t("#,###.##") : QVariant(PlantillaStd)},
        {QStringLiteral("Idiomas"),
         Lineas({"Castellano", "Frances", "Ingles", "Italiano", "Portugues", "Aleman", "Catalan", "Euskera", "Gallego"})},
        {QStringLiteral("IntrastatActivado"), t("NO")},
        {QStringLiteral("PerfilesCategoriasGA"),
         Lineas({"Articulo=Familia", "Cliente=Zona,Sector,Segmento", "Proveedor=Zona,Sector,Segmento",
                 "Cuenta=Zona,Sector,Segmento", "ParteF=ParteFabricacion", "Proceso=Planificacion"})},
        {QStringLiteral("TextoEMailEnvioDocs"),
         Lineas({"Adjunto le remitimos Nuestro Documento de $TipoDocumento$ N.$NumeroDocumento$", "", "$FirmaEmpresa$",
                 "", "$InformacionVerificacionFirma$", "", "$PublicidadQZL$"})},
        {QStringLiteral("ModoMargenBeneficio"), t("Simple")},
        {QStringLiteral("PlantillaNumericaExt"), PlantillasExtPorDefecto()},
    };
}

void AsignarValoresPorDefecto(TDataSet* Tabla, const QString& Opciones, const QString& PlantillaStd)
{
    for (const auto& [campo, valor] : ValoresPorDefecto(Opciones, PlantillaStd)) {
        TField* f = Tabla->FieldByName(campo);
        // Tested before the types, since an empty value would otherwise be written as an empty
        // text and not cleared.
        if (valor.isNull())
            f->Clear();
        else if (valor.typeId() == QMetaType::Int)
            f->SetAsInteger(valor.toInt());
        else
            f->SetAsString(valor.toString());
    }
}

QPair<QString, QString> LeerPlantilla(const QString& PlantillasExt, int n)
{
    // From the default texts, n = 2 gives "#,###.##" and "Precio,Tarifa". A line without a blank
    // is taken as a format with no words.
    const QString linea = GetValorTexto(QStringLiteral("PlantillaNumerica") + QString::number(n), PlantillasExt);
    const int blanco = int(linea.indexOf(QLatin1Char(' ')));
    if (blanco < 0)
        return {linea, QString()};
    return {linea.left(blanco), linea.mid(blanco + 1)};
}

QString ConfigurarPlantilla(const QString& PlantillasExt, int n, const QString& Plantilla, const QString& Campos)
{
    // The first blank divides format from words, so one left inside the format would push its tail
    // into the words when the line is read again.
    static const QRegularExpression blancos(QStringLiteral("\\s"));
    // SetValorTexto edits this copy in place; the caller's text stays as it was.
    QString texto = PlantillasExt;
    SetValorTexto(QStringLiteral("PlantillaNumerica") + QString::number(n),
                  QString(Plantilla).remove(blancos) + QLatin1Char(' ') + QString(Campos).remove(blancos), texto);
    return texto;
}

bool ResolucionPDFValida(const QVariant& Resolucion)
{
    bool ok = false;
    // A text that is no whole number passes as well, because toInt then leaves ok false. So "71"
    // is refused, while "72", "0" and "abc" are accepted.
    const int r = Resolucion.toString().trimmed().toInt(&ok);
    return !ok || r <= 0 || r >= 72;
}

QString PlantillaEnUso(const QString& PlantillaNumericaStd)
{
    // The same fallback that ValoresPorDefecto uses for PlantillaNumericaStd; the two have to
    // agree.
    return PlantillaNumericaStd.isEmpty() ? QStringLiteral("#,###.##") : PlantillaNumericaStd;
}

// An exact comparison: "simple" or an empty mode leaves the edits disabled.
bool MargenesActivos(const QString& ModoMargenBeneficio) { return ModoMargenBeneficio == QLatin1String("Simple"); }

QString PlantillaCfgCorreoElectronico()
{
    // The password keys must be spelt as in ClavesSecretas, or their values would be shown in
    // clear. The final CR/LF closes the last line, which Lineas leaves open.
    return Lineas({"ClienteSMTP=Por Defecto", "ServidorSMTP=", "CodigoUsuarioSMTP=", "ClaveAccesoSMTP=", "PuertoSSL=",
                   "NivelSeguridad=", "CuentaFromSMTP=", "CuentaSMTPCopiasDocumentos=",
                   "SolicitarConfirmacionEntrega=NO", "SolicitarConfirmacionLectura=NO", "ClienteSMTP(Masivo)=Indy",
                   "ServidorSMTP(Masivo)=", "CodigoUsuarioSMTP(Masivo)=", "ClaveAccesoSMTP(Masivo)=",
                   "PuertoSSL(Masivo)=", "NivelSeguridad(Masivo)=", "CuentaFromSMTP(Masivo)=",
                   "CuentaSMTPCopiasDocumentos(Masivo)="}) +
           CRLF;
}

QString OpcionesCfgCorreoElectronico()
{
    // One list for both keys, so that normal and "(Masivo)" sending offer the same levels.
    const char* niveles = "Auto,SSLv2.0,SSLv2.3,SSLv3.0,TLSv1.0,TLSv1.1,TLSv1.2,Ninguno";
    return QStringLiteral("ClienteSMTP=Por Defecto,Indy,Outlook") + CRLF +
           QStringLiteral("ClienteSMTP(Masivo)=Por Defecto,Indy,Outlook") + CRLF +
           QStringLiteral("SolicitarConfirmacionEntrega=NO,SI") + CRLF +
           QStringLiteral("SolicitarConfirmacionLectura=NO,SI") + CRLF + QStringLiteral("NivelSeguridad=") +
           QLatin1String(niveles) + CRLF + QStringLiteral("NivelSeguridad(Masivo)=") + QLatin1String(niveles) + CRLF;
}

// The default model is also one of the choices in OpcionesCfgIAG; change the two together.
QString PlantillaCfgIAG() { return QStringLiteral("ChatGPTAPIKey=") + CRLF + QStringLiteral("LangModel=gpt-6-luna") + CRLF; }

QString OpcionesCfgIAG()
{
    return QStringLiteral("LangModel=gpt-5.6-luna,gpt-5.6-terra,gpt-5.6-sol,gpt-6-luna,gpt-6-sol,gpt-6-astra") + CRLF;
}

QStringList ClavesSecretas()
{
    // OcultarSecretos and RestaurarSecretos both ask this list, so a new secret key added here is
    // masked and restored alike.
    return {QStringLiteral("ClaveAccesoSMTP"), QStringLiteral("ClaveAccesoSMTP(Masivo)"), QStringLiteral("ChatGPTAPIKey")};
}

// Has the same length whatever the secret's. RestaurarSecretos knows an untouched value by
// comparing with this exact text.
QString Mascara() { return QStringLiteral("••••••••"); }

QString OcultarSecretos(const QString& Lineas)
{
    QStringList out;
    // "ClaveAccesoSMTP=abc" keeps its key and shows the mask, while "ClaveAccesoSMTP=" is left
    // alone, so the user can see that no password is set.
    for (const QString& l : Partir(Lineas))
        out << (EsSecreta(Nombre(l)) && !Valor(l).isEmpty() ? Nombre(l) + QLatin1Char('=') + Mascara() : l);
    // The result ends in CR/LF even if the input did not; an empty input stays empty instead of
    // turning into a blank line.
    return out.isEmpty() ? QString() : out.join(CRLF) + CRLF;
}

QString RestaurarSecretos(const QString& Editadas, const QString& Originales)
{
    QStringList out;
    for (const QString& l : Partir(Editadas)) {
        // Just a value that is still the whole mask is looked up again. A retyped or emptied
        // secret is taken as edited, and a line the user deleted stays deleted, because the loop
        // walks the edited lines.
        if (EsSecreta(Nombre(l)) && Valor(l) == Mascara())
            out << Nombre(l) + QLatin1Char('=') + GetValorTexto(Nombre(l), Originales);
        else
            out << l;
    }
    return out.isEmpty() ? QString() : out.join(CRLF) + CRLF;
}

bool InstalarMonedaBase()
{
    // One row is enough to stop here, before a transaction is opened.
    if (bd::Existe(QStringLiteral("SELECT TOP 1 Codigo FROM MONEDA")))
        return false;
    // Opened before the first write and committed after the last, so an exception in between
    // leaves without reaching Commit.
    TTransaccion t;
    bd::Ejecutar(QStringLiteral("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) "
                                "VALUES (1, 'EUR', 'Euro', 2, 1)"));
    // Each column has its own UPDATE and its own condition: a row with a base currency but a euro
    // code of 0 gets just the euro filled in. The names come from this fixed list, as a column
    // name cannot be a bound value.
    for (const char* campo : {"CodigoMonedaBase", "CodigoMonedaEuro"})
        bd::Ejecutar(QStringLiteral("UPDATE PARAGENE SET ") + QLatin1String(campo) + QStringLiteral(" = 1 WHERE ") +
                     QLatin1String(campo) + QStringLiteral(" IS NULL OR ") + QLatin1String(campo) +
                     QStringLiteral(" = 0"));
    t.Commit();
    return true;
}

int MonedaUnica()
{
    // Two rows are enough to tell one currency from several, however long the table is.
    const db::Result r = bd::Filas(QStringLiteral("SELECT TOP 2 Codigo FROM MONEDA"));
    return r.rows.size() == 1 ? bd::EnteroDe(r.value(0, u"Codigo")) : 0;
}

}  // namespace parametros
