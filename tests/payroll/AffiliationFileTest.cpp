// The affiliation file of the Sistema RED: whole files compared byte for byte
// with records written out from the layouts, on both backends.
#include "genew/helpers/Fechas.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/FicheroAfiliacion.h"
#include "payroll/TfNOMIMAFI.h"
#include "platform/core/Cp1252.h"
#include "tests/payroll/PayrollFixture.h"
#include "tests/support/EscritorioPrueba.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>

#include <functional>

namespace {

using namespace payrolltest;
using Com = OpcionesAfiliacion::Comunicacion;

// The last argument lets leftJustified cut as well as pad, so a field comes out at exactly n
// characters whatever the text: "B12345678" in 14 gets five blanks, and a text that is too long
// loses its end instead of shifting the fields after it.
QString L(const QString& t, int n) { return t.leftJustified(n, ' ', true); }
QString B(int n) { return QString(n, ' '); }
// An empty date in the yyyymmdd form. It has to be defined above kRZS and Fab, because the
// constants of one source file are built in the order in which they appear.
const QString Z8 = "00000000";

// The company records of every file of these tests.
const QString kCabecera = "ETIAFI96WS550" "00001234" "197" + B(5) + "20240315" "0905" "PRUEBA  " "AFI" "N" "P" +
                          "00" "00" "0" "00000" "000000";
// The pair of regime and account number appears twice. The first pair follows the kind of
// contract, the second stays with the main account, as the apprenticeship check further down
// shows. The fields add up to 70 characters (3+4+11+1+3+14+2+4+11+17), the length shared by the
// records here.
const QString kEMP = "EMP" "0111" "28123456789" "9" "ESP" + L("B12345678", 14) + "01" "0111" "28123456789" + B(17);
const QString kRZS = "RZS0" "1" + L("TALLERES MUÑOZ SL", 55) + Z8 + B(2);
// The closing record. n is the number of records in the whole file, this one included, written
// with zeros to eight digits from column 59. A file with just the company records has n = 4, which
// gives "00000004".
QString final(int n)
{
    return "ETFAFI92WS550" "00001234" + B(8) + "20240315" "0905" "PRUEBA  " "AFI" "N" "P" "00001" +
           QString::number(n).rightJustified(8, '0') + B(3);
}

// The worker records of employee 7.
const QString kTRA = "TRA" "281234567890" "1" "ESP" + L("12345678Z", 14) + B(28) + "ESP" + B(6);
// The single column "GARCIA LOPEZ, JUAN" ends up in three fields: the surnames part at the blank
// and the first name starts right after the comma, so it keeps its leading blank. Writing "JUAN"
// here would move the name one column to the left.
const QString kAYN = "AYN" + L("GARCIA", 20) + L("LOPEZ", 20) + L(" JUAN", 15) + B(12);
const QString kDOM = "DOM" + B(3) + L("C/ MAYOR 1", 36) + "00000" + B(11) + "0000000000" + B(2);
const QString kLDD = "LDD" "28001" + L("MADRID", 40) + "28" "000000000000" + B(8);

// The expected FAB record with the values for an employee 7 without special instructions, so that
// a test sets just the fields it is about. The birth date starts as zeros because only the tests
// of "MA " expect it filled in; the other actions are expected to leave it empty.
struct Fab {
    QString accion = "MA ", sit = "01", fecha = Z8, grupo = "05", grado = "00", contrato = "100", desempleo = " ",
            subrep = "N", coef = "000", clave = "000", impr = "S", nac = Z8, sexo = "2", s50 = " ", excl = "0",
            pct = "000", reinc = " ", incap = " ", prim = " ", rel = "0000", tipo = "00", exsoc = " ";
    // Joins the fields without padding or cutting. A value assigned by a test must therefore have
    // the width of the default it replaces, such as "1  " for clave, or the record is no longer 70
    // characters long and the later columns move.
    QString str() const
    {
        return "FAB" + accion + sit + fecha + grupo + " " + grado + contrato + desempleo + subrep + coef + clave + impr +
               "0000000" + nac + sexo + s50 + excl + pct + reinc + incap + prim + B(2) + rel + tipo + B(2) + exsoc + B(2);
    }
};
// The two parameters are the fields that vary between most tests: garantia is "11" when the
// contract has a youth guarantee bonus, and ocupacion is two characters wide, so the code 'C' is
// written with a blank after it.
QString dam(const QString& garantia = "00", const QString& ocupacion = "C ")
{
    return "DAM00000000" " " "000000000000" "00" "0" "00" "00" "N" "00" "00" "000" "00" "00" " " "000000000000" "0"
           "0" +
           garantia + ocupacion + "00" "000" "000";
}
// The agreement code already fills its 14 columns, so rightJustified adds nothing to it. "5120" is
// the first four digits of the occupation 51201234 set up for employee 7. centimos is an amount in
// cents on six digits, so 123.45 becomes "012345".
QString odl(const QString& centimos = "000000", const QString& entidad = B(5))
{
    return "ODL" + QString("28001234011981").rightJustified(14) + B(6) + "5120" "000000" + centimos + entidad + "000" +
           B(3) + Z8 + B(12);
}
// An FCT record has seven dates of eight digits starting at column 9. This one fills the first,
// and its closing counter field is "001" where the other two builders have "000".
QString fctVacaciones(const QString& v) { return "FCT000000" + v + Z8.repeated(6) + "001" + B(2); }
// For ASA the start and end go into the second and third dates, side by side at columns 17 and 25.
QString fctASA(const QString& s, const QString& e) { return "FCT" "406" "000" + Z8 + s + e + Z8.repeated(4) + "000" + B(2); }
// For MSA and ESA the start is again the second date, but the end is the fifth, at column 41.
// Using fctASA for them would give a record of the right length with the end date in the wrong
// place.
QString fctOtra(const QString& ad, const QString& s, const QString& e)
{
    return "FCT" + ad + "000" + Z8 + s + Z8 + Z8 + e + Z8 + Z8 + "000" + B(2);
}

// Sets up one company and one employee, number 7, without contracts. Each test adds the contracts
// and bonuses it needs, changes f.Opciones, and compares what generar() returns with what
// archivo() builds.
class AffiliationFileTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or a fatal failure in the base SetUp leaves that function but not this one, so
        // without this check the statements below would run against a database that may not be
        // there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The three account numbers differ on purpose: the EMP record then shows which of them the
        // generator has picked. The other values are the ones written out in kCabecera, kEMP and
        // the ODL record.
        parametros("ClaveAutorizacion = '1234', RegimenSS = '0111', NumeroAfiliacion = '28123456789', "
                   "NAfiliacionAprendizaje = '28999999999', NAfiliacionParcial = '28888888888', TipoIdEmpresario = '9', "
                   "CodigoPaisEmpresario = 'ESP', NumeroIdEmpresario = 'B12345678', CalificadorCodEmpresario = '01', "
                   "TipoAlfabeticoEmpresario = 1, CodigoConvenioColectivo = '28001234011981'");
        // The Ñ matters: it takes two bytes in UTF-8 and one in the code page, so a wrong encoding
        // shows up both in the bytes and in the length of the file.
        run("UPDATE PARAGENE SET RazonSocial = 'TALLERES MUÑOZ SL'");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, NumeroAfiliacion, TipoIdentificador, CodigoPais, Alfaclave, "
            "Domicilio, CodigoPostal, Localidad, CodigoOcupacion, Sexo, FechaNacimiento, GrupoCotizacion, Instrucciones) "
            "VALUES (7, 'GARCIA LOPEZ, JUAN', '281234567890', '1', 'ESP', '12345678Z', 'C/ MAYOR 1', '28001', 'MADRID', "
            "'C', 'Mujer', '1990-05-20', 5, 'OcupacionCNO=51201234')");
        f.Opciones = opcionesBase();
    }
    // The starting point for each run: an "MA " for March 2024. Tests that run the generator for
    // several cases assign it again, so that no option of one case remains for the next.
    static OpcionesAfiliacion opcionesBase()
    {
        OpcionesAfiliacion o;
        // The action codes are three characters wide and the blank counts. "MA" alone is not taken
        // for this action, as EachActionWritesItsRecords checks.
        o.Accion = "MA ";
        o.Situacion = "01";
        o.TipoInactividad = " ";
        o.SituacionAdicional = "   ";
        o.DesdeFecha = EncodeDate(2024, 3, 1);
        o.HastaFecha = EncodeDate(2024, 3, 31);
        o.FechaPresentacion = EncodeDate(2024, 3, 15);
        // The header holds the time without its colon, as "0905".
        o.HoraPresentacion = "09:05";
        o.IndicadorPrueba = "P";
        // The text of the list entry, of which just the leading "S" reaches the FAB record.
        o.IndicadorImpresion = "S-Impresión resolución";
        // The header and closing records carry the name without folder or extension, filled up to
        // eight characters: "PRUEBA  ".
        o.NombreArchivo = "/datos/AFI/PRUEBA.AFI";
        return o;
    }
    // The end date is text because it is either the bare word NULL or a date that needs quotes;
    // the last arg() chooses between the two. Passing the start and end in one call also replaces
    // %3 and %4 together, so neither value is searched for further markers.
    void contrato(int numero, const QString& inicio, const QString& final = "NULL", int codigo = 100)
    {
        run(QString("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, "
                    "FechaFinalContrato, ClaveColectivo, TarifaPlana) VALUES (7, %1, %2, '%3', %4, '', '0')")
                .arg(numero)
                .arg(codigo)
                .arg(inicio, final == "NULL" ? final : "'" + final + "'"));
    }
    // The bonus is tied to contract 1, so a test that uses it must also create that contract.
    void bonificacion(int linea, const QString& inicio, const QString& fin, const QString& tipo = "X")
    {
        run(QString("INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, FechaInicio, FechaFin) VALUES "
                    "(7, 1, %1, '%2', '%3', '%4')")
                .arg(linea)
                .arg(tipo, inicio, fin));
    }
    // The file's bytes, and the lines as the generator left them.
    QByteArray generar()
    {
        // Each run starts the list afresh. CompanyRecordsOnly depends on it: its second run must
        // give five records, not four plus five.
        f.GenerarFicheroAFI();
        return TFicheroAfiliacion::Codificar(f.ListaFichero);
    }
    // Builds the whole expected file around the worker records: header, EMP and RZS, then the
    // optional PES, then the body, then the closing record.
    static QByteArray archivo(const QStringList& cuerpo, bool pes = false)
    {
        QStringList l{kCabecera, kEMP, kRZS};
        // The codes 015, 017 and 018 are written with two digits each and the rest of the field is
        // zeros: 9 + 60 + 1 makes 70 characters. The + binds tighter than <<, so this adds one
        // record to the list.
        if (pes)
            l << "PES151718" + QString(60, '0') + " ";
        l << cuerpo;
        // The + 1 counts the closing record, which is not yet in the list. Seven worker records
        // give 3 + 7 + 1 = 11.
        l << final(l.size() + 1);
        // join puts line ends between the records; the one added here ends the last record too,
        // which the layout of the file also needs.
        return Cp1252::encode(l.join("\r\n") + "\r\n");
    }
    // Where two files differ, line by line, for the failure message.
    static std::string diferencia(const QByteArray& a, const QByteArray& b)
    {
        // Both sides are decoded from the code page first, so that a failure shows readable text
        // for letters such as Ñ.
        return ("\n got:\n" + Cp1252::decode(a) + "\n want:\n" + Cp1252::decode(b)).toStdString();
    }

    TFicheroAfiliacion f;
};

