// The texts of the official code fields and the pick lists of official
// social-security codes.
#include "payroll/TMDNominas.h"

#include "genew/framework/TfGENEINIC.h"

namespace {
// Walks the table in the order it is written and returns the text of the first key equal to Clave,
// so a repeated key would never reach its second text. The comparison is exact: case, blanks and
// leading zeros all count, so a key "L" is not found by "l", nor "056" by "56". A linear scan is
// enough for the short tables passed here, and a new code needs only one more pair at the caller.
QString Buscar(const QString& Clave, std::initializer_list<std::pair<const char*, const char*>> Tabla)
{
    // Both halves of a pair are plain char literals, decoded as UTF-8 on use. The accented texts
    // come out right only while the source is stored and compiled as UTF-8.
    for (const auto& [clave, texto] : Tabla)
        if (Clave == QString::fromUtf8(clave))
            return QString::fromUtf8(texto);
    // An unknown or empty code gives an empty string, not an error, so callers can show the result
    // directly but cannot learn from it why nothing matched.
    return QString();
}

// Codes whose own official description the module does not carry show the
// text of their family.
const char* const kClavesColectivo[] = {
    "0010-Excluidos sociales (Indefinidos)",
    "0011-Colectivo incentivado",
    "0014-Discapacitado (Indefinido)",
    "0015-Colectivo incentivado",
    "0017-Colectivo incentivado",
    "0018-Colectivo incentivado",
    "0019-Colectivo incentivado",
    "0716-Sector juguete-",
    "0717-Sector juguete-",
    "0718-Sector juguete-",
    "0719-Sector juguete-",
    "0720-Sector juguete-",
    "0721-Sector juguete-",
    "0722-Sector juguete-",
    "0723-Sector juguete-",
    "0724-Sector juguete-",
    "0725-Sector juguete-",
    "0726-Sector juguete-",
    "0728-Sector juguete-",
    "0729-Sector juguete-",
    "0730-Sector juguete-",
    "0731-Sector juguete-",
    "0732-Sector juguete-",
    "0733-Sector juguete-",
    "0734-Sector juguete-",
    "0735-Sector juguete-",
    "0816-Sector mueble-",
    "0817-Sector mueble-",
    "0818-Sector mueble-",
    "0819-Sector mueble-",
    "0820-Sector mueble-",
    "0821-Sector mueble-",
    "0822-Sector mueble-",
    "0823-Sector mueble-",
    "0824-Sector mueble-",
    "0825-Sector mueble-",
    "0826-Sector mueble-",
    "0828-Sector mueble-",
    "0829-Sector mueble-",
    "0830-Sector mueble-",
    "0831-Sector mueble-",
    "0832-Sector mueble-",
    "0833-Sector mueble-",
    "0834-Sector mueble-",
    "0835-Sector mueble-",
    "0916-Sector calzado-",
    "0917-Sector calzado-",
    "0918-Sector calzado-",
    "0919-Sector calzado-",
    "0920-Sector calzado-",
    "0921-Sector calzado-",
    "0922-Sector calzado-",
    "0923-Sector calzado-",
    "0924-Sector calzado-",
    "0925-Sector calzado-",
    "0926-Sector calzado-",
    "0928-Sector calzado-",
    "0929-Sector calzado-",
    "0930-Sector calzado-",
    "0931-Sector calzado-",
    "0932-Sector calzado-",
    "0933-Sector calzado-",
    "0934-Sector calzado-",
    "0935-Sector calzado-",
    "1010-Sector textil-",
    "1011-Sector textil-",
    "1013-Sector textil-",
    "1014-Sector textil-",
    "1015-Sector textil-",
    "1016-Sector textil-",
    "1017-Sector textil-",
    "1018-Sector textil-",
    "1019-Sector textil-",
    "1020-Sector textil-",
    "1021-Sector textil-",
    "1046-Sector textil-",
    "1047-Sector textil-",
    "1048-Sector textil-",
    "1049-Sector textil-",
    "1050-Sector textil-",
    "1051-Sector textil-",
    "1052-Sector textil-",
    "1053-Sector textil-",
    "1054-Sector textil-",
    "1055-Sector textil-",
    "1056-Sector textil-",
    "1222-Discapacitados-",
    "1223-Discapacitados-",
    "1224-Discapacitados-",
    "1225-Discapacitados-",
    "1226-Discapacitados-",
    "1227-Discapacitados-",
    "1228-Discapacitados-",
    "1229-Discapacitados-",
    "1230-Discapacitados-",
    "1231-Discapacitados-",
    "1232-Discapacitados-",
    "1233-Discapacitados-",
    "1234-Discapacitados-",
    "1235-Discapacitados-",
    "1236-Discapacitados-",
    "1237-Discapacitados-",
    "1304-Exclusión Social/Itinerario de Inserción",
    "1409-Colectivo incentivado",
    "1412-Colectivo incentivado",
    "1434-Colectivo incentivado",
    "1435-Colectivo incentivado",
    "1805-Conversión en indefinidos-",
    "1806-Conversión en indefinidos-",
    "1813-Conversión en indefinidos-",
    "1814-Conversión en indefinidos-",
    "1815-Conversión en indefinidos-",
    "1816-Conversión en indefinidos-",
    "1817-Conversión en indefinidos-",
    "1818-Conversión en indefinidos-",
    "2061-Entre 16 y 30 años. < 50 trabajadores. Primer año.",
    "2062-Empresas de menos de 50 trabajadores-",
    "2063-Empresas de menos de 50 trabajadores-",
    "2064-Empresas de menos de 50 trabajadores-",
    "2065-Empresas de menos de 50 trabajadores-",
    "2066-Empresas de menos de 50 trabajadores-",
    "2067-Empresas de menos de 50 trabajadores-",
    "2068-Empresas de menos de 50 trabajadores-",
    "2069-Empresas de menos de 50 trabajadores-",
    "2070-Empresas de menos de 50 trabajadores-",
    "2077-Colectivo incentivado",
    "2078-Colectivo incentivado",
    "2085-Colectivo incentivado",
    "2086-Colectivo incentivado",
    "2087-Colectivo incentivado",
    "2088-Colectivo incentivado",
    "2089-Colectivo incentivado",
    "2090-Colectivo incentivado",
    "2091-Colectivo incentivado",
    "2092-Colectivo incentivado",
    "2093-Colectivo incentivado",
    "2094-Colectivo incentivado",
    "3141-Colectivo incentivado",
    "3151-Colectivo incentivado",
    "3191-Colectivo incentivado",
    "3220-Colectivo incentivado",
    "3240-Colectivo incentivado",
    "3262-Reducciones RDL 3/2014 Tarifa plana (primeros dos años)",
    "3263-Colectivo incentivado",
    "3266-Colectivo incentivado",
    "3267-Colectivo incentivado",
    "3268-Colectivo incentivado",
    "3269-Colectivo incentivado",
    "4201-Contrato para la Formación-",
    "4202-Contrato para la Formación-",
    "4203-Contrato para la Formación-",
    "4204-Contrato para la Formación.Si Cotizan por Desempleo",
    "4208-Contrato para la Formación-",
    "4230-Colectivo incentivado",
    "4450-Exoneraciones y suspensiones-",
    "4451-Exoneraciones y suspensiones-",
    "4452-Suspensión total ERE COVID 19. Inactividad V.",
    "4453-Exoneraciones y suspensiones-",
    "4454-Exoneraciones y suspensiones-",
    "4455-Exoneraciones y suspensiones-",
    "4456-Exoneraciones y suspensiones-",
    "4457-Exoneraciones y suspensiones-",
    "4458-Exoneraciones y suspensiones-",
    "9901-Colectivo incentivado",
    "9927-Colectivo incentivado",
    "9928-Prácticas curriculares externas",
    "9929-Colectivo incentivado",
    "9935-Colectivo incentivado",
    "9936-Colectivo incentivado",
    "9937-Colectivo incentivado",
    "9938-Colectivo incentivado",
    "9999-Declaración Responsable inexistencia de RLCE",
};

// The lines appear in the pick list in this order. The number before the hyphen is not a unique
// key: 06, 07 and 22 each stand on two lines with different texts, and the last line has no number
// at all. Code that needs to know which line was picked must therefore compare the whole text. For
// example, "22" alone fits both the "Programa Fomento Empleo" line and the "primeros 500 euros"
// line.
const char* const kTiposBonificacion[] = {
    "06-Reduccion",
    "06-Trabajadores de 59 años de edad y 5 o más años",
    "07-Bonificacion",
    "07-Bonificacion Maternidad",
    "10-Bonificacion Formacion Teorica Presencial",
    "11-Bonificacion Formacion Teorica a Distancia",
    "12-Bonificación por Ley 19/94 (Registro Canario)+",
    "13-Bonificacion Centros Especiales Empleo",
    "17-Reduccion CC excepto IT Mayores 65 años",
    "20-Bonificacion Ceuta y Melilla",
    "22-Programa Fomento Empleo desde 6/2006 (Importe)",
    "22-Bonificacion primeros 500 euros",
    "23-Bonificacion Plan apoyo al sector Textil",
    "25-Exención desempleo hijos < 30 años Autónomos",
    "28-Bonificaciones por Exped.Regulacion Empleo",
    "29-Reducciones SEA. Contingencias comunes",
    "30-Reducciones. SEA Desempleo",
    "31-Reducciones RDL-3/2014",
    "32-Garantía juvenil",
    "33-Bonificación Tutorías",
    "34-Tarifa Reducida 500 primeros euros",
    "Exoneracion de Cuotas",
};

// Turns a list of literals written at the call into the QStringList that Seleccionar expects,
// keeping their order. The short pick lists below use it; the two long ones stay in arrays of
// their own because they also have public accessors.
QStringList ListaTextos(std::initializer_list<const char*> l)
{
    QStringList r;
    for (const char* t : l)
        r << QString::fromUtf8(t);
    return r;
}
}  // namespace

