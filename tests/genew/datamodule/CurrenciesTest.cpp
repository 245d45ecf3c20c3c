// Currencies and exchange rates, INI values, the choice of the certificate
// thumbprints and two small look-ups; on both backends.
#include "components/QZLTable.h"
#include "genew/helpers/PlantillasNumero.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/data/Fields.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

namespace {

using namespace datamoduletest;

// Checks the currency, INI, certificate and look-up calls of the data module against rows that
// SetUp puts into the company database. The rows go in before crear(), so the module is built on a
// database that already holds its currencies and general parameters. Tests that need another
// setting change it on the live module, through parametro() or an INI entry, and call the same
// getter again. Number templates outlive the module, which is why TearDown restores them.
class CurrenciesTest : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // run() asserts inside a helper, so a failed insert marks the test as failed but does not
        // stop SetUp from going on to the next line.
        run("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (1, 'EUR', 'Euro', 2, 1)");
        run("INSERT INTO MONEDA (Codigo, Abreviatura, Descripcion, Decimales, Cambio) VALUES (2, 'USD', 'Dólar', 3, "
            "1.087654321)");
        run("INSERT INTO PARAGENE (IdRegistro, CodigoMonedaBase, HuellaDigitalCertificado, TipoUbicacionCertificado, "
            "HuellaDigitalCertifSII, HuellaDigitalCertifTrans) VALUES (1, 1, 'AA11', 'Archivo', 'BB22', 'CC33')");
        crear();
    }
    void TearDown() override
    {
        RestablecerPlantillasNumericas();
        DataModuleTest::TearDown();
    }
    // Edits the open parameter record in place; the calls that follow must see the posted value
    // without the module being created again.
    void parametro(const char* campo, const QString& valor)
    {
        m().ParamGenerales->Edit();
        m().ParamGenerales->FieldByName(campo)->SetAsString(valor);
        m().ParamGenerales->Post();
    }
};

TEST_P(CurrenciesTest, CurrencyDataAndConversions)
{
    EXPECT_EQ(m().DecimalesMoneda(2), 3);
    EXPECT_DOUBLE_EQ(m().CambioMoneda(2), 1.087654321);
    EXPECT_EQ(s(m().AbreviaturaMoneda(2)), "USD");
    EXPECT_EQ(s(m().DescripcionMoneda(2)), "Dólar");
    EXPECT_EQ(m().DecimalesMoneda(9), 2);  // no row: the cents are kept
    EXPECT_EQ(m().CambioMoneda(9), 0.0);
    EXPECT_EQ(s(m().AbreviaturaMoneda(9)), "");

    EXPECT_DOUBLE_EQ(m().ValorAlCambio(100.004, 0), 100.0);  // rate 0 counts 1; base currency: 2 decimals
    // The second argument is a rate, not a currency code: 100 * 2 = 200, whereas the rate of
    // currency 2 would give 108.77.
    EXPECT_DOUBLE_EQ(m().ValorAlCambio(100, 2), 200.0);
    // Options come as a comma-separated list. DecimalesMoneda replaces the two decimals of the
    // base currency, so 1.23456 becomes 1.2346; a value that is not a number falls back to two,
    // 1.23.
    EXPECT_DOUBLE_EQ(m().ValorAlCambio(1.23456, 1, "DecimalesMoneda=4,Otra"), 1.2346);
    EXPECT_DOUBLE_EQ(m().ValorAlCambio(1.23456, 1, "DecimalesMoneda=x"), 1.23);
    EXPECT_DOUBLE_EQ(m().ValorAlCambio(10, 3, "SinRedondeo"), 30.0);
    EXPECT_DOUBLE_EQ(m().ValorAlCambio(-0.125, 1), -0.13);  // half away from zero
    // From here to the end of the test the amount is divided by the rate instead of multiplied:
    // 100 / 2 = 50. The unrounded third below would be 0.33 if SinRedondeo were ignored.
    parametro("TipoCambioInvertido", "SI");
    EXPECT_DOUBLE_EQ(m().ValorAlCambio(100, 2), 50.0);
    EXPECT_DOUBLE_EQ(m().ValorAlCambio(1, 3, "SinRedondeo"), 1.0 / 3);

    SetPlantillaNumerica(3, "#,##0.00");
    // A final D or H is set aside while the number is formatted and then put back. Text that is no
    // number counts as zero and leaves no letter behind.
    EXPECT_EQ(s(m().ConversionAMonedaAlternativa("1234,5D")), "1.234,50D");
    EXPECT_EQ(s(m().ConversionAMonedaAlternativa("12H")), "12,00H");
    EXPECT_EQ(s(m().ConversionAMonedaAlternativa("abc")), "0,00");

    // Decimals of the price template.
    struct Caso {
        const char* ext;
        int decimales;
    };
    // Only template 2 counts, and two decimals is the floor: one or none still gives 2, three
    // gives 3. Counting stops at the semicolon, and a long template 3 changes nothing.
    for (const Caso& c : {Caso{"PlantillaNumerica2=#,##0.000 Precio", 3}, Caso{"PlantillaNumerica2=#,##0.0 Precio", 2},
                          Caso{"PlantillaNumerica2=#,##0.0000;x Precio", 4}, Caso{"PlantillaNumerica2=#,##0 Precio", 2},
                          Caso{"PlantillaNumerica3=#,##0.000 Importe", 2}, Caso{"", 2}}) {
        parametro("PlantillaNumericaExt", c.ext);
        EXPECT_EQ(m().DecimalesPrecio(), c.decimales) << c.ext;
    }
}