TEST_P(AffiliationFileTest, CompanyRecordsOnly)
{
    // Employee 7 falls below this limit. The file is still written, with the company records and a
    // closing count.
    f.Opciones.DesdeOperario = 8;
    const QByteArray vacio = generar();
    EXPECT_EQ(vacio, archivo({})) << diferencia(vacio, archivo({}));
    EXPECT_EQ(f.ListaFichero.last().mid(59, 8), "00000004");
    // The company name's Ñ is the code page's byte D1, one byte per character.
    EXPECT_EQ(vacio.mid(72 * 2 + 5 + 11, 1), QByteArray("\xD1"));
    // A record is 70 characters and its line end 2, hence 72 bytes each and 288 in all; a Ñ
    // written as UTF-8 would make it 289. The offset used above follows the same sum: two whole
    // records, the 5 characters before the name, and the 11 of "TALLERES MU".
    EXPECT_EQ(vacio.size(), 4 * 72);

    f.Opciones.Peculiaridades = "015,017,018";
    const QByteArray conPES = generar();
    EXPECT_EQ(conPES, archivo({}, true)) << diferencia(conPES, archivo({}, true));
    // The PES record counts like the rest, so the total goes from 4 to 5.
    EXPECT_EQ(f.ListaFichero.last().mid(59, 8), "00000005");
}

