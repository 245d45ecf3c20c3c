// The payslip listing: the print tables' definitions, the ordinary and
// arrears fillers compared column by column, the window's presets, checks
// and guards, and a listing written as PDF through a print form; on both
// backends.
#include "components/QZLDatabase.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/ListadoNominas.h"
#include "payroll/TfNOMILNOM.h"
#include "platform/data/DBControls.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Seam.h"
#include "platform/data/Fields.h"
#include "tests/payroll/PayrollFixture.h"
#include "tests/platform/report/ReportTools.h"
#include "tests/platform/mail/SmtpTestServer.h"
#include "tests/platform/pdf/SignedPdf.h"
#include "tests/platform/pki/NssTestStore.h"
#include "genew/helpers/Ficheros.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/mail/Smtp.h"

#include <QCheckBox>
#include <QDir>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

namespace {

using namespace payrolltest;

// A payslip line: description, amount, salary concept, concept number, and
// the switches that hide it.
struct Linea {
    const char* descripcion;
    double importe;
    const char* salarial = "SI";
    // With concept 0 a line of amount 0 is still printed as a text line, while with this default
    // of 1 it is dropped; the ordinary payslip test uses both.
    int concepto = 1;
    const char* eventual = "NO";
    const char* oculto = "NO";
    // Stored beside the amount, not multiplied into it: importe goes to the table as given, so
    // price 0 is no contradiction.
    double cantidad = 1, precio = 0;
};

// Fixture of the listing tests. SetUp() stores the company, three employees and the rates;
// nomina() and lineas() add payslips; llenar() makes the two print tables and lets TListadoNominas
// fill them; cabecera(), numero() and lineasImpresas() read the result back. The reading methods
// need a fill before them, since they take table names and database from tablas. Payslips must be
// written before the fill, as later rows do not reach the print tables.
class PayslipListingTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        // A skip or fatal failure in the base SetUp() does not stop this one by itself, so nothing
        // is inserted unless the base came through.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The rates are chosen to tell their sources apart: 5.5 and 1.55 are the first pair for
        // unemployment, 6.7 and 1.6 the second, and 24 and 20 the employer's common rate with and
        // without its exception.
        run("INSERT INTO BASE (FechaVigencia, CCEmpresa, CCOperario, CCEmpresaExceptoIT, DesempleoEmpresa, "
            "DesempleoOperario, DesempleoEmpresa2, DesempleoOperario2, FPEmpresa, FPOperario, FogasaEmpresa, "
            "HEEEmpresa, PSVEmpresa) VALUES ('2000-01-01', 24, 4.7, 20, 5.5, 1.55, 6.7, 1.6, 0.6, 0.1, 0.2, 23.6, 5)");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, DNI, NumeroAfiliacion, CodigoSeccion, CentroTrabajo, "
            "CodigoBanco, CodigoSucursal, DigitosControl, NumeroCuenta, GrupoCotizacion) VALUES (1, 'Zoe', '111A', "
            "'280001', 'S1', 1, '2100', '0001', '12', '0123456789', 3)");
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, CodigoSeccion, CentroTrabajo) VALUES (2, 'Ana', 'S1', 1)");
        // The empty name is for the listing by name, where this employee must be sorted under X.
        run("INSERT INTO PERSONAL (CodigoOperario, Nombre, CodigoSeccion, CentroTrabajo) VALUES (3, '', 'S1', 1)");
        run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, FechaInicioContrato, "
            "PorcentajeReduccionJornad) VALUES (1, 1, 1, '2015-01-01', 12.5)");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato) VALUES (1, 'Indefinido')");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato) VALUES (2, 'Duracion Determinada a Tiempo Completo')");
        run("INSERT INTO CONTRATO (Codigo, TipoContrato) VALUES (3, 'Otro')");
        run("INSERT INTO CATEGORI (Codigo, Descripcion) VALUES (1, 'Oficial')");
        // 0.65 + 0.35 make the accident rate of 1 % that the listing tests expect. The company
        // parameters below hold 1 and 1, so a result of 2 would mean that the occupation was
        // passed over.
        run("INSERT INTO OCUPACION (Codigo, Descripcion, TipoIT, TipoIMS) VALUES ('a', 'Oficina', 0.65, 0.35)");
        run("UPDATE PARAGENE SET RazonSocial = 'Kessar SL', CIF = 'B12345678', Direccion = 'Calle 1', "
            "Poblacion = 'Bilbao'");
        // The module is made after PARAGENE is written, so that it reads the company data just
        // stored; parametros() comes after it.
        crear();
        parametros("NumeroAfiliacion = '4800001', TipoIT = 1, TipoIMS = 1");
        // The masters the listing reads, made as the listing makes them.
        for (const char* t : {"SECCION", "ENTIDAD"})
            tabla(t)->Close();
        // The table must exist before the insert, and the loop above has made it and closed it
        // again.
        run("INSERT INTO SECCION (Codigo, Nombre) VALUES ('S1', 'Taller')");
        run("INSERT INTO ENTIDAD (CodigoEntidad, CodigoSucursal, NombreEntidad, NombreSucursal, Poblacion) "
            "VALUES ('2100', '0001', 'Caixa', 'Centro', 'Bilbao')");
        // The same user code that filtros() puts into its filter.
        form().CodigoUsuarioActual = "ana";
    }
    void TearDown() override
    {
        // Tables and print services are released here because members are destroyed only after
        // TearDown(), when the base fixture has already taken its own things down.
        tablas.reset();
        seam.reset();
        PayrollTest::TearDown();
    }

    // Builds a payslip that adds up: 4.7 % of 1500 is 70.5, unemployment of 1.55 % is 23.25,
    // together 93.75, which leaves 1406.25. Deductions are stored as a negative total. Extra
    // columns go to the end of both lists, so columnas and valores must agree in number and order.
    void nomina(int operario, int ano, int mes, const QString& tipo, const QString& columnas = QString(),
                const QString& valores = QString())
    {
        // DiasDeAlta 28.4 and 2 days of illness add up to 30.4, which the listing prints as 30.
        run(QString("INSERT INTO NOMINA (CodigoOperario, Ano, Mes, TipoNomina, NumeroContrato, CodigoContrato, "
                    "CodigoCategoria, GrupoCotizacion, FechaInicioContrato, DiasDeAlta, DiasILTEnfermedad, BaseTarifa, "
                    "BaseATEP, BaseATEPOperario, BaseTarifaOperario, PorcentajeATEP, PorcentajeCC, DeduccionCC, "
                    "TotalDevengado, TotalDeducir, Liquido, CodigoOcupacion%1) VALUES (%2, %3, %4, '%5', 1, 1, 1, 3, "
                    "'2015-01-01', 28.4, 2, 1500, 1500, 1500, 1500, 1.65, 4.7, 70.5, 1500, -93.75, 1406.25, 'a'%6)")
                .arg(columnas.isEmpty() ? QString() : ", " + columnas)
                .arg(operario)
                .arg(ano)
                .arg(mes)
                .arg(tipo)
                .arg(valores.isEmpty() ? QString() : ", " + valores));
    }
    void lineas(int operario, int ano, int mes, const QString& tipo, const QList<Linea>& ls)
    {
        // Lines are numbered from 1 in the order of the list, so a second call for the same
        // payslip would repeat its keys.
        int n = 1;
        // The chained arg() calls replace the lowest place left, so a description with a percent
        // sign and a digit would be taken for a place. Quotes are not doubled either; texts with
        // quotes go through escribir() instead.
        for (const Linea& l : ls)
            run(QString("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, NumeroConcepto, "
                        "Descripcion, Cantidad, Precio, Importe, ConceptoSalarial, Eventual, Oculto) VALUES (%1, %2, "
                        "%3, '%4', %5, %6, '%7', %8, %9, %10, '%11', '%12', '%13')")
                    .arg(operario)
                    .arg(ano)
                    .arg(mes)
                    .arg(tipo)
                    .arg(n++)
                    .arg(l.concepto)
                    .arg(l.descripcion)
                    .arg(l.cantidad)
                    .arg(l.precio)
                    .arg(l.importe)
                    .arg(l.salarial)
                    .arg(l.eventual)
                    .arg(l.oculto));
    }

    // The engine's two tables, made as a listing makes them.
    struct Tablas {
        // Owns both tables: as children of this QObject they are deleted with it, so the two
        // pointers below must not be deleted by hand.
        QObject owner;
        TQZLTable* temporal = nullptr;
        TQZLTable* ltemporal = nullptr;
    };
    void crearTablas()
    {
        // The old pair goes before the new one is made, so that two sets of tables under the same
        // names do not live side by side.
        tablas.reset();
        tablas = std::make_unique<Tablas>();
        // Owner and tables get their names before CreacionTablaOK() is asked to create them.
        tablas->owner.setObjectName("fPRUEBA");
        tablas->temporal = new TQZLTable(&tablas->owner);
        tablas->temporal->setObjectName("Temporal");
        tablas->ltemporal = new TQZLTable(&tablas->owner);
        tablas->ltemporal->setObjectName("LTemporal");
        // ASSERT leaves only this function. Callers have to look at HasFatalFailure() before they
        // use the tables.
        ASSERT_TRUE(form().CreacionTablaOK(tablas->temporal, TListadoNominas::DefinicionTemporal(), -1));
        ASSERT_TRUE(form().CreacionTablaOK(tablas->ltemporal, TListadoNominas::DefinicionTemporalLineas(), -1));
    }
    // Without arguments this selects the ordinary payslips of 2024. FechaNomina lies outside that
    // year, so the printed date, 31 January 2025, cannot be mistaken for one taken from the
    // payslip.
    FiltrosListadoNominas filtros(const QStringList& tipos = {"1"}, const QString& desde = "01/01/2024",
                                  const QString& hasta = "31/12/2024")
    {
        FiltrosListadoNominas f;
        f.DesdeFecha = desde;
        f.HastaFecha = hasta;
        f.FechaNomina = "31/01/2025";
        f.TiposNomina = tipos;
        f.CodigoUsuario = "ana";
        return f;
    }
    // Runs a fill and answers the statements it ran.
    void llenar(const FiltrosListadoNominas& f)
    {
        // New tables for each fill, so that a test that fills several times reads only the rows of
        // the last one.
        crearTablas();
        if (HasFatalFailure())
            return;
        TListadoNominas l(f, *tablas->temporal, *tablas->ltemporal, &tablas->owner);
        // The log covers the fill alone and not the creation of the tables, so a statement found
        // in it was run by the listing.
        startLog();
        l.Llenar();
        stopLog();
    }
    // The header rows as "column=value" of the given columns, in key order.
    QString cabecera(int operario, const QString& columnas)
    {
        // The print tables may live in another database than the payslips, so the table's own
        // DatabaseName() goes with the query. The columns of a row come back joined by a bar.
        return sql("SELECT " + columnas + " FROM " + tablas->temporal->TableName() +
                       " WHERE CodigoOperario = " + QString::number(operario),
                   tablas->temporal->DatabaseName());
    }
    // The query answers in the number format of the fixture, 12,5 for example, so the text is
    // turned back with TextoANumero(). It expects one header row per employee and one column.
    double numero(int operario, const QString& columna) { return TextoANumero(cabecera(operario, columna)); }
    // The lines as "ConceptoSalarial|Linea|Descripcion|Devengos|Deducciones|Totales" in key order.
    QStringList lineasImpresas(int operario, const QString& columnas = "ConceptoSalarial, Linea, Descripcion, "
                                                                       "Devengos, Deducciones, Totales")
    {
        // Ordered by ConceptoSalarial before Linea: earnings under 1 come first, then deductions
        // and totals under 2. Empty parts are skipped, so an employee without lines gives an empty
        // list.
        return sql("SELECT " + columnas + " FROM " + tablas->ltemporal->TableName() + " WHERE CodigoOperario = " +
                       QString::number(operario) + " ORDER BY CampoClasificacion, ConceptoSalarial, Linea",
                   tablas->ltemporal->DatabaseName())
            .split("\r\n", Qt::SkipEmptyParts);
    }

    // Default settings, under which decimals are written with a comma and thousands with a point,
    // as in 1.500 and 12,5 of the expected texts.
    ScopedFormatSettings spanish{TFormatSettings()};
    std::unique_ptr<Tablas> tablas;
    // Declared before seam, which refers to it: members are destroyed in reverse order, so the
    // services outlive the seam.
    TServiciosImpresoModuloDatos servicios;
    // Engaged from construction, so the print services are in place before SetUp() runs, and
    // optional so that TearDown() can let go of them early.
    std::optional<ScopedSeam<ServiciosImpreso>> seam{std::in_place, servicios};
};