TEST_P(CurrenciesTest, ValuesOfIniFiles)
{
    const QString ini = dir.filePath("prueba.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Clave stands in both sections with different values, so the result tells whether the section
    // was respected. The file is opened without text mode to keep the line ends exactly as
    // written.
    f.write("[Uno]\r\nClave=A\r\nVacia=\r\n[Dos]\r\nClave=B\r\n");
    f.close();
    EXPECT_EQ(s(TModuloDatos::LeerValorArchivoINI(ini, "Clave", "def")), "A");  // the first line anywhere
    // A key that is present but empty gives the default, just like a missing key, section or file.
    EXPECT_EQ(s(TModuloDatos::LeerValorArchivoINI(ini, "Vacia", "def")), "def");
    EXPECT_EQ(s(TModuloDatos::LeerValorArchivoINI(ini, "Dos", "Clave", "def")), "B");
    EXPECT_EQ(s(TModuloDatos::LeerValorArchivoINI(ini, "Tres", "Clave", "def")), "def");
    EXPECT_EQ(s(TModuloDatos::LeerValorArchivoINI(dir.filePath("no.ini"), "Clave", "def")), "def");

    TModuloDatos::GrabarValorArchivoINI(ini, "Nueva", "Valor", "7");
    EXPECT_EQ(s(TModuloDatos::LeerValorArchivoINI(ini, "Nueva", "Valor", "")), "7");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The new section goes after the old content, set off by a blank line, and the existing lines
    // stay untouched.
    EXPECT_TRUE(f.readAll().contains("Clave=B\r\n\r\n[Nueva]\r\nValor=7"));
    f.close();

    EXPECT_EQ(s(TModuloDatos::NormalizarArchivoINI("[A]\r\nx=1\r\n\r\n[B]\r\ny=2")), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2");
    // A heading stuck to the end of a line is moved to a line of its own; text already in order,
    // as above, comes back unchanged.
    EXPECT_EQ(s(TModuloDatos::NormalizarArchivoINI("x=1[B]")), "x=1\r\n[B]");
}

TEST_P(CurrenciesTest, ThumbprintsOfTheUserBeforeTheGeneralParameters)
{
    EXPECT_EQ(s(m().GetHuellaDigitalCertificadoFirmaElectronica()), "AA11");
    EXPECT_EQ(s(m().GetTipoUbicacionCertificadoFirmaElectronica()), "Archivo");
    EXPECT_EQ(s(m().GetHuellaDigitalCertificadoOrganismoTributario()), "BB22");
    EXPECT_EQ(s(m().GetHuellaDigitalCertificadoTransporte()), "CC33");
    const QString seccion = StartupSettings().SeccionUsuario();
    // The entries are written while the module exists, so the getters have to look at the INI file
    // after its creation.
    TModuloDatos::GrabarValorArchivoINI("", seccion, "CertificadoFirmaElectronica", "DD44");
    TModuloDatos::GrabarValorArchivoINI("", seccion, "CertificadoTransporte", "EE55");
    TModuloDatos::GrabarValorArchivoINI("", seccion, "TipoUbicacionCertificado", "Almacen");
    EXPECT_EQ(s(m().GetHuellaDigitalCertificadoFirmaElectronica()), "DD44");
    EXPECT_EQ(s(m().GetHuellaDigitalCertificadoTransporte()), "EE55");
    EXPECT_EQ(s(m().GetTipoUbicacionCertificadoFirmaElectronica()), "Almacen");
    // The fallback works value by value: no user entry was written for this one, so the general
    // parameter still holds.
    EXPECT_EQ(s(m().GetHuellaDigitalCertificadoOrganismoTributario()), "BB22");
}

TEST_P(CurrenciesTest, CountryCodesAndTheOperatorOfTheCalendars)
{
    run("INSERT INTO PAIS (Codigo, Descripcion, CodigoPaisISO) VALUES ('34', 'España', 'ES')");
    run("INSERT INTO PAIS (Codigo, Descripcion) VALUES ('99', 'Sin código')");
    run("INSERT INTO PERSONAL (CodigoOperario, Nombre, CodigoOperarioPresencia) VALUES (5, 'Eva', 105)");
    run("INSERT INTO PERSONAL (CodigoOperario, Nombre) VALUES (6, 'Leo')");
    EXPECT_EQ(s(m().GetCodigoPaisISO("34")), "ES");
    // A row without an ISO code, like a missing row, gives back the code asked for.
    EXPECT_EQ(s(m().GetCodigoPaisISO("99")), "99");
    // The apostrophe must not break the SQL statement; the check for warnings at the end would
    // show it.
    EXPECT_EQ(s(m().GetCodigoPaisISO("O'Neill")), "O'Neill");
    EXPECT_EQ(m().CodigoOperarioCalendarios(5), 105);
    EXPECT_EQ(m().CodigoOperarioCalendarios(6), 6);
    EXPECT_EQ(m().CodigoOperarioCalendarios(7), 7);
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

VOSKELT_DATAMODULE_BACKENDS(CurrenciesTest);

}  // namespace