TEST_P(AffiliationFileTest, OneEmployeeJoiningWritesElevenRecords)
{
    contrato(1, "2024-03-04");
    const QByteArray b = generar();
    Fab fab;
    // For a joining the date of the movement is the start of the contract, and this is also the
    // case in which the birth date is written.
    fab.fecha = "20240304";
    fab.nac = "19900520";
    const QByteArray esperado = archivo({kTRA, kAYN, kDOM, kLDD, fab.str(), dam(), odl()});
    EXPECT_EQ(b, esperado) << diferencia(b, esperado);
    EXPECT_EQ(f.ListaFichero.size(), 11);
    // The closing record ends in three blanks that belong to its layout. Trimming the lines would
    // leave it short.
    EXPECT_TRUE(b.endsWith("   \r\n"));

    // The apprenticeship account goes into the employer record only once.
    f.Opciones.tipoContrato = OpcionesAfiliacion::TipoContrato::Aprendizaje;
    generar();
    // The first account number is now the apprenticeship one, while the second, at the end of the
    // record, is still the main account.
    EXPECT_EQ(f.ListaFichero.at(1), "EMP" "0111" "28999999999" "9" "ESP" + L("B12345678", 14) + "01" "0111" "28123456789" + B(17));
}

// One row of the table below: opciones changes a fresh opcionesBase(), datos fills the emptied
// tables, and cuerpo builds the worker records expected between the company records and the
// closing one.
struct Accion {
    const char* nombre;
    std::function<void(OpcionesAfiliacion&)> opciones;
    QStringList datos;  // statements before the run
    // Called once the case has run. Most of these functions hold references to the local helpers
    // of the test, so they must not outlive it.
    std::function<QStringList()> cuerpo;
};

TEST_P(AffiliationFileTest, EachActionWritesItsRecords)
{
    // The strike date is what MC, ME and MIN are expected to carry as the date of the movement,
    // 20240310.
    const QString huelga = "UPDATE PERSONAL SET FechaHuelga = '2024-03-10' WHERE CodigoOperario = 7";
    // c1 ends on 20 March and c2 starts the day after, so both fall in the period. That lets a
    // case check that an action writes one block, for the later contract with code 402, instead of
    // one block for each contract.
    const QString c1 = "INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, "
                       "FechaFinalContrato, ClaveColectivo, TarifaPlana) VALUES (7, 1, 100, '2024-01-01', '2024-03-20', "
                       "'', '0')";
    const QString c2 = "INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, "
                       "ClaveColectivo, TarifaPlana) VALUES (7, 2, 402, '2024-03-21', '', '0')";
    // The two bonuses tell the actions apart. b1 starts inside March and ends in June, while b2
    // started in January and ends inside March. ASA and MSA are expected to report b1; ESA, given
    // both, must report b2.
    const QString b1 = "INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, FechaInicio, FechaFin) "
                       "VALUES (7, 1, 1, 'X', '2024-03-05', '2024-06-30')";
    const QString b2 = "INSERT INTO HBONIFIC (CodigoOperario, NumeroContrato, Linea, Tipo, FechaInicio, FechaFin) "
                       "VALUES (7, 1, 2, 'X', '2024-01-10', '2024-03-25')";
    // Adds a payslip of 2024. The start date says which contract it belongs to, and finiquitada is
    // a list of items parted by semicolons that decides whether the days of another contract's
    // settlement count.
    auto nomina = [](int mes, const QString& tipo, const QString& inicio, const QString& finiquitada, int dias) {
        return QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, FechaInicioContrato, "
                       "NominaFiniquitada, DiasDeAlta) VALUES (7, 2024, %1, '%2', '%3', '%4', %5)")
            .arg(mes)
            .arg(tipo, inicio, finiquitada)
            .arg(dias);
    };
    // The records that open most bodies, in file order. MIN without a second type and ASA 439 do
    // not have the DAM record, hence the flag.
    auto bloque = [](const Fab& fab, bool conDam = true) {
        QStringList l{kTRA, kAYN, kDOM, kLDD, fab.str()};
        if (conDam)
            l << dam();
        return l;
    };
    // Besides the records, the table fixes when nothing is written: ME without a contract and ASA
    // 439 with a zero sum give the bare company file. It also shows that MC replaces the chosen
    // situation 69 with 00 for a strike, and that MOC writes the ODL record without any worker
    // records before it.
    const std::vector<Accion> casos = {
        {"MB without vacation days", [](auto& o) { o.Accion = "MB "; o.Situacion = "54"; o.TipoInactividad = "Z "; },
         {c1}, [&] { Fab f; f.accion = "MB "; f.sit = "54"; f.fecha = "20240320"; f.s50 = "S"; f.tipo = "Z "; return bloque(f); }},
        {"MB with vacation days of its settlements",
         [](auto& o) { o.Accion = "MB "; o.Situacion = "54"; },
         {c1, nomina(1, "Finiquito", "2024-01-01", "", 3), nomina(2, "Finiquito2", "2023-01-01", "2025;1;", 2),
          nomina(3, "Finiquito", "2023-01-01", "2023;1;", 7), nomina(4, "Finiquito", "2023-01-01", "2025;1;x", 11),
          nomina(5, "1", "2024-01-01", "", 30)},
         [&] {
             // Two settlements count: the 3 days of this contract and the 2 of the one with
             // "2025;1;". Left out are the 7 days whose first item is 2023, the 11 whose third
             // item is filled in, and the 30 of the ordinary payslip. 20 March plus 5 days gives
             // the 25 March expected below.
             Fab f; f.accion = "MB "; f.sit = "54"; f.fecha = "20240320";
             return bloque(f) << fctVacaciones("20240325");
         }},
        {"MC once, on the last contract, situation 00 for a strike",
         [](auto& o) { o.Accion = "MC "; o.Situacion = "69"; o.TipoInactividad = "2 "; }, {huelga, c1, c2},
         [&] { Fab f; f.accion = "MC "; f.sit = "00"; f.fecha = "20240310"; f.contrato = "402"; f.tipo = "2 "; return bloque(f); }},
        {"ME once", [](auto& o) { o.Accion = "ME "; o.Situacion = "  "; }, {huelga, c1, c2},
         [&] { Fab f; f.accion = "ME "; f.sit = "00"; f.fecha = "20240310"; f.contrato = "402"; return bloque(f); }},
        {"ME without a contract writes nothing", [](auto& o) { o.Accion = "ME "; }, {huelga}, [] { return QStringList(); }},
        {"ASA other than 439",
         [](auto& o) { o.Accion = "ASA"; o.SituacionAdicional = "406"; }, {c1, c2, b1},
         [&] { Fab f; f.accion = "ASA"; f.contrato = "402"; return bloque(f) << fctASA("20240305", "20240630"); }},
        {"ASA 439 with a zero sum writes nothing",
         [](auto& o) { o.Accion = "ASA"; o.SituacionAdicional = "439"; o.comunicacion = Com::ReduccionCuotas; }, {c1},
         [] { return QStringList(); }},
        {"ASA 439 with a negative reduction",
         [](auto& o) { o.Accion = "ASA"; o.SituacionAdicional = "439"; o.comunicacion = Com::ReduccionCuotas; },
         {c1,
          "INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, BasePSV, BaseTarifa) VALUES (7, 2024, 3, '1', 0, 1000)",
          "INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, BasePSV, BaseTarifa) VALUES (7, 2024, 3, 'Finiquito', 0, 1000)",
          "INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, NumeroConcepto, Importe) VALUES "
          "(7, 2024, 3, '1', 1, 116, -123.45)",
          "INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, NumeroConcepto, Importe) VALUES "
          "(7, 2024, 3, '1', 2, 117, 50)",
          "INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, NumeroConcepto, Importe) VALUES "
          "(7, 2024, 3, 'Finiquito', 1, 116, 99)"},
         [&] {
             // The date stays at zeros: for ASA the dates go into the FCT record, not into this
             // one.
             Fab f; f.accion = "ASA";
             QStringList l = bloque(f, false);
             // Of the three amounts just -123.45 counts, written without its sign as 12345 cents.
             // Adding concept 117 would give 7345, and adding the settlement's 99 would give 2445.
             // The two dates are the limits of the chosen period, not those of a bonus or
             // contract.
             l << odl("012345", "00178") << "FCT" "439" "000" + Z8 + "20240301" "20240331" + Z8.repeated(4) + "000" + B(2);
             return l;
         }},
        {"MSA", [](auto& o) { o.Accion = "MSA"; o.SituacionAdicional = "406"; }, {c1, b1},
         [&] { Fab f; f.accion = "MSA"; return bloque(f) << fctOtra("406", "20240305", "20240630"); }},
        {"ESA by the end of the bonus", [](auto& o) { o.Accion = "ESA"; o.SituacionAdicional = "406"; }, {c1, b1, b2},
         [&] { Fab f; f.accion = "ESA"; return bloque(f) << fctOtra("406", "20240110", "20240325"); }},
        {"MIN without a second type", [](auto& o) { o.Accion = "MIN"; o.Situacion = "  "; o.TipoInactividad = "2 "; },
         {huelga, c1}, [&] { Fab f; f.accion = "MIN"; f.sit = "00"; f.fecha = "20240310"; f.tipo = "2 "; return bloque(f, false); }},
        {"MIN with a second type, a single blank kept",
         [](auto& o) { o.Accion = "MIN"; o.Situacion = "  "; o.TipoInactividad2 = "A1"; }, {huelga, c1},
         [&] { Fab f; f.accion = "MIN"; f.sit = "00"; f.fecha = "20240310"; f.tipo = "  "; return bloque(f); }},
        {"MOC", [](auto& o) { o.Accion = "MOC"; }, {c2}, [] { return QStringList{odl()}; }},
    };
    // The other actions of the list, and "MA" without its blank, write the
    // company records only, whatever the employee has in the period.
    run(huelga);
    // Together with the strike and the bonus, this gives the employee something to report in
    // March, so an empty body can come from the action alone.
    run(c1);
    run(b1);
    for (const char* otra : {"MG ", "MT ", "MD ", "MR ", "CP ", "CH ", "CE ", "CD ", "MA"}) {
        SCOPED_TRACE(otra);
        f.Opciones = opcionesBase();
        f.Opciones.Accion = otra;
        const QByteArray b = generar();
        EXPECT_EQ(b, archivo({})) << diferencia(b, archivo({}));
    }
    for (const Accion& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Clears what the previous case and the loop above have inserted. Without it the contracts
        // would pile up and the actions that take the last one would find the wrong contract.
        for (const char* t : {"HCONTRAT", "HBONIFIC", "NOMINA", "LNOMINA"})
            run(QString("DELETE FROM %1").arg(t));
        // The strike date is a column of the employee, whose row has to stay, so it is emptied
        // instead of deleted.
        run("UPDATE PERSONAL SET FechaHuelga = NULL");
        for (const QString& s : c.datos)
            run(s);
        f.Opciones = opcionesBase();
        c.opciones(f.Opciones);
        // An exception is noted as a failure of this case alone, and the remaining cases still
        // run.
        try {
            const QByteArray b = generar();
            const QByteArray esperado = archivo(c.cuerpo());
            EXPECT_EQ(b, esperado) << diferencia(b, esperado);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message.toStdString();
        }
    }
}