// Needs no database, hence a plain TEST: only the texts of the two definitions are looked at.
TEST(ListadoNominasDefinicion, TheTwoTablesAreDefinedAsThePrintFormsExpect)
{
    const QStringList t = TListadoNominas::DefinicionTemporal().split("\r\n");
    // One title, 78 columns and one index make the 80 lines.
    ASSERT_EQ(t.size(), 80);
    EXPECT_EQ(t[0].toStdString(), "Tabla Temporal");
    EXPECT_EQ(t[1].toStdString(), "/C/1/CampoClasificacion/ftString/40/*");
    EXPECT_EQ(t[4].toStdString(), "/C/4/Mes/ftInteger/0/*");
    EXPECT_EQ(t[5].toStdString(), "/C/4/TipoNomina/ftString/10/*");
    EXPECT_EQ(t[13].toStdString(), "/C/12/NumeroCopias/ftSmallInt/0/");
    EXPECT_EQ(t[78].toStdString(), "/C/77/CotizacionAdicionalSolidaridadEmp/ftFloat/0/");
    // The primary index joins the header to its lines, whose index starts with the same five
    // columns and adds ConceptoSalarial and Linea.
    EXPECT_EQ(t[79].toStdString(), "/I/1/<Primary>/CampoClasificacion;CodigoOperario;Ano;Mes;TipoNomina");
    const QStringList l = TListadoNominas::DefinicionTemporalLineas().split("\r\n");
    // One title, 13 columns and one index; here numbers and positions agree.
    ASSERT_EQ(l.size(), 15);
    EXPECT_EQ(l[0].toStdString(), "Tabla Temporal 2");
    EXPECT_EQ(l[7].toStdString(), "/C/7/Linea/ftSmallint/0/*");
    EXPECT_EQ(l[13].toStdString(), "/C/13/Totales/ftFloat/0/");
    EXPECT_EQ(l[14].toStdString(),
              "/I/1/<Primary>/CampoClasificacion;CodigoOperario;Ano;Mes;TipoNomina;ConceptoSalarial;Linea");
}

TEST_P(PayslipListingTest, TheSelectionStatementsAreBuiltAsGiven)
{
    FiltrosListadoNominas f = filtros({"1", "Extra"}, "01/03/2024", "31/05/2024");
    // The constructor takes references to both print tables, so they must exist even though these
    // statements do not read them.
    crearTablas();
    ASSERT_FALSE(HasFatalFailure());
    TListadoNominas l(f, *tablas->temporal, *tablas->ltemporal);
    // An ordinary payslip is dated on the first day of its month, built from Ano and Mes: year
    // 2024 and month 5 give 20240501, which lies between 1 March and 31 May. A range from the 2nd
    // of a month on would therefore leave that month out.
    EXPECT_EQ(s(l.SentenciaNominas()),
              "SELECT * FROM NOMINA WHERE ((CodigoOperario >= 0 AND CodigoOperario <= 9999) OR (CodigoOperario IS "
              "NULL)) AND ((GrupoCotizacion >= 0 AND GrupoCotizacion <= 11) OR (GrupoCotizacion IS NULL)) AND (Ano = "
              "2024) AND  CAST((CAST(Ano AS "
              "CHAR(4))+Right('00' + Cast(Mes as varchar), 2)+'01') AS DATETIME) >= " +
                  s(ValorASQL(QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0))))) +
                  " AND  CAST((CAST(Ano AS CHAR(4))+Right('00' + Cast(Mes as varchar), 2)+'01') AS DATETIME) <= " +
                  s(ValorASQL(QVariant(QDateTime(QDate(2024, 5, 31), QTime(0, 0))))) +
                  " AND (SUBSTRING(TipoNomina, 1, 8) IN ('1','Extra'))");
    TListadoNominas fin(filtros({"Finiquito"}, "01/03/2024", "31/05/2024"), *tablas->temporal, *tablas->ltemporal);
    // Settlements are chosen by the month they settle and not by their own. NominaFiniquitada
    // holds year, semicolon and month, as in 2024;12, so the year takes positions 1 to 4 and the
    // month 6 and 7.
    EXPECT_TRUE(s(fin.SentenciaNominas())
                    .ends_with("(SUBSTRING(TipoNomina, 1, 9) = 'Finiquito') AND  (SUBSTRING(NominaFiniquitada, 1, 4) "
                               ">= 2024) AND (SUBSTRING(NominaFiniquitada, 1, 4) <= 2024) AND "
                               "(SUBSTRING(NominaFiniquitada, 6, 2) >= 03) AND (SUBSTRING(NominaFiniquitada, 6, 2) <= "
                               "05)  ORDER BY CodigoOperario, Ano, Mes, TipoNomina"))
        << s(fin.SentenciaNominas());
    TListadoNominas atr(filtros({"Atrasos"}, "01/01/2025", "31/03/2025"), *tablas->temporal, *tablas->ltemporal);
    // Equal limits for the employee shrink to one comparison, while the contribution group keeps
    // its range and its NULL branch. Arrears are tied to one year and to months 01 to 03.
    EXPECT_EQ(s(atr.CondicionAtrasos("7", "7")),
              "(CodigoOperario = 7) AND (Ano = 2025) AND ((GrupoCotizacion >= 0 AND GrupoCotizacion <= 11) OR "
              "(GrupoCotizacion IS NULL)) AND (Mes >= 01 AND Mes <= 03) AND (TipoNomina = 'Atrasos')")
        << s(atr.CondicionAtrasos("7", "7"));
}

