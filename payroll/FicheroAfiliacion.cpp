/*
 * Builds an affiliation file made of 70-character records and encodes it for disk.
 * GenerarFicheroAFI writes the header and company records, walks the rows of PERSONAL in the
 * requested range, hands each one to the action named by Opciones.Accion, and closes with a
 * trailer. An action tests dates against the period, puts a contract in the member contrato and
 * calls the record builders, which read that contract and the current row from members, so both
 * must be set first. Agregar is the single way into ListaFichero and checks each record. Codificar
 * and Guardar then work on whatever list of lines they are given.
 */
#include "payroll/FicheroAfiliacion.h"

#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Numbers.h"
#include "platform/data/Fields.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace {

// Stands for "no date" in the eight-character date fields. AgregarRegistroFCT also compares
// against it to decide whether a vacation record is due, so Fecha8 and FechaVacaciones must return
// this same text when there is no date.
const QString kCeros8 = QStringLiteral("00000000");

// The rows of a statement on the company database; a failed statement
// raises, since an official file must not go out with values read as "no
// row" (except for the two look-ups whose failure counts as no row, below).
db::Result Leer(const QString& sentencia) { return bd::Filas(sentencia); }

QString TextoCampo(const db::Result& r, int fila, QStringView nombre) { return bd::TextoDe(r.value(fila, nombre)); }

TDateTime FechaCampo(const db::Result& r, int fila, QStringView nombre) { return bd::FechaDe(r.value(fila, nombre)); }

// The value is read as a floating number and rounded to the nearest integer, so 2.9999 gives 3
// where a plain cast would give 2.
int EnteroCampo(const db::Result& r, int fila, QStringView nombre) { return qRound(bd::NumeroDe(r.value(fila, nombre))); }

// The first value of a look-up whose failure counts as no row (the failure
// goes to the log): 0 then, as for no row.
double NumeroTolerado(const QString& sentencia)
{
    const auto r = bd::IntentarFilas(sentencia);
    return r && !r->rows.isEmpty() ? bd::NumeroDe(r->rows[0].value(0)) : 0;
}

// An item of a payslip's settlement text as a number in the program's
// number format. The text is typed by hand, with a point or a comma: either
// reads as the decimal mark. One that is no number stops the file.
double NumeroFiniquito(const QString& Item, const QString& Texto)
{
    const TFormatSettings& formato = FormatSettings();
    // Works on a copy, so the error below quotes the item as it was typed. With a comma as decimal
    // separator, both "1.0" and "1,0" become "1,0".
    QString t = Item;
    t.replace(QLatin1Char('.'), formato.DecimalSeparator).replace(QLatin1Char(','), formato.DecimalSeparator);
    double v = 0;
    if (!TryStrToFloat(t, v, formato))
        throw EConvertError(QStringLiteral("'") + Item + QStringLiteral("' no es un número válido (NominaFiniquitada \"") +
                            Texto + QStringLiteral("\")."));
    return v;
}

}  // namespace

TFicheroAfiliacion::TFicheroAfiliacion(QObject* parent) : QObject(parent) {}
TFicheroAfiliacion::~TFicheroAfiliacion() = default;

// ------------------------------------------------------------ field widths

QString TFicheroAfiliacion::Texto(const QString& Valor, int N) { return Valor.leftJustified(N, QLatin1Char(' '), true); }

// Pads on the left but cuts on the right: at width 5, "123" gives two blanks and "123", while
// "1234567" gives "12345".
QString TFicheroAfiliacion::Derecha(const QString& Valor, int N)
{
    return Valor.rightJustified(N, QLatin1Char(' ')).left(N);
}

// Pads with zeros but does not cut: 7 at width 3 gives "007", and 12345 at width 3 stays five
// characters long. An overlong number is therefore caught by the width checks in Agregar instead
// of losing digits here.
QString TFicheroAfiliacion::Numero(qint64 Valor, int N)
{
    // The minus sign takes one of the N places and the zeros go after it, so -7 at width 3 gives
    // "-07".
    if (Valor < 0)
        return QLatin1Char('-') + QString::number(-Valor).rightJustified(N - 1, QLatin1Char('0'));
    return QString::number(Valor).rightJustified(N, QLatin1Char('0'));
}

QString TFicheroAfiliacion::Fecha8(TDateTime Fecha)
{
    // A zero date must be caught before the date helpers, which would otherwise turn the zero day
    // number into a real calendar date.
    if (Fecha.value() == 0)
        return kCeros8;
    return AnoDeFechaTexto(Fecha) + MesDeFechaTexto(Fecha) + DiaDeFechaTexto(Fecha);
}

// Gives the percentage in tenths, as three digits without a decimal mark: "62,5" gives 62 * 10 + 5
// = "625", "50" gives "500" and "7,25" gives "072". Decimals after the first are dropped, not
// rounded.
QString TFicheroAfiliacion::PorcentajeTresCifras(const QString& Porcentaje)
{
    const QString entero = ExtraerToken(0, Porcentaje, QStringLiteral(","));
    // When there is no comma the position lies past the end and mid returns an empty text, which
    // counts as a decimal of 0.
    const QString resto = Porcentaje.mid(entero.size() + 1);
    const int e = TextoAEntero(entero);
    const QChar decimal = resto.isEmpty() ? QLatin1Char('0') : resto.at(0);
    // 99 is the upper limit because 100 would need four digits in tenths. QChar::isDigit also
    // accepts digits of other scripts, whose codes lie above '9', so the second test keeps the
    // subtraction below within 0 to 9.
    if (e < 0 || e > 99 || !decimal.isDigit() || decimal.unicode() > '9')
        throw EFicheroAfiliacion(QStringLiteral("El porcentaje de actividad ") + Porcentaje +
                                 QStringLiteral(" no es un valor de 0 a 99,9."));
    return Numero(e * 10 + (decimal.unicode() - '0'), 3);
}