TEST_P(AffiliationFileTest, WorkerFieldsByYearInstructionAndBonus)
{
    // A contract of 2006 leaves the occupation blank; one of 2007 keeps it.
    contrato(1, "2006-03-04");
    // The period moves with the contract: an "MA " reports a contract by its start date, so with
    // the dates of 2024 this one would not be in the file.
    f.Opciones.DesdeFecha = EncodeDate(2006, 3, 1);
    f.Opciones.HastaFecha = EncodeDate(2006, 3, 31);
    generar();
    // With one employee the records have fixed places: 0 to 2 the company, 3 TRA, 4 AYN, 5 DOM, 6
    // LDD, 7 FAB, 8 DAM, 9 ODL and 10 the closing record.
    EXPECT_EQ(f.ListaFichero.at(8), dam("00", "  "));
    run("UPDATE HCONTRAT SET FechaInicioContrato = '2007-03-04'");
    f.Opciones.DesdeFecha = EncodeDate(2007, 3, 1);
    f.Opciones.HastaFecha = EncodeDate(2007, 3, 31);
    generar();
    EXPECT_EQ(f.ListaFichero.at(8), dam("00", "C "));

    // Instructions, the flat rate and the youth guarantee of the contract.
    bonificacion(1, "2007-01-01", "2007-12-31", "32-Garantía juvenil");
    run("UPDATE HCONTRAT SET TarifaPlana = '1', ClaveColectivo = '1'");
    // The instructions are lines of name=value, and they feed both the FAB and the DAM record. The
    // sex is given in lower case here and must still come out as "1", where the 'Mujer' of the
    // set-up gives "2".
    run("UPDATE PERSONAL SET Sexo = 'hombre', Instrucciones = 'OcupacionCNO=5120\r\nGradoMinusvalia=33\r\n"
        "CondicionDesempleado=0\r\nMujerSubrepresentada=S\r\nCoeficienteTiempoParcial=500\r\nMujerReincorporada=0\r\n"
        "IncapacitadoReadmitido=I\r\nPrimerTrabajadorDeAutonomo=A\r\nRelacionLaboralCaracterEspecial=1234\r\n"
        "ExclusionSocial=3\r\nExclusionDeDesempleo=1\r\nRelevo=S\r\nCambioPuestoTrabajo=12\r\n"
        "IndicativoPerdidaBeneficios=34\r\nNumSSTrabajadorSustituido=281111111111'");
    generar();
    Fab fab;
    fab.fecha = "20070304";
    fab.nac = "19900520";
    fab.sexo = "1";
    fab.grado = "33";
    // The record must hold "P" here, not the 0 that the instruction CondicionDesempleado has.
    fab.desempleo = "P";
    fab.subrep = "S";
    fab.coef = "500";
    // The key is one character long in the contract and is filled up with blanks to the three
    // columns of the field.
    fab.clave = "1  ";
    fab.incap = "I";
    fab.prim = "A";
    fab.rel = "1234";
    fab.excl = "1";
    EXPECT_EQ(f.ListaFichero.at(7), fab.str());
    // Written out in full because several fields that dam() keeps fixed are filled here: the
    // number of the substituted worker, the "S" of Relevo, and the 12 and 34 of the last
    // instructions.
    EXPECT_EQ(f.ListaFichero.at(8), "DAM00000000" " " "281111111111" "0000000" "S" "0000000" "12" "34" " " +
                                        QString(14, '0') + "11" "C " "00000000");
}