// Shares the texts of 1, 2 and 6 with fnTextoClaveIPF, but the two code sets differ: 9 exists only
// here, while L and M exist only there. A code must be looked up with the function of its own
// field, or it may come back empty.
QString TMDNominas::fnTextoClaveIE(const QString& ClaveIE)
{
    return Buscar(ClaveIE, {{"1", "D.N.I. (N.I.F.)"},
                            {"2", "Pasaporte"},
                            {"6", "Número de Identificación de Extranjero"},
                            {"9", "Código de Identificación Fiscal"}});
}

// The letter codes are matched in upper case only. A 9, which fnTextoClaveIE knows, gives an empty
// text here.
QString TMDNominas::fnTextoClaveIPF(const QString& ClaveIPF)
{
    return Buscar(ClaveIPF, {{"1", "D.N.I. (N.I.F.)"},
                             {"2", "Pasaporte"},
                             {"6", "Número de Identificación de Extranjero"},
                             {"L", "Españoles sin DNI no residentes en España"},
                             {"M", "Extranjeros sin NIE en España"}});
}

// The codes are three-character texts with their leading zeros, as in the ISO 3166-1 numeric list,
// except for "000", which is a second key for España beside "724". A caller holding a number must
// pad it first: 12 has to arrive as "012" to give Argelia. Countries outside this table give an
// empty text.
QString TMDNominas::fnTextoCodigoPais(const QString& CodigoPais)
{
    return Buscar(CodigoPais, {{"000", "España"},      {"012", "Argelia"},      {"056", "Bélgica"},
                               {"208", "Dinamarca"},   {"250", "Francia"},      {"276", "R.F.Alemania"},
                               {"300", "Grecia"},      {"372", "Irlanda"},      {"380", "Italia"},
                               {"442", "Luxemburgo"},  {"492", "Mónaco"},       {"504", "Marruecos"},
                               {"528", "Países Bajos"}, {"620", "Portugal"},    {"724", "España"},
                               {"826", "Reino Unido"}});
}