// -------------------------------------------------------------- the records

void TFicheroAfiliacion::Agregar(const char* registro, const QList<Campo>& campos)
{
    // filaPersonal is -1 while the company records and the trailer are written, and a row index
    // while a worker is being processed; the error messages use it to say whose data is at fault.
    const QString quien = filaPersonal >= 0
                              ? QStringLiteral(" del operario ") + QString::number(codigoOperario)
                              : QStringLiteral(" de la empresa");
    QString linea;
    for (const Campo& c : campos) {
        // Width 0 turns this check off for a field. AgregarRegistroODL uses that for its amount,
        // which is then held only by the total length below.
        if (c.ancho > 0 && c.valor.size() != c.ancho)
            throw EFicheroAfiliacion(QStringLiteral("Registro ") + QLatin1String(registro) + quien +
                                     QStringLiteral(": el campo ") + QLatin1String(c.nombre) + QStringLiteral(" (\"") +
                                     c.valor + QStringLiteral("\") no tiene ") + QString::number(c.ancho) +
                                     QStringLiteral(" caracteres."));
        // The file is written in Windows code page 1252. Testing each field here lets the message
        // name the field, which Codificar could no longer do from a whole line.
        if (!Cp1252::canEncode(c.valor))
            throw EFicheroAfiliacion(QStringLiteral("Registro ") + QLatin1String(registro) + quien +
                                     QStringLiteral(": el campo ") + QLatin1String(c.nombre) + QStringLiteral(" (\"") +
                                     c.valor + QStringLiteral("\") tiene caracteres que el fichero no admite."));
        linea += c.valor;
    }
    // Catches a field table whose widths do not add up to 70, as well as a field exempt from its
    // own check.
    if (linea.size() != 70)
        throw EFicheroAfiliacion(QStringLiteral("Registro ") + QLatin1String(registro) + quien +
                                 QStringLiteral(": tiene ") + QString::number(linea.size()) +
                                 QStringLiteral(" caracteres en lugar de 70."));
    // Reached only when all checks have passed, so a rejected record is neither listed nor
    // counted. Records added before the exception stay in ListaFichero, which makes the list
    // incomplete after an error.
    ListaFichero << linea;
    ++contador;
}

QString TFicheroAfiliacion::CampoPersonal(const char* nombre) const
{
    return TextoCampo(personal, filaPersonal, QString::fromLatin1(nombre));
}

TDateTime TFicheroAfiliacion::FechaPersonal(const char* nombre) const
{
    return FechaCampo(personal, filaPersonal, QString::fromLatin1(nombre));
}

// Many optional codes are not columns of their own but named entries in the text of the worker's
// Instrucciones column. Callers take an empty result as "not given" and put their own default in
// its place.
QString TFicheroAfiliacion::Instruccion(const char* nombre) const
{
    return GetValorTexto(QLatin1String(nombre), CampoPersonal("Instrucciones"));
}

// Both ends of the period count as inside. The explicit zero test keeps a missing date out even
// when DesdeFecha is itself zero.
bool TFicheroAfiliacion::EnPeriodo(TDateTime d) const
{
    return d.value() != 0 && d.value() >= Opciones.DesdeFecha.value() && d.value() <= Opciones.HastaFecha.value();
}

void TFicheroAfiliacion::AgregarRegistroTRA()
{
    const QString pais = CampoPersonal("CodigoPais");
    Agregar("TRA", {{"Registro", QStringLiteral("TRA"), 3},
                    {"NumeroAfiliacion", Texto(CampoPersonal("NumeroAfiliacion"), 12), 12},
                    {"TipoIdentificador", Texto(CampoPersonal("TipoIdentificador"), 1), 1},
                    {"CodigoPais", Texto(pais, 3), 3},
                    {"Alfaclave", Texto(CampoPersonal("Alfaclave"), 14), 14},
                    {"Blancos", Espacios(28), 28},
                    {"CodigoPais", Texto(pais, 3), 3},
                    {"Blancos", Espacios(6), 6}});
}

// The full name is expected as surnames, comma, given name: "PEREZ GIL,ANA" is split at the comma,
// and "PEREZ GIL" is split again at the blank, giving PEREZ, GIL and ANA. Each part is then padded
// or cut to its field width.
void TFicheroAfiliacion::AgregarRegistroAYN()
{
    const QString nombre = CampoPersonal("Nombre");
    const QString apellidos = ExtraerToken(0, nombre, QStringLiteral(","));
    primerApellido = ExtraerToken(0, apellidos, QStringLiteral(" "));
    segundoApellido = ExtraerToken(1, apellidos, QStringLiteral(" "));
    nombrePila = ExtraerToken(1, nombre, QStringLiteral(","));
    Agregar("AYN", {{"Registro", QStringLiteral("AYN"), 3},
                    {"Nombre", Texto(primerApellido, 20), 20},
                    {"Nombre", Texto(segundoApellido, 20), 20},
                    {"Nombre", Texto(nombrePila, 15), 15},
                    {"Blancos", Espacios(12), 12}});
}

void TFicheroAfiliacion::AgregarRegistroDOM()
{
    Agregar("DOM", {{"Registro", QStringLiteral("DOM"), 3},
                    {"Blancos", Espacios(3), 3},
                    {"Domicilio", Texto(CampoPersonal("Domicilio"), 36), 36},
                    {"Ceros", QStringLiteral("00000"), 5},
                    {"Blancos", Espacios(11), 11},
                    {"Ceros", QStringLiteral("0000000000"), 10},
                    {"Blancos", Espacios(2), 2}});
}