TEST_P(AffiliationFileTest, ActivityPercentageOfAPartialCommunication)
{
    // The field holds tenths of a percent on three digits: "7" is 70 tenths and gives "070",
    // "50,5" gives "505". 99,9 is the largest value that fits, since 100 would need the four
    // digits 1000.
    for (const auto& [texto, esperado] : std::vector<std::pair<QString, QString>>{
             {"7", "070"}, {"50", "500"}, {"50,5", "505"}, {"99,9", "999"}, {"0,5", "005"}})
        EXPECT_EQ(TFicheroAfiliacion::PorcentajeTresCifras(texto), esperado) << texto.toStdString();
    for (const char* malo : {"100", "50,x", "-1"})
        EXPECT_THROW(TFicheroAfiliacion::PorcentajeTresCifras(malo), EFicheroAfiliacion) << malo;

    run("UPDATE PERSONAL SET FechaHuelga = '2024-03-10'");
    contrato(1, "2024-01-01");
    f.Opciones.Accion = "MC ";
    f.Opciones.comunicacion = Com::ERE;
    f.Opciones.Parcial = true;
    f.Opciones.PorcentajeActividad = "7";
    generar();
    // The percentage stands at column 51 of the FAB record, which is pct in Fab::str().
    EXPECT_EQ(f.ListaFichero.at(7).mid(51, 3), "070");
    f.Opciones.PorcentajeActividad = "100";
    EXPECT_THROW(generar(), EFicheroAfiliacion);
}

TEST_P(AffiliationFileTest, NothingGoesOutThatTheFileCannotHold)
{
    contrato(1, "2024-03-04");
    // Gives the reason for which the generator refused the file, or an empty text when it was
    // written. An empty result is therefore the success case in the checks below.
    auto motivo = [&] {
        try {
            generar();
        } catch (const EFicheroAfiliacion& e) {
            return e.Message;
        }
        return QString();
    };
    // A postal code of one character would shorten the locality record.
    run("UPDATE PERSONAL SET CodigoPostal = '2' WHERE CodigoOperario = 7");
    // The message must name the record, the employee and the column, so that the user can find the
    // value to correct.
    QString m = motivo();
    EXPECT_TRUE(m.contains("LDD") && m.contains("operario 7") && m.contains("CodigoPostal")) << m.toStdString();
    // A character outside the code page.
    run("UPDATE PERSONAL SET CodigoPostal = '28001', Nombre = 'GARCIA ŁOPEZ, JUAN' WHERE CodigoOperario = 7");
    m = motivo();
    EXPECT_TRUE(m.contains("AYN") && m.contains("Nombre")) << m.toStdString();
    // A failed youth-guarantee look-up counts as no row: the file goes out
    // without the guarantee, and the failure reaches the program's log.
    run("UPDATE PERSONAL SET Nombre = 'GARCIA LOPEZ, JUAN' WHERE CodigoOperario = 7");
    bonificacion(1, "2024-01-01", "2024-12-31", "32-Garantía juvenil");
    EXPECT_TRUE(motivo().isEmpty());
    // Shows first that the guarantee is found while the table is intact. Without this, the "00"
    // expected after the rename would prove nothing.
    EXPECT_TRUE(f.ListaFichero.contains(dam("11"))) << s(f.ListaFichero.join("\n"));
    // Makes the look-up of the guarantee fail. The column keeps its new name for the rest of the
    // test, so checks that need the bonus type have to come before this line.
    run("ALTER TABLE HBONIFIC RENAME COLUMN Tipo TO TipoBonificacion");
    {
        // the failures the payroll takes as "no value" go to the log
        LogCapturado registro;
        EXPECT_TRUE(motivo().isEmpty());
        EXPECT_TRUE(registro.texto().contains("Sentencia SQL: SELECT COUNT(*) FROM HBONIFIC")) << s(registro.texto());
    }
    EXPECT_TRUE(f.ListaFichero.contains(dam("00"))) << s(f.ListaFichero.join("\n"));
    // The concept number reaches the statement only as a number.
    f.Opciones = opcionesBase();
    f.Opciones.Accion = "ASA";
    f.Opciones.SituacionAdicional = "439";
    f.Opciones.NumeroConcepto = "116 OR 1=1";
    // The message has to quote the text as it was typed.
    EXPECT_TRUE(motivo().contains("116 OR 1=1"));
    // An unreadable presentation time.
    f.Opciones = opcionesBase();
    f.Opciones.HoraPresentacion = "nueve";
    EXPECT_THROW(generar(), EConvertError);
}