TEST_P(PayslipListingTest, AnOrdinaryPayslipFillsItsHeaderAndItsPrintableLines)
{
    nomina(1, 2024, 6, "1", "PorcentajeIRPF, BaseIRPF, DeduccionIRPF, DeduccionSolidaridad, ImporteExcesPrimerTramo",
           "10, 1500, 150, 3.5, 2.25");
    // The eight lines try each reason to print or drop. A text line with concept 0 stays though
    // its amount is 0; the line of 0 with a concept, the one marked eventual and the hidden one
    // go.
    lineas(1, 2024, 6, "1",
           {{"Salario", 1400}, {"Plus", 200}, {"Descuento salarial", -100}, {"Anticipo", -50, "NO"},
            {"Texto", 0, "NO", 0}, {"Cero", 0}, {"Eventual", 30, "SI", 1, "SI"}, {"Oculto", 30, "SI", 1, "NO", "SI"}});
    llenar(filtros({"1"}, "01/06/2024", "30/06/2024"));
    // Both identity columns show the company's number. The first column is X because the listing
    // is not ordered by name, and the 30 days come from 28.4 + 2.
    EXPECT_EQ(s(cabecera(1, "CampoClasificacion, Ano, Mes, TipoNomina, RazonSocial, Domicilio, NIF, CIF, "
                            "NumeroAfiliacionEmpresa, NumeroCopias, Nombre, NombreCategoria, NombreSeccion, "
                            "NombreEntidad, NombreSucursal, PoblacionSucursal, CodigoEntidad, DiasDeAlta, "
                            "FechaNominaEnLetras, PorcentajeReduccionJornada")),
              "X|2024|6|1|Kessar SL|Calle 1|B12345678|B12345678|4800001|2|Zoe|Oficial|Taller|Caixa|Centro|Bilbao|"
              "2100|30|31 de Enero de 2025|12,5");
    // Employer: CC 24 % of 1500; unemployment 5.5 %, training 0.6 %, fund 0.2 %;
    // accident 0.65 + 0.35 of the occupation.
    const struct {
        const char* columna;
        double valor;
    } esperado[] = {{"PorcentajeCCEmpresa", 24},        {"AportacionCCEmpresa", 360},
                    {"PorcentajeDesempleoEmpresa", 5.5}, {"AportacionDesempleoEmpresa", 82.5},
                    {"AportacionFPEmpresa", 9},          {"AportacionFogasaEmpresa", 3},
                    {"PorcentajeITIMS", 1},              {"AportacionITIMS", 15},
                    {"PorcentajeDesempleoOperario", 1.55}, {"AportacionDesempleoOperario", 23.25},
                    {"AportacionFPOperario", 1.5},       {"Liquido", 1406.25},
                    {"TotalDeducir", -93.75},            {"BaseTarifa", 1500}};
    // Each amount is its rate on 1500: 5.5 % gives 82.5, 0.6 % gives 9 and 1.55 % gives 23.25. Net
    // pay and total deductions are copied from the payslip and not taken from the printed lines.
    for (const auto& e : esperado)
        EXPECT_NEAR(numero(1, e.columna), e.valor, 1e-9) << e.columna;
    EXPECT_EQ(lineasImpresas(1).join("\n").toStdString(),
              "1|601|Salario|1400|0|0\n"
              "1|602|Plus|200|0|0\n"
              "1|603|Descuento salarial|-100|0|0\n"
              "2|604|Anticipo|0|-50|0\n"
              "2|605|Texto|0|0|0\n"
              "2|606||0|0|1450\n"
              "2|607|4,7% S/B. SEG.SOC. 1.500|0|70,5|0\n"
              "2|608|1,55% S/B. DESEMPLEO 1.500|0|23,25|0\n"
              "2|609|0,1% S/B. FORM.PROFES. 1.500|0|1,5|0\n"
              "2|610|10% S/B. I.R.P.F. 1.500|0|150|0\n"
              "2|611|Deduccion Solidaridad 1.500|0|3,5|0\n"
              "2|612|Cot.Adicional Solidaridad 2,25|0|2,25|0\n"
              "2|613||0|0|-251");
}

TEST_P(PayslipListingTest, TheEmployerCommonContingencyRateFollowsTheFullBonus)
{
    // The rate depends on year, contract start and bonus lines. In 2022 the 4 equals the 24 of
    // CCEmpresa less the 20 of CCEmpresaExceptoIT; the later years expect lower values for the
    // same bonus.
    const struct Case {
        int ano;
        const char* inicio;
        QStringList bonificaciones;  // Tipo|Porcentaje
        double tipo;
    } cases[] = {
        {2022, "2015-01-01", {"17-Reduccion CC excepto IT Mayores 65 años|100"}, 4},
        {2024, "2015-01-01", {"17-Reduccion CC excepto IT Mayores 65 años|100"}, 3.42},
        {2030, "2015-01-01", {"17-Reduccion CC excepto IT Mayores 65 años|100"}, 3.25},
        // Before 18 June 2010 no bonus counts as full.
        {2024, "2010-06-17", {"17-Reduccion CC excepto IT Mayores 65 años|100"}, 24},
        // Two rows never equal the reduction's type: a full bonus of another kind.
        {2024, "2015-01-01", {"17-Reduccion CC excepto IT Mayores 65 años|100", "01-Otra|50"}, 0},
    };
    for (const Case& c : cases) {
        // Payslips and bonus lines of the round before are removed, or their bonuses would count
        // in this one.
        run("DELETE FROM NOMINA");
        run("DELETE FROM LBONIFIC");
        nomina(1, c.ano, 3, "1");
        // nomina() writes a start in 2015. The case of 17 June 2010 lies one day before the limit
        // and must keep the full 24.
        run(QString("UPDATE NOMINA SET FechaInicioContrato = '%1'").arg(c.inicio));
        int n = 1;
        for (const QString& b : c.bonificaciones)
            run(QString("INSERT INTO LBONIFIC (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, Porcentaje, "
                        "IntervieneCP) VALUES (1, %1, 3, '1', %2, '%3', %4, 'SI')")
                    .arg(c.ano)
                    .arg(n++)
                    .arg(b.section('|', 0, 0))
                    .arg(b.section('|', 1, 1)));
        // The range covers only March of the case's year, the month of both the payslip and its
        // bonus lines.
        llenar(filtros({"1"}, QString("01/03/%1").arg(c.ano), QString("31/03/%1").arg(c.ano)));
        EXPECT_NEAR(numero(1, "PorcentajeCCEmpresa"), c.tipo, 1e-9) << c.ano << " " << c.inicio;
    }
    // The last fill was for March 2024, so its log holds the statement with these keys. The type
    // goes into it with its accent, as it was stored.
    EXPECT_TRUE(wasLogged("SELECT Porcentaje ClaveColectivo FROM LBONIFIC WHERE CodigoOperario = 1 AND Ano = 2024 AND "
                          "Mes = 3 AND TipoNomina = '1' AND Tipo = '17-Reduccion CC excepto IT Mayores 65 años'"))
        << s(loggedText());
}

TEST_P(PayslipListingTest, WorkerRatesFollowTheDeductionsRulesAndMissingRatesAreZero)
{
    // Contract class outside the table: the permanent rates, not the previous
    // payslip's; an employee excluded from unemployment prints none; a
    // missing occupation gives no accident rates and the run goes on.
    nomina(1, 2024, 6, "1");
    // Contract 2 is of fixed duration and full time, which takes the second pair of rates, 6.7 and
    // 1.6.
    run("UPDATE NOMINA SET CodigoContrato = 2 WHERE CodigoOperario = 1");
    nomina(2, 2024, 6, "1", "", "");
    // Three things change at once for employee 2: a contract class without rates of its own, an
    // occupation that does not exist, and a second contract, the one that carries the exclusion.
    run("UPDATE NOMINA SET CodigoContrato = 3, CodigoOcupacion = 'zz', NumeroContrato = 2 WHERE CodigoOperario = 2");
    run("INSERT INTO HCONTRAT (CodigoOperario, NumeroContrato, CodigoContrato, ExcluidoDesempleo) VALUES (2, 2, 3, "
        "'S')");
    llenar(filtros({"1"}, "01/06/2024", "30/06/2024"));
    EXPECT_NEAR(numero(1, "PorcentajeDesempleoEmpresa"), 6.7, 1e-9);
    // Employee 2 follows employee 1 in the run, so 6.7 here would mean that the rate of the
    // payslip before was kept.
    EXPECT_NEAR(numero(2, "PorcentajeDesempleoEmpresa"), 5.5, 1e-9);
    // The exclusion takes away the worker's part only; the employer's rate above is still 5.5.
    EXPECT_NEAR(numero(2, "PorcentajeDesempleoOperario"), 0, 1e-9);
    EXPECT_NEAR(numero(2, "AportacionDesempleoOperario"), 0, 1e-9);
    // The missing occupation gives 0 and not the accident rates of the company parameters.
    EXPECT_NEAR(numero(2, "PorcentajeITIMS"), 0, 1e-9);
    EXPECT_NEAR(numero(2, "AportacionITIMS"), 0, 1e-9);
    // No unemployment line is printed at all, not even one of 0, while the training line next to
    // it stays.
    EXPECT_FALSE(lineasImpresas(2).join("\n").contains("DESEMPLEO"));
    EXPECT_TRUE(lineasImpresas(2).join("\n").contains("FORM.PROFES."));

    // The regime 0163 computes the worker's part on the common-contingency base.
    parametros("RegimenSS = '0163'");
    // Only this base is raised, so the two sources can be told apart: 1.6 % of 2000 is 32, whereas
    // the accident base, still 1500, would give 24.
    run("UPDATE NOMINA SET BaseTarifaOperario = 2000 WHERE CodigoOperario = 1");
    llenar(filtros({"1"}, "01/06/2024", "30/06/2024"));
    EXPECT_NEAR(numero(1, "AportacionDesempleoOperario"), 32, 1e-9);
    EXPECT_TRUE(lineasImpresas(1).join("\n").contains("1,6% S/B. DESEMPLEO 2.000")) << s(lineasImpresas(1).join("\n"));
}