void TFicheroAfiliacion::AgregarRegistroLDD()
{
    const QString cp = CampoPersonal("CodigoPostal");
    // The second CodigoPostal field repeats the first two characters, "28" for "28013". It is not
    // padded, so a code with fewer than two characters makes Agregar raise.
    Agregar("LDD", {{"Registro", QStringLiteral("LDD"), 3},
                    {"CodigoPostal", Texto(cp, 5), 5},
                    {"Localidad", Texto(CampoPersonal("Localidad"), 40), 40},
                    {"CodigoPostal", cp.left(2), 2},
                    {"Ceros", QStringLiteral("000000000000"), 12},
                    {"Blancos", Espacios(8), 8}});
}

// Changes Opciones as well as writing the record: blank codes are first replaced by "00", and the
// adjusted values are what later records and later workers see. It also sets garantiaJuvenil for
// AgregarRegistroDAM, so it has to run before that one and after contrato has been chosen.
void TFicheroAfiliacion::AgregarRegistroFAB(const QString& FechaMovimiento)
{
    OpcionesAfiliacion& o = Opciones;
    const QString accion = o.Accion;
    // The adjusted codes stay for the rest of the run.
    if (accion == QLatin1String("MC ") && (o.TipoInactividad == QLatin1String("2 ") || o.TipoInactividad == QLatin1String("3 ")))
        o.Situacion = QStringLiteral("00");
    if (o.Situacion == QLatin1String("  "))
        o.Situacion = QStringLiteral("00");
    // For MIN a blank type is meaningful and goes out as two blanks; the other actions send "00"
    // in its place.
    if (accion != QLatin1String("MIN") && o.TipoInactividad == QLatin1String(" "))
        o.TipoInactividad = QStringLiteral("00");

    QString nacimiento = kCeros8;
    if (accion == QLatin1String("MA ") || (accion == QLatin1String("MC ") && FechaPersonal("FechaHuelga").value() == 0))
        nacimiento = Fecha8(FechaPersonal("FechaNacimiento"));

    // Three sources in rising priority: the worker's instruction, then "0" taken as blank, then
    // "P" whenever the contract has a nonzero TarifaPlana. The order matters, since the flat rate
    // must win over the instruction: "0" with a TarifaPlana of 100 ends as "P".
    QString desempleo;
    const QString condicion = Instruccion("CondicionDesempleado");
    if (!condicion.isEmpty())
        desempleo = condicion;
    if (desempleo == QLatin1String("0"))
        desempleo.clear();
    if (TextoANumero(contrato.TarifaPlana) != 0)
        desempleo = QStringLiteral("P");

    // The percentage is sent only for a partial ERE or strike with a percentage given, and not for
    // MB; in the other cases the field stays "000", and the option text is not parsed or
    // validated.
    QString porcentaje = QStringLiteral("000");
    if ((o.comunicacion == OpcionesAfiliacion::Comunicacion::ERE || o.comunicacion == OpcionesAfiliacion::Comunicacion::Huelga) &&
        o.Parcial && !o.PorcentajeActividad.isEmpty() && accion != QLatin1String("MB "))
        porcentaje = PorcentajeTresCifras(o.PorcentajeActividad);

    // One matching bonus row for this worker and this contract number is enough for "11". A failed
    // look-up counts as none and gives "00" without stopping the file.
    garantiaJuvenil = NumeroTolerado(QStringLiteral("SELECT COUNT(*) FROM HBONIFIC WHERE CodigoOperario = ") +
                                     QString::number(codigoOperario) + QStringLiteral(" AND NumeroContrato = ") +
                                     QString::number(contrato.NumeroContrato) + QStringLiteral(" AND Tipo = ") +
                                     ValorASQL(QStringLiteral("32-Garantía juvenil"))) > 0
                          ? QStringLiteral("11")
                          : QStringLiteral("00");

    auto oDefecto = [this](const char* nombre, const QString& defecto) {
        const QString v = Instruccion(nombre);
        return v.isEmpty() ? defecto : v;
    };
    // Unlike its neighbours this value goes into the record without Texto, so an instruction that
    // is not exactly two characters long stops the file instead of being padded or cut.
    const QString grado = oDefecto("GradoMinusvalia", QStringLiteral("00"));
    const QString reincorporada = Instruccion("MujerReincorporada");
    const QString exclusion = Instruccion("ExclusionSocial");
    // The order of this list is the layout of the record, so an entry cannot be moved without
    // shifting the fields behind it. TipoInactividad appears twice: first as one character, "S"
    // only for MB with type "Z ", and later as the two-character code itself. For ExclusionSocial,
    // values other than "1" and "2" go out as a blank.
    Agregar("FAB",
            {{"Registro", QStringLiteral("FAB"), 3},
             {"Accion", Texto(accion, 3), 3},
             {"Situacion", Texto(o.Situacion, 2), 2},
             {"FechaMovimiento", Texto(FechaMovimiento, 8), 8},
             {"GrupoCotizacion", Numero(TextoAEntero(CampoPersonal("GrupoCotizacion")), 2), 2},
             {"Blancos", QStringLiteral(" "), 1},
             {"GradoMinusvalia", grado, 2},
             {"CodigoContrato", Numero(contrato.CodigoContrato, 3), 3},
             {"CondicionDesempleado", Texto(desempleo, 1), 1},
             {"MujerSubrepresentada", Texto(oDefecto("MujerSubrepresentada", QStringLiteral("N")), 1), 1},
             {"CoeficienteTiempoParcial", Texto(oDefecto("CoeficienteTiempoParcial", QStringLiteral("000")), 3), 3},
             {"ClaveColectivo",
              Texto(contrato.ClaveColectivo.isEmpty() ? QStringLiteral("000") : contrato.ClaveColectivo, 3), 3},
             {"IndicadorImpresion", Texto(o.IndicadorImpresion.left(1), 1), 1},
             {"Ceros", QStringLiteral("0000000"), 7},
             {"FechaNacimiento", nacimiento, 8},
             {"Sexo", CampoPersonal("Sexo").toUpper() == QLatin1String("MUJER") ? QStringLiteral("2") : QStringLiteral("1"), 1},
             {"TipoInactividad",
              accion == QLatin1String("MB ") && o.TipoInactividad == QLatin1String("Z ") ? QStringLiteral("S") : QStringLiteral(" "),
              1},
             {"ExclusionDeDesempleo", Texto(oDefecto("ExclusionDeDesempleo", QStringLiteral("0")), 1), 1},
             {"PorcentajeActividad", porcentaje, 3},
             {"MujerReincorporada", Texto(reincorporada == QLatin1String("0") ? QString() : reincorporada, 1), 1},
             {"IncapacitadoReadmitido", Texto(Instruccion("IncapacitadoReadmitido"), 1), 1},
             {"PrimerTrabajadorDeAutonomo", Texto(Instruccion("PrimerTrabajadorDeAutonomo"), 1), 1},
             {"Blancos", Espacios(2), 2},
             {"RelacionLaboralCaracterEspecial", Texto(oDefecto("RelacionLaboralCaracterEspecial", QStringLiteral("0000")), 4), 4},
             {"TipoInactividad", Texto(o.TipoInactividad, 2), 2},
             {"Blancos", Espacios(2), 2},
             {"ExclusionSocial",
              exclusion == QLatin1String("1") || exclusion == QLatin1String("2") ? exclusion : QStringLiteral(" "), 1},
             {"Blancos", Espacios(2), 2}});
}