// The second item of a settlement of another contract is a number typed in
// the program's number format (decimal comma), or with a point: either way
// "1" lets the settlement's days into the vacation date of an MB.
TEST_P(AffiliationFileTest, SettlementItemReadsInTheProgramsNumberFormat)
{
    // The vacation date is counted from the end of this contract, 20 March.
    contrato(1, "2024-01-01", "2024-03-20");
    f.Opciones.Accion = "MB ";
    f.Opciones.Situacion = "54";
    struct Caso {
        const char* finiquitada;
        bool cuenta;  // its 2 days move the vacation date to 22/03/2024
    };
    // The first item is 2026 in all of them, so the second and third decide. The second must be
    // equal to 1, which leaves out 1,5, 0,1 and 2; a closing semicolon leaves the third item empty
    // and is accepted, while an "x" there is not.
    const Caso casos[] = {{"2026;1", true},     {"2026;1,0", true}, {"2026;1.0", true}, {"2026;1,00;", true},
                          {"2026;1,5", false},  {"2026;0,1", false}, {"2026;2", false}, {"2026;1,0;x", false}};
    for (const Caso& c : casos) {
        run("DELETE FROM NOMINA");
        // The payslip has another start date than the contract, 2023 instead of 2024. With the
        // same date it could count without its items being asked.
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, FechaInicioContrato, NominaFiniquitada, "
                    "DiasDeAlta) VALUES (7, 2024, 4, 'Finiquito', '2023-01-01', '%1', 2)")
                .arg(c.finiquitada));
        ASSERT_NO_THROW(generar()) << c.finiquitada;
        // Compares presence with the expected flag, so a record that should not be there fails as
        // well as one that is missing.
        EXPECT_EQ(f.ListaFichero.contains(fctVacaciones("20240322")), c.cuenta)
            << c.finiquitada << s(f.ListaFichero.join("\n"));
    }
    // An item that is no number stops the file with a message in Spanish.
    run("UPDATE NOMINA SET NominaFiniquitada = '2026;uno'");
    try {
        generar();
        ADD_FAILURE() << "no error for a settlement item that is no number";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message.contains("'uno' no es un número válido")) << s(e.Message);
    }
    // The row with "uno" would raise the same type of exception, so it goes before the time is
    // tested.
    run("DELETE FROM NOMINA");
    f.Opciones.HoraPresentacion = "nueve";
    try {
        generar();
        ADD_FAILURE() << "no error for a presentation time that is no time";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message.contains("'nueve' no es una hora válida")) << s(e.Message);
    }
}

TEST_P(AffiliationFileTest, SavedWholeWithLineEnds)
{
    contrato(1, "2024-03-04");
    f.GenerarFicheroAFI();
    const QString ruta = QDir(dir.path()).filePath("PRUEBA.AFI");
    // Guardar must add nothing of its own: the bytes on disk are the ones Codificar gives.
    TFicheroAfiliacion::Guardar(ruta, f.ListaFichero);
    QFile leido(ruta);
    ASSERT_TRUE(leido.open(QIODevice::ReadOnly));
    EXPECT_EQ(leido.readAll(), TFicheroAfiliacion::Codificar(f.ListaFichero));
    // The folder does not exist and is not created; the caller gets an exception instead of a file
    // lost in silence.
    EXPECT_THROW(TFicheroAfiliacion::Guardar(QDir(dir.path()).filePath("no/existe/X.AFI"), f.ListaFichero), EInOutError);
}

// TEST_P tests run only once their fixture is instantiated, and that goes by the name of the
// fixture. The derived window fixture therefore has its own line at the end, and does not repeat
// the tests above.
VOSKELT_DATAMODULE_BACKENDS(AffiliationFileTest);

// The option picker answered by a script: the option at Elegida, or cancelled.
struct SelectorAfiliacion : VentanasDialogos {
    // Index of the option to choose. A negative value, which is also the start value, answers as a
    // cancelled dialog.
    int Elegida = -1;
    int SeleccionOpciones(TDialogoOpciones& d) override
    {
        if (Elegida < 0)
            return mrCancelDialogo;
        d.Seleccionadas = {Elegida};
        return mrOkDialogo;
    }
};

// The desktop editor, scripted.
struct Editor : EditorArchivosTexto {
    QStringList abiertos;
    bool arranca = true;
    void Abrir(const QString& Ruta, const std::function<void()>& NoAbierto) override
    {
        // Noted before the outcome is known, so abiertos also lists the files whose editor did not
        // start.
        abiertos << Ruta;
        // The caller learns of an editor that does not start through this callback, not by an
        // exception or a result.
        if (!arranca && NoAbierto)
            NoAbierto();
    }
};

// Works on the same company and employee as the file tests, but goes through the window: abrir()
// fills the presets, the constructor reads them, and the tests press the buttons by calling their
// handlers.
class AffiliationWindowTest : public AffiliationFileTest {
protected:
    void TearDown() override
    {
        // The window goes first, while the base fixture is still up.
        v.reset();
        // Preset is static and would otherwise carry its values into the next test.
        TfNOMIMAFI::Preset = {};
        AffiliationFileTest::TearDown();
    }
    // Closes the window opened before, so a reference from an earlier call must not be used
    // afterwards. The presets have to be set before the constructor runs.
    TfNOMIMAFI& abrir(int desde = 0, int hasta = 0, const QString& palabra = QString())
    {
        v.reset();
        TfNOMIMAFI::Preset.DesdeOperario = desde;
        TfNOMIMAFI::Preset.HastaOperario = hasta;
        TfNOMIMAFI::Preset.DesdeFecha = DateToStr(EncodeDate(2024, 3, 1));
        TfNOMIMAFI::Preset.HastaFecha = DateToStr(EncodeDate(2024, 3, 31));
        TfNOMIMAFI::Preset.Comunicacion = palabra;
        v.reset(new TfNOMIMAFI);
        // The window belongs to v. If closing it also deleted it, the unique_ptr would delete it a
        // second time.
        v->setAttribute(Qt::WA_DeleteOnClose, false);
        return *v;
    }
    // In Qt setChecked does not emit clicked, so the handler is called by hand, after the button
    // is checked so that it finds the new state.
    static void pulsar(QRadioButton* r, void (TfNOMIMAFI::*h)(), TfNOMIMAFI& w)
    {
        r->setChecked(true);
        (w.*h)();
    }
    static std::string t(const QComboBox* c) { return c->currentText().toStdString(); }
    std::unique_ptr<TfNOMIMAFI> v;
    Editor editor;
    // Declared after editor because it refers to it: members are destroyed in reverse order, so
    // the seam is gone before the editor is.
    ScopedSeam<EditorArchivosTexto> seamEditor{editor};
};

