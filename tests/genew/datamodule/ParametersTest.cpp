// The general data module's creation: the first user, the general
// parameters with their number templates, rates, base currency and computed
// fields, the company data of an invoice; on both backends.
#include "components/QZLTable.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/Proveedores.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

namespace {

using namespace datamoduletest;

// Creates the data module on a database prepared by the test and checks what it makes of the rows
// found there: tables opened, number templates, rates, base currency, computed fields and company
// data. Rows that creation must see go in through run() before crear(), which builds a new module
// that reads them. A later change is picked up either by another crear() or by posting through the
// module's own ParamGenerales dataset. Templates and base currency are read through free
// functions, the rest mostly through m(). Teardown resets the templates before the base fixture
// takes the rest down.
class ParametersTest : public DataModuleTest {
protected:
    void TearDown() override
    {
        // The templates are reached without the module, so a set loaded by one test could
        // otherwise show up in the next.
        RestablecerPlantillasNumericas();
        DataModuleTest::TearDown();
    }
    // Needs crear() first, since it reads the open dataset. Computed fields are fetched by name
    // like stored ones, and flags come back as the texts SI or NO.
    QString campo(const char* nombre) { return m().ParamGenerales->FieldByName(nombre)->AsString(); }
};

TEST_P(ParametersTest, AnEmptyInstallationGetsItsAdministratorAndTheCompanyTablesOpen)
{
    crear();
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre, Categoria FROM USUARIO", "DatabaseGeneral")),
              "ADMIN|Administrador|Administrador");
    EXPECT_EQ(s(form().CodigoUsuarioActual), "ADMIN");
    for (TQZLTable* t : {m().ParamGenerales, m().Responsabilidad, m().GATablas, m().GAnalisis, m().RegistroAccesos,
                         m().Moneda})
        EXPECT_TRUE(t->Active()) << s(t->objectName());
    EXPECT_EQ(s(m().ParamGenerales->TableName()), "dbo.PARAGENE");
    // Creation does not open this one, unlike the tables above.
    EXPECT_FALSE(m().IncAplicacion->Active());
    EXPECT_TRUE(ModuloDatosCreado());
    // No parameter row yet: the settings read as empty or zero, but money
    // keeps its cents.
    EXPECT_EQ(m().PorcentajeIVA[3], 0.0);
    EXPECT_EQ(MonedaBase().Decimales, 2);
    // The same number by the route of code that knows just the services seam; both answers must
    // agree.
    EXPECT_EQ(Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase(), 2);
    EXPECT_EQ(MonedaBase().Cambio, 1.0);
    // The built-in template applies while there is no parameter row. A stored 'Ninguna' gives an
    // empty template instead, as a later test shows.
    EXPECT_EQ(s(PlantillaNumerica(0)), "#,###.##");

    // A second creation leaves a table with users alone.
    run("UPDATE USUARIO SET Nombre = 'Jefa' WHERE Codigo = 'ADMIN'", "DatabaseGeneral");
    // Set before the second creation: the current user becomes ADMIN when the administrator has
    // just been inserted, and a user already chosen must survive.
    form().CodigoUsuarioActual = "ana";
    crear();
    EXPECT_EQ(s(sql("SELECT Codigo, Nombre FROM USUARIO", "DatabaseGeneral")), "ADMIN|Jefa");
    EXPECT_EQ(s(form().CodigoUsuarioActual), "ana");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    EXPECT_EQ(ModuloDatos, &m());
    // Destroying the module must also clear the global pointer, or a null check elsewhere would
    // pass on a dead object.
    modulo.reset();
    EXPECT_FALSE(ModuloDatosCreado());
    EXPECT_EQ(ModuloDatos, nullptr);
}