void TFicheroAfiliacion::AgregarRegistroDAM()
{
    auto oDefecto = [this](const char* nombre, const QString& defecto) {
        const QString v = Instruccion(nombre);
        return v.isEmpty() ? defecto : v;
    };
    // The occupation code is left blank for contracts that began before 2007. A contract without a
    // start date does not count as older, so its code is sent.
    const bool antes2007 = contrato.Inicio.value() != 0 && AnoDeFecha(contrato.Inicio) < 2007;
    Agregar("DAM",
            {{"Registro", QStringLiteral("DAM00000000"), 11},
             {"Blancos", QStringLiteral(" "), 1},
             {"NumSSTrabajadorSustituido", Texto(oDefecto("NumSSTrabajadorSustituido", QStringLiteral("000000000000")), 12), 12},
             {"Ceros", QStringLiteral("0000000"), 7},
             {"Relevo", Texto(oDefecto("Relevo", QStringLiteral("N")), 1), 1},
             {"Ceros", QStringLiteral("0000000"), 7},
             {"CambioPuestoTrabajo", Texto(oDefecto("CambioPuestoTrabajo", QStringLiteral("00")), 2), 2},
             {"IndicativoPerdidaBeneficios", Texto(oDefecto("IndicativoPerdidaBeneficios", QStringLiteral("00")), 2), 2},
             {"Blancos", QStringLiteral(" "), 1},
             {"Ceros", QStringLiteral("00000000000000"), 14},
             {"GarantiaJuvenil", Texto(garantiaJuvenil, 2), 2},
             {"CodigoOcupacion", Texto(antes2007 ? QString() : CampoPersonal("CodigoOcupacion"), 2), 2},
             {"Ceros", QStringLiteral("00000000"), 8}});
}

// An amount of 0 means the record carries no amount: the amount field is all zeros and the
// managing entity is blank. With an amount, Opciones.EntidadGestora must have exactly five
// characters or Agregar raises.
void TFicheroAfiliacion::AgregarRegistroODL(double Importe)
{
    // The sign is dropped and the amount is rounded to whole cents, so -123.45 gives 12345 and the
    // field "012345". Rounding matters because the product can fall just below the whole number.
    const qint64 centimos = std::llround(std::fabs(Importe) * 100);
    // Six digits hold up to 9999.99. An amount of 10000.00 is 1000000 cents, seven digits, which
    // makes the record 71 characters long and stops the file at the total length check.
    // OcupacionCNO is cut to four characters but not padded, so a shorter or absent instruction
    // also raises.
    Agregar("ODL", {{"Registro", QStringLiteral("ODL"), 3},
                    {"CodigoConvenioColectivo", Derecha(convenio, 14), 14},
                    {"Blancos", Espacios(6), 6},
                    {"OcupacionCNO", Instruccion("OcupacionCNO").left(4), 4},
                    {"Ceros", QStringLiteral("000000"), 6},
                    {"Importe", Numero(centimos, 6), 0},
                    {"EntidadGestora", Importe != 0 ? Opciones.EntidadGestora : Espacios(5), 5},
                    {"Ceros", QStringLiteral("000"), 3},
                    {"Blancos", Espacios(3), 3},
                    {"Ceros", kCeros8, 8},
                    {"Blancos", Espacios(12), 12}});
}