TEST_P(AffiliationWindowTest, OptionHandlers)
{
    TfNOMIMAFI& w = abrir();
    pulsar(w.rbHuelga, &TfNOMIMAFI::rbHuelgaClick, w);
    EXPECT_EQ(t(w.EditAccion), "MIN-Mecanización de Inactividad");
    EXPECT_EQ(t(w.EditTipoInactividad), "2 -Huelga total");
    // isHidden asks about the widget's own state, so it also works when the window is not on the
    // screen.
    EXPECT_FALSE(w.PanelTotal->isHidden());
    // The same button gives "3 " under a strike and "F " under an ERE, as checked further down:
    // the type depends on the communication chosen before it, so the order of these calls matters.
    pulsar(w.rbParcial, &TfNOMIMAFI::rbParcialClick, w);
    EXPECT_EQ(t(w.EditTipoInactividad), "3 -Huelga parcial");
    EXPECT_FALSE(w.PanelPorcentaje->isHidden());
    // An end of strike has no percentage, so its panel goes away, and returning to the total
    // option must not bring back the panels of the start.
    pulsar(w.rbFin, &TfNOMIMAFI::rbFinClick, w);
    EXPECT_TRUE(w.PanelPorcentaje->isHidden());
    pulsar(w.rbTotal, &TfNOMIMAFI::rbTotalClick, w);
    EXPECT_EQ(t(w.EditTipoInactividad), "2 -Huelga total");
    EXPECT_TRUE(w.PanelInicio->isHidden());

    pulsar(w.rbERE, &TfNOMIMAFI::rbEREClick, w);
    EXPECT_EQ(t(w.EditAccion), "MC -Cambio de contrato (tipo/coeficiente)");
    EXPECT_EQ(t(w.EditSituacion), "69-Baja por suspensión temporal ERE");
    pulsar(w.rbParcial, &TfNOMIMAFI::rbParcialClick, w);
    EXPECT_EQ(t(w.EditTipoInactividad), "F -Suspensión parcial ERE");
    pulsar(w.rbTotal, &TfNOMIMAFI::rbTotalClick, w);
    EXPECT_EQ(t(w.EditTipoInactividad), "E -Suspensión total ERE");

    pulsar(w.rbReduccionCuotas, &TfNOMIMAFI::rbReduccionCuotasClick, w);
    EXPECT_EQ(t(w.EditAccion), "ASA-Anotación de periodos de situaciones adicionales de afiliación");
    EXPECT_EQ(t(w.EditSituacion), "01-Alta");
    EXPECT_EQ(t(w.EditTipoInactividad), " ");
    EXPECT_EQ(t(w.EditSituacionAdicional), "439-Reducción Cuotas Contribuciones Empresariales. Ley 12/22");
    EXPECT_FALSE(w.EditNumeroConcepto->isHidden());
    EXPECT_TRUE(w.PanelTotal->isHidden());
    pulsar(w.rbNinguna, &TfNOMIMAFI::rbNingunaClick, w);
    for (const QComboBox* c : {w.EditAccion, w.EditSituacion, w.EditTipoInactividad, w.EditSituacionAdicional})
        EXPECT_EQ(t(c), "") << c->objectName().toStdString();
    EXPECT_TRUE(w.EditEntidadGestora->isHidden());

    // The user's choice of action proposes a situation.
    w.EditAccion->setCurrentIndex(1);
    EXPECT_EQ(t(w.EditSituacion), "54-Baja no voluntaria");
    w.EditAccion->setCurrentIndex(4);
    EXPECT_EQ(t(w.EditSituacion), "");
    w.EditAccion->setCurrentIndex(0);
    EXPECT_EQ(t(w.EditSituacion), "01-Alta");
    // Size and last entry together notice a line lost from, or added to, the list.
    EXPECT_EQ(TfNOMIMAFI::TiposInactividad().size(), 97);
    EXPECT_EQ(TfNOMIMAFI::TiposInactividad().last(), "M4-SUSPENSIÓN PARCIAL. ERTE LIMITACIONES ACTIVIDAD RDL18/21");
}

TEST_P(AffiliationWindowTest, OpeningPresets)
{
    struct Caso {
        const char* palabra;
        const char *accion, *situacion, *tipo, *adicional;
        bool huelga, fin, reduccion;
    };
    // The words that the calling window passes in Preset.Comunicacion, with what each must leave
    // chosen. The start of a strike leaves the bare "3", not the list text "3 -Huelga parcial"
    // that the button gives.
    const Caso casos[] = {
        {"Inicio Contrato", "MA -Alta sucesiva", "01-Alta", " ", "", false, false, false},
        {"Fin Contrato", "MB -Baja", "54-Baja no voluntaria Despido.", " ", "", false, false, false},
        {"Inicio Huelga", "MIN-Mecanización de Inactividad", "", "3", "", true, false, false},
        {"Fin Huelga", "MIN-Mecanización de Inactividad", "", " ", "", true, true, false},
        {"Comunicacion Reduccion", "ASA-Anotación de periodos de situaciones adicionales de afiliación", "01-Alta", " ",
         "439-Reducción Cuotas Contribuciones Empresariales. Ley 12/22", false, false, true},
    };
    run("UPDATE PERSONAL SET Instrucciones = 'x=1\r\n%Huelga=SI' WHERE CodigoOperario = 7");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.palabra);
        TfNOMIMAFI& w = abrir(7, 7, c.palabra);
        EXPECT_EQ(t(w.EditAccion), c.accion);
        EXPECT_EQ(t(w.EditSituacion), c.situacion);
        EXPECT_EQ(t(w.EditTipoInactividad), c.tipo);
        EXPECT_EQ(t(w.EditSituacionAdicional), c.adicional);
        EXPECT_EQ(w.rbHuelga->isChecked(), c.huelga);
        EXPECT_EQ(w.rbFin->isChecked(), c.fin);
        EXPECT_EQ(w.rbReduccionCuotas->isChecked(), c.reduccion);
        EXPECT_EQ(w.EditNumeroConcepto->isHidden(), !c.reduccion);
        EXPECT_EQ(t(w.IndicadorImpresion), "S-Impresión resolución");
        // The word is used up by opening the window, so the next one opened without a word does
        // not repeat the communication.
        EXPECT_TRUE(TfNOMIMAFI::Preset.Comunicacion.isEmpty());
    }
    TfNOMIMAFI& w = abrir(7, 7);
    EXPECT_EQ(w.DesdeOperario->text(), "7");
    EXPECT_EQ(w.HastaOperario->text(), "7");
    EXPECT_EQ(w.DesdeFecha->text(), DateToStr(EncodeDate(2024, 3, 1)));
    EXPECT_EQ(w.OperarioActual, 7);
    // Without an employee the window offers the whole range, 0 to 9999, and starts at the first
    // day of the current month: the dates in the presets are then not used. From here on w refers
    // to a closed window.
    TfNOMIMAFI& todos = abrir(0, 0);
    EXPECT_EQ(todos.DesdeOperario->text(), "0");
    EXPECT_EQ(todos.HastaOperario->text(), "9999");
    EXPECT_EQ(todos.DesdeFecha->text(), DateToStr(PrimerDiaDelMes(Date())));
}