// Lines whose texts hold "|", line breaks, quotes and accents: the footer
// sums each by its own flags, the listing prints each description whole with
// its own amount.
TEST_P(PayslipListingTest, LineTextsWithSeparatorsQuotesAndAccentsKeepTheirAmounts)
{
    // Each text holds something that could break a row joined into one string: the bar between
    // columns, line breaks between rows, or quotes that end a literal.
    const struct {
        const char* descripcion;
        double importe;
        const char* ss;  // IntervieneSS
    } casos[] = {
        {"Plus | transporte |", 111.11, "SI"},
        {"Dietas\r\nde viaje\n", 222.22, "NO"},
        {"Horas 'extra' \"nocturnas\"", 333.33, "SI"},
        {"Antigüedad ñ, año €", 444.44, "SI"},
        {"|\r\n|''", 55.55, "SI"},
    };
    parametros("NuevoSistemaBonificacion = 'SI'");
    nomina(1, 2024, 6, "1");
    int linea = 0;
    double ss = 0, total = 0;
    for (const auto& c : casos) {
        ++linea;
        // The values are bound to the question marks and not pasted into the statement, so the
        // database stores each text unchanged.
        escribir("INSERT INTO LNOMINA (CodigoOperario, Ano, Mes, TipoNomina, Linea, OrigenConcepto, NumeroConcepto, "
                 "Descripcion, Cantidad, Precio, Importe, ConceptoSalarial, Eventual, Oculto, IntervieneSS, "
                 "IntervieneAT, IntervieneIRPF, RetribucionEspecie) VALUES (1, 2024, 6, '1', ?, 'X', ?, ?, 1, ?, ?, "
                 "'SI', 'NO', 'NO', ?, 'NO', 'SI', 'NO')",
                 {linea, linea, QString::fromUtf8(c.descripcion), c.importe, c.importe, QString::fromUtf8(c.ss)});
        // The expected sums grow with the lines: all five give 1166.65, and without the second,
        // which takes no part in social security, 944.43.
        total += c.importe;
        if (QString::fromUtf8(c.ss) == "SI")
            ss += c.importe;
    }
    ASSERT_FALSE(HasFatalFailure());
    // Recalculates the footer of the stored payslip from its lines, replacing the 1500 that
    // nomina() wrote. It must run before the footer is read.
    ASSERT_TRUE(n().CalculoPieNomina(1, 2024, 6, "1", 0, 0)) << s(warnings().join("\n"));
    const db::Result pie =
        leer("SELECT RemuneracionTotal, BaseIRPF, TotalDevengado FROM NOMINA WHERE CodigoOperario = 1 AND Ano = 2024");
    // leer() returns separate values, so a bar inside a text cannot shift the columns, as it would
    // in the joined text of sql().
    ASSERT_EQ(pie.rows.size(), 1);
    // Only lines with IntervieneSS count here, whereas the tax base and the total earned below
    // take all of them.
    EXPECT_NEAR(pie.rows[0].value(0).toDouble(), ss, 1e-6);
    EXPECT_NEAR(pie.rows[0].value(1).toDouble(), total, 1e-6);
    EXPECT_NEAR(pie.rows[0].value(2).toDouble(), total, 1e-6);

    llenar(filtros({"1"}, "01/06/2024", "30/06/2024"));
    // ConceptoSalarial 1 keeps the earnings and leaves out the deductions and totals that the
    // listing adds under 2.
    const db::Result impresas = leer("SELECT Descripcion, Devengos FROM " + tablas->ltemporal->TableName() +
                                         " WHERE CodigoOperario = 1 AND ConceptoSalarial = '1' ORDER BY Linea",
                                     {}, tablas->ltemporal->DatabaseName());
    // An ASSERT, because the loop below reads casos by the same index and must not run past its
    // end.
    ASSERT_EQ(impresas.rows.size(), int(std::size(casos)));
    for (int i = 0; i < impresas.rows.size(); ++i) {
        EXPECT_EQ(s(impresas.rows[i].value(0).toString()), casos[i].descripcion) << i;
        EXPECT_NEAR(impresas.rows[i].value(1).toDouble(), casos[i].importe, 1e-9) << casos[i].descripcion;
    }
}

// The full bonus's own switch decides the accident quota, whatever the text
// of the switch before it holds.
TEST_P(PayslipListingTest, AFullBonusIsReadColumnByColumn)
{
    // itims is 1 % of 1500 = 15 when the bonus does not reach the accident quota, and 0 when it
    // does. The cc texts imitate the next column or the next row: with SI|NO, a reading from
    // joined text would take NO for cp.
    const struct {
        const char *cc, *cp;
        double itims;
    } casos[] = {{"SI|NO", "SI", 0}, {"NO|SI", "NO", 15}, {"a\r\nb|", "SI", 0}, {"", "NO", 15}};
    for (const auto& c : casos) {
        // Names the case in a failure message, since the checks in the loop are alike for all.
        SCOPED_TRACE(c.cc);
        run("DELETE FROM NOMINA");
        run("DELETE FROM LBONIFIC");
        nomina(1, 2024, 6, "1");
        // A bonus of 100 % counts as full. Both switches are bound as parameters, so the bar and
        // the line break reach the columns unchanged.
        escribir("INSERT INTO LBONIFIC (CodigoOperario, Ano, Mes, TipoNomina, Linea, Tipo, Porcentaje, IntervieneCC, "
                 "IntervieneCP) VALUES (1, 2024, 6, '1', 1, '07-Bonificacion', 100, ?, ?)",
                 {QString::fromUtf8(c.cc), QString::fromUtf8(c.cp)});
        llenar(filtros({"1"}, "01/06/2024", "30/06/2024"));
        EXPECT_NEAR(numero(1, "AportacionITIMS"), c.itims, 1e-9);
    }
}

TEST_P(PayslipListingTest, ByNameTheUnnamedEmployeeSortsAsX)
{
    for (int o : {1, 2, 3})
        nomina(o, 2024, 6, "1");
    auto f = filtros({"1"}, "01/06/2024", "30/06/2024");
    // With this flag CampoClasificacion holds the name and no longer the fixed X. As it is the
    // first key column, it alone sets the order of the print.
    f.ListarPorNombre = true;
    llenar(f);
    // The unnamed employee 3 lands between the other two, as X sorts after A and before Z.
    EXPECT_EQ(s(sql("SELECT CampoClasificacion, CodigoOperario FROM " + tablas->temporal->TableName() +
                        " ORDER BY CampoClasificacion, CodigoOperario",
                    tablas->temporal->DatabaseName())),
              "Ana|2\r\nX|3\r\nZoe|1");
}

TEST_P(PayslipListingTest, SettlementsAcrossAYearAreSelectedByYearAndMonth)
{
    // Paid in January 2025 but settling December 2024, so it belongs to the range. The second one
    // settles April 2025 and does not.
    nomina(1, 2025, 1, "Finiquito", "NominaFiniquitada", "'2024;12'");
    nomina(2, 2025, 5, "Finiquito", "NominaFiniquitada", "'2025;04'");
    // From November to February the month limits run backwards: 12 is not below 02. Year and month
    // therefore have to be compared together and not each for itself.
    llenar(filtros({"Finiquito"}, "01/11/2024", "28/02/2025"));
    EXPECT_EQ(s(sql("SELECT CodigoOperario FROM " + tablas->temporal->TableName(), tablas->temporal->DatabaseName())),
              "1");
}

TEST_P(PayslipListingTest, ArrearsOfThreeMonthsPrintAsOnePayslip)
{
    for (int mes : {1, 2, 3}) {
        // The extra deductions are the same each month, so the totals are three times 1.5 and
        // three times 10.
        nomina(1, 2025, mes, "Atrasos", "DeduccionSolidaridad, DeduccionIRPF", "1.5, 10");
        lineas(1, 2025, mes, "Atrasos", {{"Salario", 100}, {"Plus", 20}});
    }
    // April lies outside the range; if it were taken, the base would be 6000 and not 4500.
    nomina(1, 2025, 4, "Atrasos");
    // Type 1 is asked for as well, yet the single payslip printed is the one of arrears.
    llenar(filtros({"Atrasos", "1"}, "01/01/2025", "31/03/2025"));
    // Year and month are 0 since the payslip covers several. The 90 days are three times 30, each
    // month rounded by itself; the sum of 3 x 30.4 would round to 91.
    EXPECT_EQ(s(cabecera(1, "Ano, Mes, TipoNomina, DiasDeAlta")), "0|0|Atrasos|90");
    EXPECT_NEAR(numero(1, "BaseTarifa"), 4500, 1e-9);
    // Each month opens with a heading line and numbers from month times 100 plus 1, and the totals
    // go on after the last month, from 304. Earnings are 3 x 120 = 360, and deductions are 211.5 +
    // 69.75 + 4.5 + 30 + 4.5 = 320.25.
    EXPECT_EQ(lineasImpresas(1).join("\n").toStdString(),
              "1|101|Atrasos Enero del 2025|0|0|0\n"
              "1|102|Salario|100|0|0\n"
              "1|103|Plus|20|0|0\n"
              "1|201|Atrasos Febrero del 2025|0|0|0\n"
              "1|202|Salario|100|0|0\n"
              "1|203|Plus|20|0|0\n"
              "1|301|Atrasos Marzo del 2025|0|0|0\n"
              "1|302|Salario|100|0|0\n"
              "1|303|Plus|20|0|0\n"
              "2|304||0|0|360\n"
              "2|305|SEG.SOC. |0|211,5|0\n"
              "2|306|DESEMPLEO |0|69,75|0\n"
              "2|307|FORM.PROFES. |0|4,5|0\n"
              "2|308|I.R.P.F. |0|30|0\n"
              "2|309|SOLIDARIDAD |0|4,5|0\n"
              "2|310||0|0|-320,25");

    // Grouped: one line per concept, quantity and price 0, amounts added.
    parametros("AgruparAtrasos = 'SI'");
    llenar(filtros({"Atrasos"}, "01/01/2025", "31/03/2025"));
    EXPECT_EQ(lineasImpresas(1, "Linea, Descripcion, Cantidad, Precio, Devengos").mid(0, 2).join("\n").toStdString(),
              "1|Salario|0|0|300\n2|Plus|0|0|60");
}