// Can write no record, one or two: a vacation record when V is a real date, and a second one when
// the additional situation is 406 or 439. The two conditions are independent, so an MB action may
// produce both.
void TFicheroAfiliacion::AgregarRegistroFCT(const QString& V, const QString& S, const QString& E)
{
    if (V != kCeros8)
        Agregar("FCT", {{"Registro", QStringLiteral("FCT000000"), 9},
                        {"FechaVacaciones", V, 8},
                        {"Ceros", kCeros8.repeated(6), 48},
                        {"SituacionAdicional", QStringLiteral("001"), 3},
                        {"Blancos", Espacios(2), 2}});
    const QString adicional = Opciones.SituacionAdicional;
    if (adicional != QLatin1String("406") && adicional != QLatin1String("439"))
        return;
    // The same two dates go to different places depending on the action. The start is at positions
    // 18 to 25 in both layouts; the end follows at 26 to 33 for ASA, but at 42 to 49 for the
    // others, with sixteen zeros between.
    if (Opciones.Accion == QLatin1String("ASA"))
        Agregar("FCT", {{"Registro", QStringLiteral("FCT"), 3},
                        {"SituacionAdicional", adicional, 3},
                        {"Ceros", QStringLiteral("000") + kCeros8, 11},
                        {"FechaInicio", S, 8},
                        {"FechaFin", E, 8},
                        {"Ceros", kCeros8.repeated(4) + QStringLiteral("000"), 35},
                        {"Blancos", Espacios(2), 2}});
    else
        Agregar("FCT", {{"Registro", QStringLiteral("FCT"), 3},
                        {"SituacionAdicional", adicional, 3},
                        {"Ceros", QStringLiteral("000") + kCeros8, 11},
                        {"FechaInicio", S, 8},
                        {"Ceros", kCeros8.repeated(2), 16},
                        {"FechaFin", E, 8},
                        {"Ceros", kCeros8.repeated(2) + QStringLiteral("000"), 19},
                        {"Blancos", Espacios(2), 2}});
}

// ---------------------------------------------------------- employee data

void TFicheroAfiliacion::LeerContratos()
{
    // The list is a member and must be emptied, or the previous worker's contracts would remain.
    // The ordering by NumeroContrato is also needed, because ElegirUltimoContrato takes the last
    // entry.
    contratos.clear();
    const db::Result q =
        Leer(QStringLiteral("SELECT NumeroContrato, CodigoContrato, FechaInicioContrato, FechaFinalContrato, "
                            "ClaveColectivo, TarifaPlana FROM HCONTRAT WHERE CodigoOperario = ") +
             QString::number(codigoOperario) + QStringLiteral(" ORDER BY CodigoOperario, NumeroContrato"));
    for (int i = 0; i < q.rows.size(); ++i) {
        Contrato c;
        c.NumeroContrato = EnteroCampo(q, i, u"NumeroContrato");
        c.CodigoContrato = EnteroCampo(q, i, u"CodigoContrato");
        c.Inicio = FechaCampo(q, i, u"FechaInicioContrato");
        c.Final = FechaCampo(q, i, u"FechaFinalContrato");
        c.ClaveColectivo = TextoCampo(q, i, u"ClaveColectivo");
        c.TarifaPlana = TextoCampo(q, i, u"TarifaPlana");
        contratos << c;
    }
}

// The last contract is the one with the highest number, not necessarily the one with the latest
// dates. A worker without contracts gets a default Contrato, so callers that must not write a
// block in that case have to test the list themselves, as AgregarAccionMC does.
void TFicheroAfiliacion::ElegirUltimoContrato() { contrato = contratos.isEmpty() ? Contrato() : contratos.last(); }

// Loads the bonuses of all the worker's contracts, not only those of the chosen one.
void TFicheroAfiliacion::LeerBonificaciones()
{
    bonificaciones.clear();
    const db::Result q = Leer(QStringLiteral("SELECT FechaInicio, FechaFin FROM HBONIFIC WHERE CodigoOperario = ") +
                              QString::number(codigoOperario) +
                              QStringLiteral(" ORDER BY CodigoOperario, NumeroContrato, Linea"));
    for (int i = 0; i < q.rows.size(); ++i)
        bonificaciones << Bonificacion{FechaCampo(q, i, u"FechaInicio"), FechaCampo(q, i, u"FechaFin")};
}

// The contract's end plus the days of its settlement payslips.
QString TFicheroAfiliacion::FechaVacaciones()
{
    // Payslips are read for the whole worker, and the loop picks those that belong to contrato,
    // which the caller must have set to the contract that is ending.
    const db::Result q =
        Leer(QStringLiteral("SELECT TipoNomina, FechaInicioContrato, NominaFiniquitada, DiasDeAlta FROM NOMINA "
                            "WHERE CodigoOperario = ") +
             QString::number(codigoOperario) + QStringLiteral(" ORDER BY CodigoOperario, Ano, Mes, TipoNomina"));
    const QString anoFinal = AnoDeFechaTexto(contrato.Final);
    int dias = 0;
    for (int i = 0; i < q.rows.size(); ++i) {
        if (!TextoCampo(q, i, u"TipoNomina").startsWith(QLatin1String("Finiquito")))
            continue;
        // The usual match: the settlement payslip carries the same contract start date. If it does
        // not, the settlement text may still tie it to this contract.
        bool acepta = FechaCampo(q, i, u"FechaInicioContrato").value() == contrato.Inicio.value();
        if (!acepta) {
            const QString finiquitada = TextoCampo(q, i, u"NominaFiniquitada");
            const QString primero = ExtraerToken(0, finiquitada, QStringLiteral(";"));
            // The first item is compared as text with the year in which the contract ended, which
            // works as a number comparison for four-digit years. For a contract ending in 2024,
            // "2025;1" is accepted, while "2024;1", "2025;2" and "2025;1;3" are not.
            if (QString::compare(primero, anoFinal, Qt::CaseSensitive) > 0) {
                const QString segundo = ExtraerToken(1, finiquitada, QStringLiteral(";"));
                // The second item is parsed only when the first one has passed, so a mistyped
                // number raises only for payslips that get this far.
                acepta = NumeroFiniquito(segundo, finiquitada) == 1 &&
                         ExtraerToken(2, finiquitada, QStringLiteral(";")).isEmpty();
            }
        }
        if (acepta)
            dias += EnteroCampo(q, i, u"DiasDeAlta");
    }
    // Dates count in days, so the total is simply added: a contract ending on 10 March 2024 with
    // settlements of 3 and 2 days gives 15 March 2024. With no days the result is the zero date,
    // and AgregarRegistroFCT then leaves out the vacation record.
    return dias == 0 ? kCeros8 : Fecha8(TDateTime(contrato.Final.value() + dias));
}