TEST_P(ParametersTest, WithoutACompanyTheParametersStayClosed)
{
    form().CodigoEmpresaActual = 0;
    crear();
    EXPECT_FALSE(m().ParamGenerales->Active());
    EXPECT_FALSE(m().Moneda->Active());
    // The users belong to the general database, so they open even without a company.
    EXPECT_TRUE(m().Usuario->Active());
    EXPECT_EQ(m().DecimalesMoneda(1), 2);  // the currency table cannot be opened
    EXPECT_EQ(s(m().DescripcionMoneda(1)), "");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(ParametersTest, TemplatesRatesCurrencyAndTheOperatorOfTheUserComeFromTheParameters)
{
    run("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (3, 'EUR', 'Euro', 2, 1)");
    // The extended templates are lines of name=format, a space and a comma list of fields. Precio
    // is listed twice on purpose: the list read back holds it once.
    run("INSERT INTO PARAGENE (IdRegistro, Iva1, Iva3, Recargo5, CodigoMonedaBase, PlantillaNumericaStd, "
        "PlantillaNumericaExt, CIF, RazonSocial) VALUES (1, 21, 10, 5.2, 3, 'Ninguna', "
        "'PlantillaNumerica2=#,##0.000 Precio,PrecioVenta,Precio' + CHAR(13) + CHAR(10) + "
        "'PlantillaNumerica3=#,##0.00 Importe', 'B12345678', 'Talleres Uribe')");
    // An empty installation runs as ADMIN, so this link by CodigoUsuario must yield operator 42.
    run("INSERT INTO OPERARIO (Codigo, Nombre, CodigoUsuario) VALUES (42, 'Ana', 'ADMIN')");
    crear();
    // 'Ninguna' makes the standard template empty, and that is also why template 4, which is not
    // listed, reads as empty below.
    EXPECT_EQ(s(PlantillaNumerica(0)), "");
    EXPECT_EQ(s(PlantillaNumerica(2)), "#,##0.000");
    EXPECT_EQ(s(CamposPlantillaNumerica(2).join(",")), "Precio,PrecioVenta");
    EXPECT_EQ(s(PlantillaNumerica(3)), "#,##0.00");
    EXPECT_EQ(s(PlantillaNumerica(4)), "");  // missing: the standard template
    // Three decimals come from the template of the field Precio, #,##0.000; the currency has two.
    EXPECT_EQ(m().DecimalesPrecio(), 3);
    // The index is the number in the column name: Iva1 goes to 1, Iva3 to 3, Recargo5 to 5.
    // Nothing was stored for 0.
    EXPECT_EQ(m().PorcentajeIVA[0], 0.0);
    EXPECT_EQ(m().PorcentajeIVA[1], 21.0);
    EXPECT_EQ(m().PorcentajeIVA[3], 10.0);
    EXPECT_EQ(m().PorcentajeRgo[5], 5.2);
    EXPECT_EQ(MonedaBase().Decimales, 2);
    EXPECT_EQ(s(MonedaBase().Abreviatura), "EUR");
    EXPECT_EQ(RedondearMonedaBase(2.345), 2.35);
    // The model database is not a company's: the operator of the user is read.
    EXPECT_EQ(m().CodigoOperario, 42);

    // Saving the parameters refreshes the base currency.
    run("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (4, 'JPY', 'Yen', 0, 160)");
    // Edited through the module's dataset, without a new crear(): it is the Post that must trigger
    // the refresh.
    m().ParamGenerales->Edit();
    m().ParamGenerales->FieldByName("CodigoMonedaBase")->SetAsInteger(4);
    m().ParamGenerales->Post();
    EXPECT_EQ(s(MonedaBase().Descripcion), "Yen");
    EXPECT_EQ(MonedaBase().Cambio, 160.0);
    // With no decimals a half goes up: 2.5 gives 3, where rounding to even would give 2.
    EXPECT_EQ(RedondearMonedaBase(2.5), 3.0);
    m().ParamGenerales->Edit();
    // Code 9 has no row in MONEDA. Two decimals and a rate of 1 must replace the yen's 0 and 160,
    // with nothing left over from it.
    m().ParamGenerales->FieldByName("CodigoMonedaBase")->SetAsInteger(9);
    m().ParamGenerales->Post();
    EXPECT_EQ(MonedaBase().Decimales, 2);  // a currency without its row keeps the cents
    EXPECT_EQ(m().DecimalesMoneda(9), 2);
    EXPECT_EQ(m().DecimalesMoneda(4), 0);
    EXPECT_EQ(MonedaBase().Cambio, 1.0);
    EXPECT_TRUE(MonedaBase().Abreviatura.isEmpty());

    // No invoice 77 was inserted, so the answer falls back to the company's own parameters.
    EXPECT_EQ(s(m().GetDatosEmpresaContable(77)), "CIF=B12345678\r\nRazonSocial=Talleres Uribe");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(ParametersTest, TheTaxAuthorityOfTheCompanyDecidesTheComputedFields)
{
    // Name and value are encoded separately and joined by a plain equals sign, the form in which
    // Configuracion holds them.
    const QString nombre = EncriptarTextoQZL("OrganismoTributario");
    const QString valor = EncriptarTextoQZL("Bizkaia-240 (T)");
    run("DELETE FROM EMPRESA WHERE Codigo = 1", "DatabaseGeneral");
    run("INSERT INTO EMPRESA (Codigo, Nombre, Configuracion) VALUES (1, 'Uno', '" + nombre + "=" + valor + "')",
        "DatabaseGeneral");
    run("INSERT INTO PARAGENE (IdRegistro) VALUES (1)");
    // LOGSDH stands in two sections with opposite values. The second half of the test expects SI,
    // so the key must be read from [SDH] and not from [Otro].
    run("INSERT INTO PARAFACT (IdRegistro, CfgOrganismoTributario, CfgTransporte) VALUES (1, "
        "'[SDH]' + CHAR(13) + CHAR(10) + 'LOGSDH=SI' + CHAR(13) + CHAR(10) + '[Otro]' + CHAR(13) + CHAR(10) + "
        "'LOGSDH=NO', '[DeCA]' + CHAR(13) + CHAR(10) + 'LOGDeCA=SI')");
    crear();
    EXPECT_EQ(s(campo("OrganismoTributario")), "Bizkaia-240 (T)");
    for (const char* c : {"TieneTicketBAI", "TieneTicketBAITransitorio", "TieneBATUZ", "TieneBATUZTransitorio",
                          "TieneBATUZEnFacturacion", "TieneDeCA", "TieneLOGDeCA"})
        EXPECT_EQ(s(campo(c)), "SI") << c;
    EXPECT_EQ(s(campo("TieneSDH")), "NO");
    // LOGSDH=SI is stored, yet the field says NO: the log flag also requires the company to be
    // under SDH.
    EXPECT_EQ(s(campo("TieneLOGSDH")), "NO");

    run("UPDATE EMPRESA SET Configuracion = '" + nombre + "=" + EncriptarTextoQZL("Gipuzkoa SDH") +
            "' WHERE Codigo = 1",
        "DatabaseGeneral");
    // EMPRESA was changed by SQL behind the module's back, so a new module has to read it.
    // PARAFACT stays as it was.
    crear();
    EXPECT_EQ(s(campo("TieneTicketBAI")), "SI");
    EXPECT_EQ(s(campo("TieneTicketBAITransitorio")), "NO");
    EXPECT_EQ(s(campo("TieneBATUZ")), "NO");
    EXPECT_EQ(s(campo("TieneSDH")), "SI");
    EXPECT_EQ(s(campo("TieneLOGSDH")), "SI");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

TEST_P(ParametersTest, TheCompanyThatBooksAnInvoiceMayBeAnother)
{
    run("INSERT INTO PARAGENE (IdRegistro, CIF, RazonSocial) VALUES (1, 'A1', 'Una')");
    // The database of company 2 must exist before a table can be created in it. Its name is the
    // model's name followed by the company number.
    ASSERT_TRUE(form().CreacionBDEmpresaOK(2));
    run("CREATE TABLE " + modelo + "2.dbo.PARAGENE (IdRegistro INT PRIMARY KEY, CIF VARCHAR(20), RazonSocial "
        "VARCHAR(100))");
    run("INSERT INTO " + modelo + "2.dbo.PARAGENE (IdRegistro, CIF, RazonSocial) VALUES (1, 'B2', 'Otra')");
    // Three cases: booked by another company, by the current one, and with no company given, which
    // counts as the current one.
    run("INSERT INTO FACTURA (NumeroFactura, EmpresaContable) VALUES (10, 2)");
    run("INSERT INTO FACTURA (NumeroFactura, EmpresaContable) VALUES (11, 1)");
    run("INSERT INTO FACTURA (NumeroFactura) VALUES (12)");
    crear();
    EXPECT_EQ(s(m().GetDatosEmpresaContable(10)), "CIF=B2\r\nRazonSocial=Otra");
    EXPECT_EQ(s(m().GetDatosEmpresaContable(11)), "CIF=A1\r\nRazonSocial=Una");
    EXPECT_EQ(s(m().GetDatosEmpresaContable(12)), "CIF=A1\r\nRazonSocial=Una");
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));

    // Values are read as values, whatever they hold.
    run("UPDATE " + modelo + "2.dbo.PARAGENE SET CIF = 'B|2', RazonSocial = 'Uribe | Hijos S.L.'");
    // The fixture's sql() joins columns with the same bar, so splitting such a row would cut the
    // CIF to B.
    EXPECT_EQ(s(m().GetDatosEmpresaContable(10)), "CIF=B|2\r\nRazonSocial=Uribe | Hijos S.L.");

    // A company without a database: the user is told, the data are empty.
    run("INSERT INTO FACTURA (NumeroFactura, EmpresaContable) VALUES (13, 8)");
    // Taken before the call, so that the two new messages are found at antes and antes + 1.
    const size_t antes = user().messages.size();
    EXPECT_EQ(s(m().GetDatosEmpresaContable(13)), "CIF=\r\nRazonSocial=");
    ASSERT_EQ(user().messages.size(), antes + 2);
    EXPECT_TRUE(user().messages[antes].text.startsWith("Error. No es posible ejecutar la sentencia SQL. Motivo: "))
        << s(user().messages[antes].text);
    EXPECT_EQ(s(user().messages[antes + 1].text),
              s("Hay un error en la siguiente Sentencia SQL: \r\nSELECT CIF, RazonSocial FROM " + modelo + "8.dbo.PARAGENE"));

    struct Seleccion : ServiciosRegistros {
        QVariant SeleccionarEmpresasAConsolidar() override { return elegidas; }
        QVariant elegidas;
    } seleccion;
    // Declared after the stub, so it is destroyed first and the seam does not outlive the object
    // it was given.
    ScopedSeam<ServiciosRegistros> usar(seleccion);
    // The order of the choice is kept, not sorted: 3 comes before 1.
    seleccion.elegidas = QVariantList{3, 1};
    m().CrearListaEmpresasAConsolidar();
    EXPECT_EQ(s(form().ListaEmpresasAConsolidar.CommaText()), "3,1");
    // A null answer empties the list; the earlier 3,1 must not remain.
    seleccion.elegidas = Null();
    m().CrearListaEmpresasAConsolidar();
    EXPECT_EQ(form().ListaEmpresasAConsolidar.Count(), 0);
}

VOSKELT_DATAMODULE_BACKENDS(ParametersTest);

}  // namespace