TEST_P(PayslipListingTest, ArrearsOfTwoYearsKeepEveryLine)
{
    // The same month in two years: numbered by month alone, as in the test above, both Decembers
    // would start at 1201 and share a key. The test therefore asks for the lines of both.
    nomina(1, 2024, 12, "Atrasos");
    lineas(1, 2024, 12, "Atrasos", {{"Salario 24", 100}});
    nomina(1, 2025, 12, "Atrasos");
    lineas(1, 2025, 12, "Atrasos", {{"Salario 25", 100}});
    llenar(filtros({"Atrasos"}, "01/12/2024", "31/12/2025"));
    const QString t = lineasImpresas(1, "Linea, Descripcion").join("\n");
    EXPECT_TRUE(t.contains("Salario 24")) << s(t);
    EXPECT_TRUE(t.contains("Salario 25")) << s(t);
    EXPECT_TRUE(t.contains("Atrasos Diciembre del 2025")) << s(t);
}

// ------------------------------------------------------------------ the window

TEST_P(PayslipListingTest, PresetsApplyOnlyWithAnEmployeeAndAreConsumed)
{
    // The presets are globals that other windows and tests write too, so they are set to a known
    // state first.
    InicialTipoDocumento.clear();
    InicialCodigoImpreso.clear();
    InicialDesdeOperario = 0;
    InicialHastaOperario = 0;
    // A date alone is not enough. While the employee limits are 0 the window must keep its own
    // dates, which the first check after it confirms.
    InicialDesdeFecha = "01/05/2024";
    {
        // The presets are read while the window is constructed, so they have to be set before this
        // line.
        TfNOMILNOM w;
        EXPECT_NE(s(w.DesdeFecha->text()), "01/05/2024");
        // Without a preset the ordinary type is already selected.
        EXPECT_TRUE(w.TipoSeleccionado("1"));
        EXPECT_TRUE(s(w.SentenciaImpresos()) ==
                    "SELECT Codigo, Descripcion, TipoDocumento FROM IMPRESO   WHERE TipoDocumento = 'Nomina'     OR "
                    "TipoDocumento = 'Nomina E-Mail'  ORDER BY Codigo")
            << s(w.SentenciaImpresos());
    }
    // Finiquito is found at the start of a longer text, Atrasos as it stands, and an unknown type
    // selects nothing instead of falling back to the ordinary one.
    const struct {
        const char* tipo;
        QStringList seleccion;
    } tipos[] = {{"Finiquito 2024", {"Finiquito"}}, {"Atrasos", {"Atrasos"}}, {"Nada", {}}};
    for (const auto& t : tipos) {
        // Set again in each round, since the window of the round before has used the presets up.
        InicialDesdeOperario = 5;
        InicialHastaOperario = 5;
        InicialHastaFecha = "31/05/2024";
        InicialDesdeCentroTrabajo = 0;
        InicialHastaCentroTrabajo = 99;
        InicialDesdeSeccion.clear();
        InicialHastaSeccion = "zzz";
        InicialDesdeGrupoCotizacion = 0;
        InicialHastaGrupoCotizacion = 99;
        InicialFechaNomina = "31/05/2024";
        InicialTipoNomina = t.tipo;
        InicialTipoDocumento = "Nomina E-Mail";
        TfNOMILNOM w;
        EXPECT_EQ(s(w.DesdeOperario->text()), "5");
        EXPECT_EQ(s(w.HastaSeccion->text()), "zzz");
        EXPECT_EQ(s(w.HastaGrupoCotizacion->text()), "99");
        EXPECT_EQ(w.Filtros().TiposNomina, t.seleccion) << t.tipo;
        // Back to 0, so the next window opened by hand does not start with this employee.
        EXPECT_EQ(InicialDesdeOperario, 0);
        // No form of the preset type: the two default types are offered.
        EXPECT_TRUE(w.SentenciaImpresos().contains("OR TipoDocumento = 'Nomina E-Mail'"));
    }
    // This global would otherwise carry the e-mail type into the next test.
    InicialTipoDocumento.clear();
}

TEST_P(PayslipListingTest, ValidationWarnsInOrderAndARunningListingHoldsTheWindow)
{
    TfNOMILNOM w;
    // Two errors at once, an employee that is not a number and no kind of issue selected, show
    // that the first one does not end the checks.
    w.EmisionNormal->setChecked(false);
    w.DesdeOperario->setText("x");
    // Warnings pile up in the fixture, so only those added after this point are compared.
    const int antes = warnings().size();
    w.pbListarClick();
    EXPECT_EQ(warnings().mid(antes),
              (QStringList{"A: ¡El valor de Desde Operario es incorrecto! Repita por favor.",
                           "A: ¡Debe especificar algún Tipo de Emisión!"}));
    EXPECT_FALSE(w.Listando);

    // Set by hand to stand for a listing in progress. The fields are still wrong, so a click that
    // went as far as the checks would add warnings.
    w.Listando = true;
    const int n = warnings().size();
    w.pbListarClick();
    EXPECT_EQ(warnings().size(), n);
    QCloseEvent cierre;
    // sendEvent() delivers at once, so the answer of the window can be read from the event on the
    // next line.
    QCoreApplication::sendEvent(&w, &cierre);
    EXPECT_FALSE(cierre.isAccepted());
    // Cleared so that the window is not left in the running state when it is destroyed.
    w.Listando = false;
}

TEST_P(PayslipListingTest, AListingToPdfShowsEachEmployeesLinesAndNetPay)
{
    // pdftotext reads the pages back and qpdf checks the structure of the file; a machine without
    // them cannot run this test.
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    VOSKELT_REQUIRE_PROGRAM("qpdf");
    // The form has a header, a line and a footer section. Each Camp names a column of the print
    // tables, so the texts looked for below depend on these names and on the two-decimal format.
    const QStringList instrucciones = {
        "[SISTEMA]", "InicioLineas=60", "AlturaLinea=5", "FinLineas=200", "[CABECERA]", "Font=DejaVu Sans;10",
        "Text=20;20;0;NOMINA", "Camp=60;20;0;Nombre", "Camp=120;20;0;CodigoOperario", "[LINEAS]",
        "Camp=20;0;0;Descripcion", "Camp=120;0;0;Devengos;;0.00", "Camp=150;0;0;Deducciones;;0.00", "[PIE]",
        "Text=20;210;0;LIQUIDO", "Camp=120;210;0;Liquido;;0.00"};
    // One Column=value entry each, later joined by line breaks. That is why the instructions
    // inside the last entry are joined by a middle dot: real line breaks would split them into
    // further columns.
    const QStringList fila = {"IMPRESO",          "Codigo=NOM",       "Descripcion=Nómina",
                              "TipoDocumento=Nomina", "Modo=Grafico", "Formato=A4",
                              "ImpresoraPorDefecto=Predeterminada", "Instrucciones=" + instrucciones.join("·")};
    // As with the masters in SetUp(), the table is opened once and closed before a row is added.
    tabla("IMPRESO")->Close();
    ASSERT_TRUE(TModuloDatos::InsertSQL(fila.join("\r\n"), "Database", "SustituirCRLF,NoSustituirComillaDoble"))
        << s(warnings().join("\n"));
    nomina(1, 2024, 6, "1");
    lineas(1, 2024, 6, "1", {{"Salario base", 1400}});
    nomina(2, 2024, 6, "1");
    // A net pay of its own for the second employee, so that a page showing the first one's figure
    // would be noticed.
    run("UPDATE NOMINA SET Liquido = 999.5 WHERE CodigoOperario = 2");
    lineas(2, 2024, 6, "1", {{"Horas extra", 300}});
    QTemporaryDir dir;
    TfNOMILNOM w;
    // The window loads its list of forms when it is constructed, so the form has to be stored
    // before w is declared.
    ASSERT_EQ(w.EditFormatoImpreso->count(), 1);
    w.DesdeFecha->setText("01/06/2024");
    w.HastaFecha->setText("30/06/2024");
    // With the preview off the listing goes straight to the output.
    w.VisualizacionPrevia->setChecked(false);
    w.NumeroCopias->setText("1");
    // The prefix PDF: followed by a path sends the output to that file in place of a printer.
    w.ImpresoraIncondicional = "PDF:" + dir.filePath("nominas.pdf");
    w.pbListarClick();
    EXPECT_FALSE(w.Listando);
    // The number of payslips of the run; the warnings are shown on failure because a listing that
    // stopped early explains itself there.
    EXPECT_EQ(w.NominasUltimoListado(), 2) << s(warnings().join("\n"));
    QProcess qpdf;
    qpdf.start("qpdf", {"--check", dir.filePath("nominas.pdf")});
    // Waits for the program to end before its exit code is read; without it the code could belong
    // to no finished run.
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
    // pdftotext ends each page with a form feed, so the split leaves one part more than there are
    // pages. Hence the check for at least two.
    const QStringList paginas = reporttools::pdfText(dir.filePath("nominas.pdf"), true).split('\f');
    ASSERT_GE(paginas.size(), 2);
    EXPECT_TRUE(paginas[0].contains("Zoe")) << s(paginas[0]);
    // The blanks between text and amount depend on the layout, so the pattern takes any number of
    // them.
    EXPECT_TRUE(paginas[0].contains(QRegularExpression("Salario base\\s+1400,00"))) << s(paginas[0]);
    EXPECT_TRUE(paginas[0].contains(QRegularExpression("LIQUIDO\\s+1406,25"))) << s(paginas[0]);
    // One employee per page: the second page must hold the second employee's line and net pay.
    EXPECT_TRUE(paginas[1].contains(QRegularExpression("Horas extra\\s+300,00"))) << s(paginas[1]);
    EXPECT_TRUE(paginas[1].contains(QRegularExpression("LIQUIDO\\s+999,50"))) << s(paginas[1]);
    // The run leaves no temporary table behind.
    EXPECT_FALSE(w.Listando);

    // On the printer, as the print dialog drives it ("Print to File (PDF)"):
    // the same lines and net pays on the printed pages.
    w.ImpresoraIncondicional.clear();
    // Prepares the answer to the print dialog. It must stand before the click, as the dialog opens
    // during the listing.
    user().printToFile(dir.filePath("impresas.pdf"));
    w.pbListarClick();
    // Nothing pending means that the prepared answer was used, so the dialog really opened.
    EXPECT_EQ(user().pending(), 0u);
    const QStringList impresas = reporttools::pdfText(dir.filePath("impresas.pdf"), true).split('\f');
    ASSERT_GE(impresas.size(), 2);
    EXPECT_TRUE(impresas[0].contains(QRegularExpression("Salario base\\s+1400,00"))) << s(impresas[0]);
    EXPECT_TRUE(impresas[0].contains(QRegularExpression("LIQUIDO\\s+1406,25"))) << s(impresas[0]);
    EXPECT_TRUE(impresas[1].contains(QRegularExpression("Horas extra\\s+300,00"))) << s(impresas[1]);
    EXPECT_TRUE(impresas[1].contains(QRegularExpression("LIQUIDO\\s+999,50"))) << s(impresas[1]);
}