// ------------------------------------------------------------- the actions

void TFicheroAfiliacion::BloqueOperario(const QString& FechaMovimiento)
{
    // The order of these calls is the order of the records in the file, and AgregarRegistroFAB
    // must come before AgregarRegistroDAM because of the youth guarantee code it leaves behind.
    AgregarRegistroTRA();
    AgregarRegistroAYN();
    AgregarRegistroDOM();
    AgregarRegistroLDD();
    AgregarRegistroFAB(FechaMovimiento);
    // The last record of the block is left out for quota reductions, and for MIN when no second
    // inactivity type is given.
    const bool sinDAM = Opciones.comunicacion == OpcionesAfiliacion::Comunicacion::ReduccionCuotas ||
                        (Opciones.Accion == QLatin1String("MIN") && Opciones.TipoInactividad2.isEmpty());
    if (!sinDAM)
        AgregarRegistroDAM();
}

// Writes one full block for each contract that starts in the period, so a worker with two such
// contracts appears twice.
void TFicheroAfiliacion::AgregarAccionMA()
{
    LeerContratos();
    for (const Contrato& c : std::as_const(contratos))
        if (EnPeriodo(c.Inicio)) {
            // The builders read the member and not the loop variable, so it must be set before the
            // block is written.
            contrato = c;
            BloqueOperario(Fecha8(c.Inicio));
            AgregarRegistroODL(0);
        }
}

// The counterpart of AgregarAccionMA for contracts that end in the period. FechaVacaciones runs
// after contrato is set, since it needs that contract's start and end.
void TFicheroAfiliacion::AgregarAccionMB()
{
    LeerContratos();
    for (const Contrato& c : std::as_const(contratos))
        if (EnPeriodo(c.Final)) {
            contrato = c;
            BloqueOperario(Fecha8(c.Final));
            AgregarRegistroFCT(FechaVacaciones(), kCeros8, kCeros8);
        }
}

void TFicheroAfiliacion::AgregarAccionMC()
{
    // The date is tested before any query, so workers outside the period cost no read of HCONTRAT.
    if (!EnPeriodo(FechaPersonal("FechaHuelga")))
        return;
    LeerContratos();
    if (contratos.isEmpty())
        return;
    ElegirUltimoContrato();
    BloqueOperario(Fecha8(FechaPersonal("FechaHuelga")));
}

// Same selection and same records as MC. The difference comes from Opciones.Accion, which
// AgregarRegistroFAB writes into the record and which keeps the adjustments specific to MC from
// applying.
void TFicheroAfiliacion::AgregarAccionME() { AgregarAccionMC(); }

// Writes a block for each bonus whose start, or end if PorFechaFin is set, falls in the period.
// The block uses the worker's last contract whichever contract the bonus belongs to, and has a
// zero movement date, since the dates travel in the FCT record.
void TFicheroAfiliacion::BloqueBonificaciones(bool PorFechaFin)
{
    LeerContratos();
    ElegirUltimoContrato();
    LeerBonificaciones();
    for (const Bonificacion& b : std::as_const(bonificaciones))
        if (EnPeriodo(PorFechaFin ? b.Fin : b.Inicio)) {
            BloqueOperario(kCeros8);
            AgregarRegistroFCT(kCeros8, Fecha8(b.Inicio), Fecha8(b.Fin));
        }
}

void TFicheroAfiliacion::AgregarAccionASA()
{
    // Situation 439 depends on a payslip amount and not on the bonus rows; other situations follow
    // the bonus start dates.
    if (Opciones.SituacionAdicional != QLatin1String("439")) {
        BloqueBonificaciones(false);
        return;
    }
    // The concept goes into the statement as a number only.
    const QString concepto = Opciones.NumeroConcepto.trimmed();
    // toInt rejects empty text, decimals and stray characters, so nothing but a plain integer
    // reaches the statement.
    bool ok = false;
    const int numero = concepto.toInt(&ok);
    if (!ok)
        throw EFicheroAfiliacion(QStringLiteral("El número de concepto \"") + Opciones.NumeroConcepto +
                                 QStringLiteral("\" no es un número entero."));
    const TDateTime d = Opciones.DesdeFecha;
    // Adds up one concept over the payslips of a single month, that of DesdeFecha; HastaFecha has
    // no part in the sum. Only payslips with BasePSV below BaseTarifa count, and settlement
    // payslips are excluded.
    const double importe = NumeroTolerado(
        QStringLiteral("SELECT SUM(LNOMINA.Importe) FROM LNOMINA INNER JOIN NOMINA ON LNOMINA.CodigoOperario = "
                       "NOMINA.CodigoOperario AND LNOMINA.Ano = NOMINA.Ano AND LNOMINA.Mes = NOMINA.Mes AND "
                       "LNOMINA.TipoNomina = NOMINA.TipoNomina WHERE LNOMINA.CodigoOperario = ") +
        QString::number(codigoOperario) + QStringLiteral(" AND LNOMINA.NumeroConcepto = ") + QString::number(numero) +
        QStringLiteral(" AND NOMINA.BasePSV < NOMINA.BaseTarifa AND LNOMINA.Ano = ") + AnoDeFechaTexto(d) +
        QStringLiteral(" AND LNOMINA.Mes = ") + MesDeFechaTexto(d) +
        QStringLiteral(" AND LNOMINA.TipoNomina NOT LIKE '%Finiquito%'"));
    // A failed look-up also comes back as 0, so such a worker is left out of the file and the run
    // goes on.
    if (importe == 0)
        return;
    LeerContratos();
    ElegirUltimoContrato();
    BloqueOperario(kCeros8);
    AgregarRegistroODL(importe);
    AgregarRegistroFCT(kCeros8, Fecha8(Opciones.DesdeFecha), Fecha8(Opciones.HastaFecha));
}