// Builds a fresh list on each call, so a caller may sort or filter its copy without changing what
// the picker offers.
QStringList TMDNominas::TiposBonificacion()
{
    QStringList r;
    for (const char* t : kTiposBonificacion)
        r << QString::fromUtf8(t);
    return r;
}

// Each line is a four-digit code, a hyphen and a text. Many of the texts end in a hyphen
// themselves, so a code has to be cut at the first hyphen: "0716-Sector juguete-" split at each
// one would give three parts, the last of them empty.
QStringList TMDNominas::ClavesColectivo()
{
    QStringList r;
    for (const char* t : kClavesColectivo)
        r << QString::fromUtf8(t);
    return r;
}

// All the pickers below end here. It packs the title, the width and the options into two texts and
// hands them to the framework's selection dialog, returning its answer unchanged; neither this
// method nor the pickers separate the code from its description.
QString TMDNominas::Seleccionar(const QString& Titulo, int Ancho, const QStringList& Opciones)
{
    // Without the framework object there is no dialog to show, so the answer is empty and the user
    // is asked nothing.
    if (!fGENEINIC)
        return QString();
    // The settings travel as Name=value lines separated by CR LF, so Titulo must not contain a
    // line break. With Ancho 400 the second line reads "Formato=0,0,400,0"; the width is the third
    // of the four numbers, and the other three are fixed.
    const QString parametros = QStringLiteral("Titulo=") + Titulo + QStringLiteral("\r\nFormato=0,0,") +
                               QString::number(Ancho) + QStringLiteral(",0\r\nModo=Normal");
    // The options are joined by the same CR LF, which makes the line break the only separator
    // between them: an option with a break inside would turn into two entries.
    return fGENEINIC->SeleccionOpciones(parametros, Opciones.join(QStringLiteral("\r\n")));
}