// Also instantiated for the mail fixture further down, which derives from this one but is a suite
// of its own to googletest.
VOSKELT_DATAMODULE_BACKENDS(PayslipListingTest);

// ------------------------------------------------------------ payslip by e-mail

const smtptest::Certificado& CertificadoPrueba()
{
    // Made at the first call and shared by all the tests of the program. An empty cert means that
    // it could not be made, and the tests that need it then skip.
    static smtptest::Certificado c;
    return c;
}

// The desktop mail program of the tests: answers as told.
struct ProgramaCorreoPrueba : mail::ProgramaCorreo {
    // Keeps what the caller handed over for the checks. Only recipients, subject and attachments
    // are recorded; copies and body are ignored.
    int NuevoCorreo(const QStringList& Para, const QStringList&, const QStringList&, const QString& Asunto,
                    const QString&, const QStringList& Adjuntos) override
    {
        para = Para;
        asunto = Asunto;
        // Only the attachments of the latest call are kept, so their number can be compared with a
        // single mail.
        adjuntos.clear();
        for (const QString& a : Adjuntos) {
            QFile f(a);
            // A file that cannot be opened adds an empty entry, so the count still matches the
            // files handed over.
            adjuntos << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        }
        ++llamadas;
        // respuesta chooses between the two answers the sender must handle: delivered, or no mail
        // program present.
        return respuesta ? mail::CorreoEntregado : mail::CorreoSinPrograma;
    }
    QStringList para;
    QString asunto;
    QList<QByteArray> adjuntos;  // read while the files exist
    // Counted also when the answer is a refusal; tests that run several cases set it back to 0.
    int llamadas = 0;
    bool respuesta = true;
};

// A text that appears nowhere else, so finding it in the log or in a message can only mean that
// the password got there.
const char* const kClave = "s3creta-Clave";

// The company's signing certificate, in a throw-away NSS store made once.
struct AlmacenFirma {
    nsstest::Store store;
    QString huella;
    QString error;
    AlmacenFirma()
    {
        // A constructor cannot use ASSERT, so a failure is kept as text in error.
        // usarAlmacenFirma() turns it into a failed test.
        error = store.create();
        // The certificate is added only to a store that was made. huella then names it in the
        // company settings, and a problem here lands in the same error text.
        if (error.isEmpty())
            huella = store.addSelfSigned("empresa", "CN=Nominas de Prueba", "2024", error);
    }
};
AlmacenFirma& Almacen()
{
    // Built at the first use, so programs that run no signing test make no store.
    static AlmacenFirma a;
    return a;
}

// Fixture of the payslip sent by mail. It adds to the listing fixture a print form, a mail format,
// one payslip of February 2024 and a temporary folder of its own. correo() sets the mail client
// and renews the module, enviar() sends and records the statements, and restos() shows what is
// left on disk. The settings it changes are global to the program, so SetUp() saves them and
// TearDown() puts them back.
class PayslipMailTest : public PayslipListingTest {
protected:
    void SetUp() override
    {
        PayslipListingTest::SetUp();
        // The parent SetUp() has the same early return, so a skip there has to be noticed again at
        // this level.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A shorter form than in the PDF test: name, line description, earnings and net pay are
        // enough to recognise the attachment.
        const QStringList instrucciones = {
            "[SISTEMA]", "InicioLineas=60", "AlturaLinea=5", "FinLineas=200", "[CABECERA]", "Font=DejaVu Sans;10",
            "Text=20;20;0;NOMINA", "Camp=60;20;0;Nombre", "[LINEAS]", "Camp=20;0;0;Descripcion",
            "Camp=120;0;0;Devengos;;0.00", "[PIE]", "Text=20;210;0;LIQUIDO", "Camp=120;210;0;Liquido;;0.00"};
        const QStringList fila = {"IMPRESO", "Codigo=NOM", "Descripcion=Nómina", "TipoDocumento=Nomina",
                                  "Modo=Grafico", "Formato=A4", "ImpresoraPorDefecto=Predeterminada",
                                  "Instrucciones=" + instrucciones.join("·")};
        tabla("IMPRESO")->Close();
        ASSERT_TRUE(TModuloDatos::InsertSQL(fila.join("\r\n"), "Database", "SustituirCRLF,NoSustituirComillaDoble"));
        // The address lets the mail go out without a question, and the entry in Instrucciones
        // picks the format FN stored next.
        run("UPDATE PERSONAL SET DirecCorreoElectronico = 'zoe@example.com', Instrucciones = "
            "'FormatoEMailNomina=FN' WHERE CodigoOperario = 1");
        // The words between dollar signs are filled in per mail. The bar in the subject lies
        // between two of them, so a format read as joined text would be cut there.
        run("INSERT INTO EMAILFMT (Codigo, Idioma, TipoDocumento, Modo, Formato, PrefijoDocumento, Asunto, Cuerpo) "
            "VALUES ('FN', 'ES', 'Nomina', 'Normal', 'Texto', 'NOMINA', 'Su $TipoDocumento$ $NumeroDocumento$ | "
            "$FechaDocumento$', 'Hola $PersonaContacto$, adjuntamos su $TipoDocumento$.')");
        // February of a leap year, so the document date has to come out as the 29th.
        nomina(1, 2024, 2, "1");
        lineas(1, 2024, 2, "1", {{"Salario base", 1400}});
        anteriorTemporal = RutasInstalacion().DirectorioTemporal;
        // The installation's temporary folder becomes one that belongs to this test, so any file
        // found in it was left by the code under test.
        RutasInstalacion().DirectorioTemporal = temporal.path();
        // Saved before it is changed, since TearDown() writes this value back.
        anteriorRetardo = StartupSettings().RetardoGrabacionPDF;
        StartupSettings().RetardoGrabacionPDF = 1000;
        // Only saved here; usarAlmacenFirma() changes it in the signing tests.
        anteriorAlmacen = TModuloDatos::CarpetaCertificadosUsuario();
    }
    void TearDown() override
    {
        // Still null when SetUp() ended before saving it; the certificate folder is then left as
        // it is.
        if (!anteriorAlmacen.isNull())
            TModuloDatos::SetCarpetaCertificadosUsuario(anteriorAlmacen);
        RutasInstalacion().DirectorioTemporal = anteriorTemporal;
        StartupSettings().RetardoGrabacionPDF = anteriorRetardo;
        // Last, because the module and the tables that the parent releases are no longer needed
        // once the settings are back.
        PayslipListingTest::TearDown();
    }

    // The company's mail settings; the module created again to read them.
    void correo(const QString& cfg, const QString& paragene = QString())
    {
        // paragene holds further assignments and must start with a comma, as it is put right
        // behind the first value. There is no WHERE, so the settings apply to the whole table.
        run("UPDATE PARAGENE SET CfgCorreoElectronico = " + q(cfg) + paragene);
        crear();
        // Set again after crear(), as in SetUp(), so the rest of the test still runs as the user
        // with the listing right.
        form().CodigoUsuarioActual = "ana";
    }
    QString smtp(quint16 puerto)
    {
        // One Name=value per line. The port is the only part that varies, since the test server
        // reports its own.
        return "ClienteSMTP=Indy\r\nServidorSMTP=127.0.0.1\r\nPuertoSSL=" + QString::number(puerto) +
               "\r\nNivelSeguridad=TLS\r\nCodigoUsuarioSMTP=envios@example.com\r\nClaveAccesoSMTP=" + kClave +
               "\r\nCuentaFromSMTP=envios@example.com";
    }
    smtptest::SmtpTestServer::Opciones tls(smtptest::SmtpTestServer::Modo modo = smtptest::SmtpTestServer::Modo::Normal)
    {
        // The server offers STARTTLS with the same certificate that the tests give to EnvioSmtp,
        // so the client can check it. modo decides whether the login is accepted.
        smtptest::SmtpTestServer::Opciones o;
        o.modo = modo;
        o.starttls = true;
        o.cert = CertificadoPrueba().cert;
        o.key = CertificadoPrueba().key;
        return o;
    }
    // Doubles the quotes inside the text and puts it between quotes. The copy is needed because
    // replace() changes the string it is called on.
    QString q(const QString& t) { return "'" + QString(t).replace("'", "''") + "'"; }
    // Files left in the installation's temporary folder.
    QStringList restos() const { return QDir(temporal.path()).entryList(QDir::Files); }
    // Every text the user was shown.
    QString mensajes()
    {
        // Joined into one text, so that a search finds a phrase or the password in any message.
        QStringList t;
        for (const auto& m : user().messages)
            t << m.text;
        return t.join("\n");
    }
    bool enviar(int mes, const QString& tipo, const QString& opciones, int ano = 2024)
    {
        // Only the sending is logged, so the statements that prepare the test cannot satisfy or
        // spoil a check.
        startLog();
        const bool r = n().EnviarNominaPorEMail(1, ano, mes, tipo, opciones);
        // The log is closed before the result is returned; its text stays available to the checks
        // of the caller.
        stopLog();
        return r;
    }