void TFicheroAfiliacion::AgregarAccionMSA() { BloqueBonificaciones(false); }

// Differs from MSA only in testing the end date of the bonus instead of its start.
void TFicheroAfiliacion::AgregarAccionESA() { BloqueBonificaciones(true); }

// Selects by the same date as MC but does not require a contract: a worker without any is still
// written, with the default one.
void TFicheroAfiliacion::AgregarAccionMIN()
{
    if (!EnPeriodo(FechaPersonal("FechaHuelga")))
        return;
    LeerContratos();
    ElegirUltimoContrato();
    BloqueOperario(Fecha8(FechaPersonal("FechaHuelga")));
}

// Writes an ODL record alone for each contract starting in the period, without the worker block
// that the other actions put in front.
void TFicheroAfiliacion::AgregarAccionMOC()
{
    LeerContratos();
    for (const Contrato& c : std::as_const(contratos))
        if (EnPeriodo(c.Inicio)) {
            contrato = c;
            AgregarRegistroODL(0);
        }
}

// -------------------------------------------------------------- the file

void TFicheroAfiliacion::GenerarFicheroAFI()
{
    // Clears what an earlier run, perhaps cut short by an exception, left behind. The row index
    // must be -1 before the first Agregar, so that errors in the header are reported as the
    // company's.
    ListaFichero.clear();
    contador = 0;
    codigoOperario = 0;
    personal = db::Result();
    filaPersonal = -1;
    const OpcionesAfiliacion& o = Opciones;

    const db::Result parametros = Leer(QStringLiteral("SELECT * FROM PARANOMI"));
    auto p = [&](const char* campo) { return TextoCampo(parametros, 0, QString::fromLatin1(campo)); };
    convenio = p("CodigoConvenioColectivo");
    const QString razonSocial = TextoCampo(Leer(QStringLiteral("SELECT RazonSocial FROM PARAGENE")), 0, u"RazonSocial");

    // The key, date, time and file name are prepared once and kept in members, because the trailer
    // must repeat exactly what the header says.
    clave8 = Numero(TextoAEntero(p("ClaveAutorizacion")), 8);
    fecha8 = Fecha8(o.FechaPresentacion);
    TDateTime hora;
    try {
        hora = StrToTime(o.HoraPresentacion);
    } catch (const EConvertError&) {
        throw EConvertError(QStringLiteral("'") + o.HoraPresentacion +
                            QStringLiteral("' no es una hora válida (hora de presentación)."));
    }
    // In this format "nn" stands for minutes, since "mm" would normally mean the month: half past
    // nine gives "0930".
    hora4 = FormatDateTime(QStringLiteral("hhnn"), hora);
    // Both slash styles are cut away, then the text up to the first dot is kept:
    // "C:\envios\AFI001.txt" gives "AFI001" padded with two blanks. Names longer than eight
    // characters are cut.
    const QString archivo = o.NombreArchivo.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
    nombre8 = Texto(archivo.section(QLatin1Char('.'), 0, 0), 8);
    const QString prueba = Texto(o.IndicadorPrueba, 1);

    Agregar("cabecera", {{"Registro", QStringLiteral("ETIAFI96WS550"), 13},
                         {"ClaveAutorizacion", clave8, 8},
                         {"Literal", QStringLiteral("197"), 3},
                         {"Blancos", Espacios(5), 5},
                         {"FechaPresentacion", fecha8, 8},
                         {"HoraPresentacion", hora4, 4},
                         {"NombreArchivo", nombre8, 8},
                         {"Literal", QStringLiteral("AFIN"), 4},
                         {"IndicadorPrueba", prueba, 1},
                         {"Ceros", QStringLiteral("0000000000000000"), 16}});

    // The contract type selects which account goes in the first NumeroAfiliacion field of EMP; the
    // second one always holds the main account.
    QString cuenta = p("NumeroAfiliacion");
    if (o.tipoContrato == OpcionesAfiliacion::TipoContrato::Aprendizaje)
        cuenta = p("NAfiliacionAprendizaje");
    else if (o.tipoContrato == OpcionesAfiliacion::TipoContrato::Parcial)
        cuenta = p("NAfiliacionParcial");
    Agregar("EMP", {{"Registro", QStringLiteral("EMP"), 3},
                    {"RegimenSS", Texto(p("RegimenSS"), 4), 4},
                    {"NumeroAfiliacion", Texto(cuenta, 11), 11},
                    {"TipoIdEmpresario", Texto(p("TipoIdEmpresario"), 1), 1},
                    {"CodigoPaisEmpresario", Texto(p("CodigoPaisEmpresario"), 3), 3},
                    {"NumeroIdEmpresario", Texto(p("NumeroIdEmpresario"), 14), 14},
                    {"CalificadorCodEmpresario", Texto(p("CalificadorCodEmpresario"), 2), 2},
                    {"RegimenSS", Texto(p("RegimenSS"), 4), 4},
                    {"NumeroAfiliacion", Texto(p("NumeroAfiliacion"), 11), 11},
                    {"Blancos", Espacios(17), 17}});
    Agregar("RZS0", {{"Registro", QStringLiteral("RZS0"), 4},
                     {"TipoAlfabeticoEmpresario", Numero(TextoAEntero(p("TipoAlfabeticoEmpresario")), 1), 1},
                     {"RazonSocial", Texto(razonSocial, 55), 55},
                     {"Ceros", kCeros8, 8},
                     {"Blancos", Espacios(2), 2}});
    if (!o.Peculiaridades.isEmpty()) {
        const QStringList codigos = o.Peculiaridades.split(QLatin1Char(','));
        QString campo;
        // Fills 33 places of two digits, 66 characters in all. Missing or empty codes become "00",
        // so "1,,12" gives 01, 00, 12 and thirty more "00". Codes after the 33rd are ignored.
        for (int i = 0; i < 33; ++i) {
            const QString c = i < codigos.size() ? codigos.at(i) : QString();
            campo += c.isEmpty() ? QStringLiteral("00") : Numero(TextoAEntero(c), 2);
        }
        Agregar("PES", {{"Registro", QStringLiteral("PES"), 3},
                        {"Peculiaridades", Texto(campo, 66), 66},
                        {"Blancos", QStringLiteral(" "), 1}});
    }

    // The result is kept in a member because CampoPersonal and FechaPersonal read the current
    // worker's columns from it. Both ends of the range are included.
    personal = Leer(QStringLiteral("SELECT * FROM PERSONAL WHERE CodigoOperario >= ") + QString::number(o.DesdeOperario) +
                    QStringLiteral(" AND CodigoOperario <= ") + QString::number(o.HastaOperario) +
                    QStringLiteral(" ORDER BY CodigoOperario"));
    const QString accion = o.Accion;
    // The loop index is itself the member that the field readers and the error messages use, so
    // nothing called from the body may change it.
    for (filaPersonal = 0; filaPersonal < personal.rows.size(); ++filaPersonal) {
        codigoOperario = EnteroCampo(personal, filaPersonal, u"CodigoOperario");
        // Without this reset a worker could inherit the contract of the previous one.
        contrato = Contrato();
        // Codes are compared at their full three characters, trailing blank included, so "MA"
        // without the blank matches nothing. With an unmatched code the file holds only the
        // company records and the trailer.
        if (accion == QLatin1String("MA "))
            AgregarAccionMA();
        else if (accion == QLatin1String("MB "))
            AgregarAccionMB();
        else if (accion == QLatin1String("MC "))
            AgregarAccionMC();
        else if (accion == QLatin1String("ME "))
            AgregarAccionME();
        else if (accion == QLatin1String("ASA"))
            AgregarAccionASA();
        else if (accion == QLatin1String("MSA"))
            AgregarAccionMSA();
        else if (accion == QLatin1String("ESA"))
            AgregarAccionESA();
        else if (accion == QLatin1String("MIN"))
            AgregarAccionMIN();
        else if (accion == QLatin1String("MOC"))
            AgregarAccionMOC();
        if (Progreso)
            Progreso(QStringLiteral("Calculando Operario ...") + QString::number(codigoOperario));
    }
    // After the loop the index equals the number of rows, which Agregar would take for a worker;
    // resetting it makes an error in the trailer refer to the company.
    personal = db::Result();
    filaPersonal = -1;
    codigoOperario = 0;

    // The record count includes the trailer, which contador has not counted yet at this point,
    // hence the + 1. With header, EMP, RZS0 and one MA block of seven records, contador is 10 and
    // the field reads "00000011".
    Agregar("final", {{"Registro", QStringLiteral("ETFAFI92WS550"), 13},
                      {"ClaveAutorizacion", clave8, 8},
                      {"Blancos", Espacios(8), 8},
                      {"FechaPresentacion", fecha8, 8},
                      {"HoraPresentacion", hora4, 4},
                      {"NombreArchivo", nombre8, 8},
                      {"Literal", QStringLiteral("AFIN"), 4},
                      {"IndicadorPrueba", prueba, 1},
                      {"Literal", QStringLiteral("00001"), 5},
                      {"NumeroRegistros", Numero(contador + 1, 8), 8},
                      {"Blancos", Espacios(3), 3}});
}

QByteArray TFicheroAfiliacion::Codificar(const QStringList& Lineas)
{
    QByteArray out;
    // Each record takes 72 bytes: 70 characters at one byte each in code page 1252, plus the two
    // of the line end.
    out.reserve(Lineas.size() * 72);
    for (const QString& l : Lineas) {
        // The list comes from the caller and need not be the one Agregar checked, so length and
        // characters are tested again.
        if (l.size() != 70 || !Cp1252::canEncode(l))
            throw EFicheroAfiliacion(QStringLiteral("La línea ") + l + QStringLiteral(" no es un registro de 70 caracteres."));
        out += Cp1252::encode(l);
        out += "\r\n";
    }
    return out;
}

void TFicheroAfiliacion::Guardar(const QString& Ruta, const QStringList& Lineas)
{
    // Encoding comes first, so an invalid line raises before any file is opened.
    const QByteArray bytes = Codificar(Lineas);
    // QSaveFile writes to a temporary file and replaces the target only on commit. If opening,
    // writing or committing fails, an earlier file at that path keeps its contents.
    QSaveFile f(Ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EInOutError(QStringLiteral("No se puede escribir el fichero ") + Ruta + QStringLiteral(": ") + f.errorString());
}