TEST_P(AffiliationWindowTest, SavesUnderTheAFIName)
{
    EXPECT_EQ(TfNOMIMAFI::NombreArchivoAFI("/a/PRUEBA.AFI"), "/a/PRUEBA.AFI");
    EXPECT_EQ(TfNOMIMAFI::NombreArchivoAFI("/a/PRUEBA"), "/a/PRUEBA.AFI");
    // The extension is compared with its capitals, so a lower-case one gets a second one added.
    // The last case shows that ".AFI" in a folder name does not count as an extension.
    EXPECT_EQ(TfNOMIMAFI::NombreArchivoAFI("/a/prueba.afi"), "/a/prueba.afi.AFI");
    EXPECT_EQ(TfNOMIMAFI::NombreArchivoAFI("/b.AFI/c"), "/b.AFI/c.AFI");

    contrato(1, "2024-03-04");
    TfNOMIMAFI& w = abrir(7, 7, "Inicio Contrato");
    w.FechaPresentacion->setText(DateToStr(EncodeDate(2024, 3, 15)));
    w.HoraPresentacion->setText("09:05");
    // The folder ends in ".AFI" so that the same rule is also tested on the path that is really
    // saved.
    const QString carpeta = QDir(dir.path()).filePath("red.AFI");
    QDir().mkpath(carpeta);
    // Prepares the replies in advance: the name for the save dialog, without its extension, and a
    // yes to the question about opening the file.
    user().file(carpeta + "/ENVIO").answer("C", "SI");
    w.pbConformeClick();
    const QString ruta = carpeta + "/ENVIO.AFI";
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << s(warnings().join("\n"));
    EXPECT_EQ(f.readAll(), TFicheroAfiliacion::Codificar(w.ListaFichero()));
    EXPECT_EQ(w.ListaFichero().size(), 11);
    // The name chosen in the dialog reaches the header at column 41, without its extension and
    // filled up to eight characters.
    EXPECT_EQ(w.ListaFichero().first().mid(41, 8), "ENVIO   ");
    EXPECT_EQ(editor.abiertos, QStringList{ruta});
    EXPECT_EQ(warnings().last(), "C: ¿Desea abrir el Fichero de afiliación AFI y visualizar su contenido?");
    // The default answer is NO, which is what a silent run depends on.
    EXPECT_EQ(user().messages.back().defaultValue, "NO");

    // The editor that cannot start: the warning names the file.
    editor.arranca = false;
    user().file(carpeta + "/ENVIO.AFI").answer("C", "SI").answer("A", "");
    w.pbConformeClick();
    const QString aviso =
        "A: ¡No se puede abrir el archivo con el Block de Notas!. Verifique que existe y que tiene instalado Notepad.\r\n" +
        ruta;
    EXPECT_EQ(warnings().last(), aviso);
    // The desktop's own editor, when the desktop has no program for the file.
    {
        // Within this block the real editor class takes the place of the scripted one, and the
        // simulated desktop receives its request. The seam restores the scripted editor at the end
        // of the block.
        EditorArchivosTexto delEscritorio;
        ScopedSeam<EditorArchivosTexto> usarlo{delEscritorio};
        EscritorioPrueba escritorio;
        escritorio.programa = false;
        user().file(carpeta + "/ENVIO.AFI").answer("C", "SI").answer("A", "");
        const int antes = warnings().size();
        w.pbConformeClick();
        EXPECT_EQ(escritorio.abiertas, QList<QUrl>{QUrl::fromLocalFile(ruta)});
        // Looks just at the warnings added by this click, and wants exactly one about the editor.
        EXPECT_EQ(warnings().mid(antes).filter("Block de Notas"), QStringList{aviso});
    }
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
}

TEST_P(AffiliationWindowTest, FailuresSaveNothingAndAskNothing)
{
    contrato(1, "2024-03-04");
    TfNOMIMAFI& w = abrir(7, 7, "Inicio Contrato");
    // An invalid "Hasta Fecha" is the only thing reported.
    w.HastaFecha->setText("31/13/x");
    // A second invalid field. The check stops at the date, so this one must not add a warning of
    // its own.
    w.DesdeOperario->setText("x");
    user().answer("A", "");
    w.pbConformeClick();
    EXPECT_EQ(warnings(), QStringList{"A: ¡La fecha de Hasta Fecha es incorrecta! Repita por favor."});
    EXPECT_EQ(w.Fichero->Opciones.Accion, "MA ");

    // A record the file cannot hold: the reason, no file and no question.
    w.HastaFecha->setText(DateToStr(EncodeDate(2024, 3, 31)));
    w.DesdeOperario->setText("7");
    run("UPDATE PERSONAL SET CodigoPostal = '2'");
    const QString ruta = QDir(dir.path()).filePath("MAL.AFI");
    // One name and one reply to the warning. A question about opening the file would have no reply
    // waiting and would be listed in user().unexpected.
    user().file(ruta).answer("A", "");
    w.pbConformeClick();
    ASSERT_FALSE(warnings().isEmpty());
    EXPECT_TRUE(warnings().last().startsWith("A: ¡No existen datos para guardar!\r\nRegistro LDD del operario 7"))
        << s(warnings().last());
    EXPECT_FALSE(QFile::exists(ruta));
    EXPECT_TRUE(editor.abiertos.isEmpty());
    EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));

    // A cancelled dialog asks nothing either.
    const int antes = warnings().size();
    w.pbConformeClick();
    EXPECT_EQ(warnings().size(), antes);
}

TEST_P(AffiliationWindowTest, PeculiarityChosenTwiceAndSilentRun)
{
    SelectorAfiliacion sel;
    ScopedSeam<VentanasDialogos> seam(sel);
    TfNOMIMAFI& w = abrir(7, 7, "Inicio Contrato");
    sel.Elegida = 0;
    w.EditPeculiaridadesClick();
    w.EditPeculiaridadesClick();
    // A choice is added to the text after a comma, and a repeated one is kept instead of dropped.
    EXPECT_EQ(w.EditPeculiaridades->text(), "015,015");
    sel.Elegida = -1;
    w.EditPeculiaridadesClick();
    // Cancelling leaves the earlier choices as they were.
    EXPECT_EQ(w.EditPeculiaridades->text(), "015,015");

    // A silent process takes "NO" for the question: the file is saved and
    // nothing is opened.
    contrato(1, "2024-03-04");
    form().GradoSilencioProceso = "Silenciosa";
    const QString ruta = QDir(dir.path()).filePath("CALLADO.AFI");
    // Just the file name is prepared, no reply to the question, because a silent run must not ask
    // it.
    user().file(ruta);
    w.pbConformeClick();
    form().GradoSilencioProceso.clear();
    EXPECT_TRUE(QFile::exists(ruta));
    EXPECT_TRUE(editor.abiertos.isEmpty());
    // The repeated choice reaches the file as well: the PES record holds 15 twice and zeros in the
    // rest of its field.
    EXPECT_TRUE(w.ListaFichero().at(3).startsWith("PES1515" + QString(62, '0')));
}

VOSKELT_DATAMODULE_BACKENDS(AffiliationWindowTest);

}  // namespace