    // The signing certificate of the store in use (and the store), or a
    // failure of the test when the store could not be made.
    QString usarAlmacenFirma()
    {
        // The macros return without a value, which a function returning QString does not allow, so
        // they stand in a lambda without result. They leave only the lambda: callers must look at
        // HasFatalFailure() and IsSkipped() themselves.
        [&] {
            VOSKELT_REQUIRE_PROGRAM("certutil");
            ASSERT_TRUE(Almacen().error.isEmpty()) << s(Almacen().error);
        }();
        // From here on certificates are looked up in the throw-away store, until TearDown()
        // restores the folder.
        TModuloDatos::SetCarpetaCertificadosUsuario(Almacen().store.database());
        return Almacen().huella;
    }

    // QTemporaryDir removes its folder when the fixture is destroyed, which is after TearDown()
    // has pointed the installation elsewhere.
    QTemporaryDir temporal;
    QString anteriorTemporal;
    QString anteriorAlmacen;
    int anteriorRetardo = 0;
};

TEST_P(PayslipMailTest, ThePayslipGoesOutAsAPdfOverStartTlsWithItsFormat)
{
    VOSKELT_REQUIRE_PROGRAM("pdftotext");
    if (CertificadoPrueba().cert.isEmpty())
        VOSKELT_SKIP_MISSING() << "openssl is needed for the throw-away certificate";
    // The server comes first, as its port is needed for the settings that correo() writes below.
    smtptest::SmtpTestServer srv(tls());
    mail::EnvioSmtp envio(5, CertificadoPrueba().cert);
    // Puts the test's sender in the place of the usual one, so that it knows the throw-away
    // certificate.
    ScopedSeam<mail::EnvioSmtp> usar(envio);
    correo(smtp(srv.puerto()));
    ASSERT_TRUE(enviar(2, "1", QString())) << s(mensajes());
    EXPECT_TRUE(wasLogged("SELECT DirecCorreoElectronico FROM PERSONAL   WHERE CodigoOperario = 1"));
    const auto r = srv.recibidos();
    // One mail and no more; an ASSERT, as the lines below read the first element.
    ASSERT_EQ(r.size(), 1);
    // The mail has to travel encrypted, after STARTTLS, and with the account from the settings.
    EXPECT_TRUE(r[0].cifrado);
    EXPECT_EQ(r[0].usuario, "envios@example.com");
    EXPECT_EQ(r[0].destinos.value(0), "<zoe@example.com>");
    const smtptest::Partes p = smtptest::Desmontar(r[0].datos);
    // February 2024 ends on the 29th.
    EXPECT_EQ(s(smtptest::DecodificarCabecera(p.cabeceras.value("SUBJECT"))),
              "Su Nómina Ope.1_Mes.Febrero_Año.2024_1 | 29/2/2024");
    // The contact is the employee's name and the document type is the form's description, with its
    // accent.
    EXPECT_EQ(s(p.texto), "Hola Zoe, adjuntamos su Nómina.");
    ASSERT_EQ(p.adjuntos.size(), 1);
    // The format's prefix, then employee, month, year and payslip type, the same parts as in the
    // subject.
    EXPECT_EQ(s(p.adjuntos[0].first), "NOMINA_Ope.1_Mes.Febrero_Año.2024_1.pdf");
    // pdftotext needs a file, so the received bytes are written out. The file lies in the observed
    // folder and must be removed before restos() is checked.
    QFile pdf(QDir(temporal.path()).filePath("recibido.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(p.adjuntos[0].second);
    pdf.close();
    const QString texto = reporttools::pdfText(pdf.fileName(), true);
    EXPECT_TRUE(texto.contains("Zoe")) << s(texto);
    EXPECT_TRUE(texto.contains(QRegularExpression("Salario base\\s+1400,00"))) << s(texto);
    QFile::remove(pdf.fileName());
    EXPECT_EQ(restos(), QStringList());
    // The listing was asked for that month and that employee only.
    EXPECT_EQ(s(InicialDesdeFecha + " " + InicialHastaFecha + " " + InicialFechaNomina), "1/2/2024 1/2/2024 29/2/2024");
    // The password reaches neither the statements nor the user.
    EXPECT_FALSE(loggedText().contains(kClave));
    EXPECT_FALSE(mensajes().contains(kClave));
}

TEST_P(PayslipMailTest, NoEnviarMakesAndStoresTheFileButSendsNothing)
{
    ProgramaCorreoPrueba programa;
    ScopedSeam<mail::ProgramaCorreo> usar(programa);
    correo("ClienteSMTP=Outlook\r\nClienteSMTP(Masivo)=Outlook");
    // After correo(), which makes the module anew, so that the parameter is set on the one that
    // sends.
    parametros("GuardarNominaPDFEMailBD = 'SI'");
    // Two options in one text: Masivo takes the client for bulk mail, and No Enviar stops before
    // the mail program is called.
    ASSERT_TRUE(enviar(2, "1", "Masivo,No Enviar")) << s(mensajes());
    EXPECT_EQ(programa.llamadas, 0);
    // The key of the stored file joins employee, year, month and type with bars, 1|2024|2|1, as
    // payslips are identified.
    EXPECT_EQ(s(sql("SELECT TipoObjeto, Nombre FROM BLOBTAB WHERE NombreTabla = 'NOMINA' AND ClaveTabla = "
                    "'1|2024|2|1' AND IdObjeto = 'PDFEMail'")),
              "PDF|NOMINA_2024_2_1");
    // Fetching writes the stored object to a file and returns its path; that file too has to go
    // before the folder is checked.
    const QString guardado = m().GetArchivoEnBLOBTAB("NOMINA", "1|2024|2|1", "PDFEMail",
                                                     QDir(temporal.path()).filePath("guardado.pdf"));
    QFile f(guardado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every PDF starts with this mark, so the stored object is a real file and not a path or an
    // empty value.
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    f.close();
    QFile::remove(guardado);
    EXPECT_EQ(restos(), QStringList());
}

TEST_P(PayslipMailTest, WhatTheDesktopProgramIsHandedAndWhatItAnswers)
{
    // Without an address and without the SMTP client nobody is asked: the
    // mail goes to the program with the employee as recipient.
    run("UPDATE PERSONAL SET DirecCorreoElectronico = '' WHERE CodigoOperario = 1");
    // A payslip of arrears beside the ordinary one of SetUp(), since the two are listed and named
    // differently.
    nomina(1, 2025, 3, "Atrasos");
    lineas(1, 2025, 3, "Atrasos", {{"Salario", 10}});
    ProgramaCorreoPrueba programa;
    ScopedSeam<mail::ProgramaCorreo> usar(programa);
    // Arrears are listed for the whole year, 1 January to 31 December, and their name carries
    // Atrasos in place of a month. The document date is still the end of the payslip's month, 31
    // March.
    const struct {
        const char* nombre;
        const char* cliente;
        int ano, mes;
        const char* tipo;
        bool respuesta;
        const char* asunto;
        const char* fechas;
    } casos[] = {
        {"ordinary", "Outlook", 2024, 2, "1", true, "Su Nómina Ope.1_Mes.Febrero_Año.2024_1 | 29/2/2024",
         "1/2/2024 1/2/2024"},
        {"arrears", "Outlook", 2025, 3, "Atrasos", true, "Su Nómina Ope.1_Atrasos_Año.2025_Atrasos | 31/3/2025",
         "1/1/2025 31/12/2025"},
        {"refused by the program", "Outlook", 2024, 2, "1", false, "", ""},
        {"refused, with the default client", "Por Defecto", 2024, 2, "1", false, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The client changes per case, and correo() renews the module so that it is read.
        correo(QString("ClienteSMTP=") + c.cliente);
        programa.respuesta = c.respuesta;
        programa.llamadas = 0;
        // Emptied so that back() below belongs to this case.
        user().messages.clear();
        // The answer of the program is passed on: a refusal must not be reported as sent.
        EXPECT_EQ(enviar(c.mes, c.tipo, QString(), c.ano), c.respuesta) << s(mensajes());
        // Exactly one call also after a refusal, so there is no second try, not even with the
        // default client.
        EXPECT_EQ(programa.llamadas, 1);
        if (c.respuesta) {
            EXPECT_EQ(s(programa.asunto), c.asunto);
            EXPECT_EQ(s(InicialDesdeFecha + " " + InicialHastaFecha), c.fechas);
        } else {
            // Told where a server goes.
            ASSERT_FALSE(user().messages.empty());
            EXPECT_EQ(s(user().messages.back().kind), "E");
            EXPECT_TRUE(user().messages.back().text.startsWith(
                "¡No hay ningún programa de correo en este equipo que pueda enviar el mensaje!"))
                << s(user().messages.back().text);
        }
        // Neither the payslip's listing nor its mail ends the program.
        EXPECT_EQ(fx->terminaciones, 0) << s(mensajes());
        // The files handed to the program are removed in both outcomes, which is why the test
        // program reads them during the call.
        EXPECT_EQ(restos(), QStringList());
    }
    for (const auto& msg : user().messages)
        EXPECT_NE(msg.kind.toStdString(), "P") << s(msg.text);
}

TEST_P(PayslipMailTest, WithoutAnAddressTheSmtpClientAsksAndAnEmptyAnswerStops)
{
    run("UPDATE PERSONAL SET DirecCorreoElectronico = NULL WHERE CodigoOperario = 1");
    correo("ClienteSMTP=Indy\r\nServidorSMTP=127.0.0.1");
    // The answer is prepared before the sending. An empty text stands for a user who gives no
    // address.
    user().answer("P", "");
    EXPECT_FALSE(enviar(2, "1", QString()));
    ASSERT_FALSE(user().messages.empty());
    // The question is the last message, so stopping brings no further error to the user.
    EXPECT_EQ(s(user().messages.back().text), "Introduzca la dirección de Correo Electrónico:");
    // The form's table is not even read, so the address is settled before any listing starts.
    EXPECT_FALSE(wasLogged("IMPRESO"));  // nothing listed
    EXPECT_EQ(restos(), QStringList());
}

TEST_P(PayslipMailTest, AFailedSendIsReportedAndLeavesNoFile)
{
    if (CertificadoPrueba().cert.isEmpty())
        VOSKELT_SKIP_MISSING() << "openssl is needed for the throw-away certificate";
    // First a server that refuses the login, then one that no longer runs: an error in the
    // dialogue and an error on connecting.
    for (const bool parado : {false, true}) {
        SCOPED_TRACE(parado ? "stopped server" : "refused login");
        quint16 puerto = 0;
        // Held in an optional so that it can be stopped in the middle of the round.
        std::optional<smtptest::SmtpTestServer> srv(std::in_place, tls(smtptest::SmtpTestServer::Modo::RechazaClave));
        // Taken while the server still runs. After the reset nobody listens on this port, which
        // makes the connection fail.
        puerto = srv->puerto();
        if (parado)
            srv.reset();
        mail::EnvioSmtp envio(3, CertificadoPrueba().cert);
        ScopedSeam<mail::EnvioSmtp> usar(envio);
        correo(smtp(puerto));
        user().messages.clear();
        EXPECT_FALSE(enviar(2, "1", QString()));
        EXPECT_TRUE(mensajes().contains("Error en el envío (SMTP)")) << s(mensajes());
        // The login is what fails in the first round, so its error text is the likeliest place for
        // the password to slip out.
        EXPECT_FALSE(mensajes().contains(kClave));
        EXPECT_FALSE(loggedText().contains(kClave));
        // Only the round with a refused login still has a server to ask; it must not have accepted
        // any mail.
        if (srv) {
            EXPECT_TRUE(srv->recibidos().isEmpty());
        }
        EXPECT_EQ(restos(), QStringList());
    }
}

TEST_P(PayslipMailTest, OnlyPayslipsTheSigningListNamesAreSigned)
{
    VOSKELT_REQUIRE_PROGRAM("pdfsig");
    const QString huella = usarAlmacenFirma();
    // The helper's failure or skip has only left its lambda, so the test ends here by its own
    // check.
    if (HasFatalFailure() || IsSkipped())
        return;
    ProgramaCorreoPrueba programa;
    ScopedSeam<mail::ProgramaCorreo> usar(programa);
    // An empty list means that every document type is signed, while an empty fingerprint turns
    // signing off even with an empty list. firmar has no effect on the checks when the payslip is
    // not sent.
    const struct {
        const char* nombre;
        QString huella;
        const char* lista;
        bool firmar;
        bool enviada;
    } casos[] = {
        {"other documents", huella, "Factura,Albaran", false, true},
        {"payslips among others", huella, "Factura,Nomina", true, true},
        {"every document", huella, "", true, true},
        {"no certificate configured", "", "", false, true},
        // A payslip that must be signed is never sent unsigned.
        {"certificate not in the store", "00112233445566778899AABBCCDDEEFF00112233", "Nomina", true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Fingerprint and list travel as extra assignments of the same UPDATE, each starting with
        // a comma.
        correo("ClienteSMTP=Outlook",
               ", HuellaDigitalCertificado = " + q(c.huella) + ", ModoAplicHuellaDigital = " + q(c.lista));
        programa.llamadas = 0;
        programa.adjuntos.clear();
        user().messages.clear();
        EXPECT_EQ(enviar(2, "1", QString()), c.enviada) << s(mensajes());
        // When signing fails the mail program is not called at all, so no unsigned copy can leave
        // through it.
        EXPECT_EQ(programa.llamadas, c.enviada ? 1 : 0);
        // The signing error must appear exactly when the payslip was not sent, so both a silent
        // failure and a false alarm are noticed.
        EXPECT_EQ(mensajes().contains("Se ha producido un error al firmar el archivo PDF. Motivo: "), !c.enviada)
            << s(mensajes());
        if (c.enviada) {
            // Checked first, since the next line reads element 0.
            ASSERT_EQ(programa.adjuntos.size(), 1);
            // This name is written into a PDF as the format of its signature, so its presence
            // tells signed from unsigned without a further program.
            EXPECT_EQ(programa.adjuntos[0].contains("/adbe.pkcs7.detached"), c.firmar);
        }
        EXPECT_EQ(restos(), QStringList());
    }
}

TEST_P(PayslipMailTest, ASignedPayslipGoesOutOverSmtpAndItsSignatureIsValid)
{
    VOSKELT_REQUIRE_PROGRAM("pdfsig");
    if (CertificadoPrueba().cert.isEmpty())
        VOSKELT_SKIP_MISSING() << "openssl is needed for the throw-away certificate";
    const QString huella = usarAlmacenFirma();
    if (HasFatalFailure() || IsSkipped())
        return;
    smtptest::SmtpTestServer srv(tls());
    mail::EnvioSmtp envio(5, CertificadoPrueba().cert);
    ScopedSeam<mail::EnvioSmtp> usar(envio);
    // The list names the payslip and a position is given for the signature, so this goes through
    // the visible settings as well as the certificate.
    correo(smtp(srv.puerto()), ", HuellaDigitalCertificado = " + q(huella) +
                                   ", ModoAplicHuellaDigital = 'Nomina', PosicionCertificadoFirma = '20,0'");
    // Storing is switched on to compare the stored copy with the mailed one at the end.
    parametros("GuardarNominaPDFEMailBD = 'SI'");
    ASSERT_TRUE(enviar(2, "1", QString())) << s(mensajes());
    const auto r = srv.recibidos();
    ASSERT_EQ(r.size(), 1);
    const smtptest::Partes p = smtptest::Desmontar(r[0].datos);
    ASSERT_EQ(p.adjuntos.size(), 1);
    EXPECT_EQ(s(p.adjuntos[0].first), "NOMINA_Ope.1_Mes.Febrero_Año.2024_1.pdf");
    // Written to disk because pdfsig and pdftotext work on files.
    QFile pdf(QDir(temporal.path()).filePath("recibido.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(p.adjuntos[0].second);
    pdf.close();
    const QString informe = signedpdf::pdfsig(pdf.fileName());
    EXPECT_TRUE(informe.contains("Signature is Valid")) << s(informe);
    // pdfsig says this when the signature covers the whole file, so nothing was appended after
    // signing.
    EXPECT_TRUE(informe.contains("Total document signed")) << s(informe);
    // The name in the throw-away certificate, which proves that the configured certificate was the
    // one used.
    EXPECT_TRUE(informe.contains("Nominas de Prueba")) << s(informe);
    // Signing must leave the printed content readable.
    EXPECT_TRUE(reporttools::pdfText(pdf.fileName(), true).contains(QRegularExpression("Salario base\\s+1400,00")));
    // The copy kept with the payslip is the signed file that was mailed.
    const QString guardado = m().GetArchivoEnBLOBTAB("NOMINA", "1|2024|2|1", "PDFEMail",
                                                     QDir(temporal.path()).filePath("guardado.pdf"));
    QFile g(guardado);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // Compared byte by byte: a copy stored before signing, or signed a second time, would differ.
    EXPECT_EQ(g.readAll(), p.adjuntos[0].second);
    g.close();
    QFile::remove(guardado);
    QFile::remove(pdf.fileName());
    EXPECT_EQ(restos(), QStringList());
}

TEST_P(PayslipMailTest, WithoutTheListingRightNothingIsMade)
{
    correo("ClienteSMTP=Outlook");
    // The right is withheld by the name of the program, and the user table lives in the general
    // database, hence the second argument.
    run("INSERT INTO USUARIO (Codigo, Nombre, ProgramasNoAccesibles) VALUES ('luis', 'Luis', "
        "'Listado de Nóminas')",
        "DatabaseGeneral");
    // After correo(), which sets the user back to the one with the right.
    form().CodigoUsuarioActual = "luis";
    EXPECT_FALSE(enviar(2, "1", QString()));
    // The refusal comes before the form is read, so no listing and no file are begun.
    EXPECT_FALSE(wasLogged("IMPRESO"));
    EXPECT_EQ(restos(), QStringList());
}

// The mail tests need an instantiation of their own, since the one of the listing fixture does not
// extend to derived suites.
VOSKELT_DATAMODULE_BACKENDS(PayslipMailTest);

}  // namespace