// Offers the list exactly as TiposBonificacion returns it, including the lines that share a
// number.
QString TMDNominas::SeleccionarTipoBonificacion()
{
    return Seleccionar(QStringLiteral("Selección de Tipo de Bonificación"), 400, TiposBonificacion());
}

// Takes its options from ClavesColectivo, so a code added to that array shows up here without
// further change.
QString TMDNominas::SeleccionarClaveColectivo()
{
    return Seleccionar(QStringLiteral("Selección de Clave de Colectivo Incentivado"), 400, ClavesColectivo());
}

// The code is the single letter before the hyphen: D, S or P. This is the one picker that asks for
// a width of 300; the others use 400.
QString TMDNominas::SeleccionarDiscapacidadTrabajador()
{
    return Seleccionar(QStringLiteral("Selección de condición de Discapacidad del Trabajador"), 300,
                       ListaTextos({"D-Trabajador discapacitado con grado minusvalía igual o superior al 33%",
                              "S-Pensionista de incapacidad permanente de la Seguridad Social",
                              "P-Pensionista de incapacidad permanente de Clases Pasivas"}));
}

// The four-digit codes are text and keep their leading zero, so "0100" must not pass through a
// number on its way to a field.
QString TMDNominas::SeleccionarRelacionLaboral()
{
    return Seleccionar(QStringLiteral("Selección de indicador de Relación Laboral"), 400,
                       ListaTextos({"0100-Personal de alta dirección", "0409-Deportistas profesionales",
                              "0900-Abogados en despachos de abogados", "9909-Personal becario de investigación"}));
}

// These options have blanks around the hyphen, unlike the coded lists above, so cutting at the
// hyphen leaves a trailing blank: "1 - Primer Año" gives "1 " and not "1". Taking the first
// character avoids it.
QString TMDNominas::SeleccionarInformacionComplementaria()
{
    return Seleccionar(QStringLiteral("Selección de indicador de Información Complementaria"), 400,
                       ListaTextos({"1 - Primer Año", "2 - Segundo Año", "R - Resto Años"}));
}

// The code is again the first character, J, G or E, followed by a spaced hyphen.
QString TMDNominas::SeleccionarModalidadCotizacion()
{
    return Seleccionar(QStringLiteral("Selección de la Modalidad de Cotización Régimen Especial Agrario"), 400,
                       ListaTextos({"J - Cotización por Jornadas Reales", "G - Cotización por Sistema General",
                              "E - Excluidos del Censo"}));
}

// S means that unemployment is excluded and N that it is not, so the letter answers the exclusion
// and not the contribution.
QString TMDNominas::SeleccionarExcluidoDesempleo()
{
    return Seleccionar(QStringLiteral("Selección de Exclusión de Cotizar Desempleo - Régimen Especial Agrario"), 400,
                       ListaTextos({"S - Si excluido el Desempleo", "N - No excluido Desempleo"}));
}
