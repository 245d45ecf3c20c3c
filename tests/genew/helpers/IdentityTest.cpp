/*
 * Pins down, with fixed examples, how identity and tax numbers, community VAT numbers, IBANs and
 * SEPA creditor identifiers are checked, normalised and completed. Some validators look only at
 * the shape while others also verify the control character, so the same text can pass one and fail
 * another. The last test goes further and writes a small bank table to a temporary folder, then
 * checks both the returned text and the message left with the default user.
 */
#include "genew/helpers/Identificacion.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


TEST(Identity, DniLettersAndShapes)
{
    // The letter depends on the remainder of dividing by 23: 14 and 12345678 both leave 14 and
    // give Z, while 23 leaves 0 and gives T.
    EXPECT_EQ(s(CalcularLetraNIF(14)), "Z");
    EXPECT_EQ(s(CalcularLetraNIF(23)), "T");
    EXPECT_EQ(s(CalcularLetraNIF(12345678)), "Z");
    EXPECT_EQ(s(NormalizarDNI("12.345.678 Z")), "12345678Z");
    EXPECT_TRUE(EsCIFCorrecto("B12345674"));
    EXPECT_FALSE(EsCIFCorrecto("B-12345674"));
    EXPECT_FALSE(EsCIFCorrecto(""));
    // Only the shape counts here: 12345678a passes although its letter would be Z, and the letter
    // may be missing altogether.
    for (const char* ok : {"X1234567L", "12345678Z", "x12345678", "12345678a"})
        EXPECT_TRUE(EsDocumentoNacionalValido(ok)) << ok;
    for (const char* bad : {"1234567Z", "X123456L", "12345678ZZ", "", "1234567８Z"})
        EXPECT_FALSE(EsDocumentoNacionalValido(QString::fromUtf8(bad))) << bad;
}

TEST(Identity, CommunityVatNumbersByLength)
{
    EXPECT_TRUE(ValidaNIFComunitarioPorLongitud("DE123456789"));
    EXPECT_FALSE(ValidaNIFComunitarioPorLongitud("DE12345678"));
    // Spaces, dots, hyphens and case are ignored, leaving FR and eleven characters. Letters are
    // allowed there, but not in the Danish number below.
    EXPECT_TRUE(ValidaNIFComunitarioPorLongitud(" fr 12-345.678 9AB "));
    EXPECT_FALSE(ValidaNIFComunitarioPorLongitud("ESB12345674"));
    EXPECT_TRUE(ValidaNIFComunitarioPorLongitud("GB123456789"));
    EXPECT_FALSE(ValidaNIFComunitarioPorLongitud("GB1234567890"));  // 10 is not among 5, 9, 12
    EXPECT_TRUE(ValidaNIFComunitarioPorLongitud("RO12"));
    EXPECT_FALSE(ValidaNIFComunitarioPorLongitud("DK1234567A"));
    EXPECT_FALSE(ValidaNIFComunitarioPorLongitud("DE"));
}

TEST(Identity, NifDniAndCifRules)
{
    EXPECT_EQ(s(CalcularNIF("12345678")), "12345678Z");
    EXPECT_EQ(s(CalcularNIF("12.345.678-")), "12345678Z");
    EXPECT_EQ(s(CalcularNIF("abc")), "");
    // A number too large for 32 bits raises an error, whereas a text without digits gives an empty
    // result.
    EXPECT_THROW(CalcularNIF("99999999999"), EConvertError);
    EXPECT_TRUE(EsDNIValido("12345678Z"));
    EXPECT_TRUE(EsDNIValido("12345678z"));
    EXPECT_FALSE(EsDNIValido("12345678A"));
    EXPECT_FALSE(EsDNIValido("1234567Z"));
    EXPECT_TRUE(EsNIFValido("12345678Z"));
    EXPECT_TRUE(EsNIFValido("12345678z"));
    EXPECT_FALSE(EsNIFValido("123456Z"));
    EXPECT_FALSE(EsNIFValido("12345678A"));
    EXPECT_FALSE(EsNIFValido(""));
    // For B1234567 the digits in odd places, doubled and with their own digits added, give
    // 2+6+1+5=14. The others add 12, and 26 needs 4 to reach 30. After Q the control must be the
    // letter D instead of 4.
    for (const char* ok : {"A58818501", "B12345674", "Q1234567D", "P0000000J", "X1234567L", "Y1234567X", "Z1234567R", "b12345674"})
        EXPECT_TRUE(EsCIFValido(ok)) << ok;
    for (const char* bad : {"A5881850", "A58818502", "Q12345674", "I12345674", "O12345674", "T12345674", "B12A45674", ""})
        EXPECT_FALSE(EsCIFValido(bad)) << bad;
}

TEST(Identity, IbanAndCreditorCheckDigits)
{
    EXPECT_EQ(s(CalculaIBAN("21000418450200051332", "ES")), "ES9121000418450200051332");
    // An account needs exactly twenty digits; 19 digits, or a letter among twenty characters, give
    // an empty text.
    EXPECT_EQ(s(CalculaIBAN("2100041845020005133", "ES")), "");
    EXPECT_EQ(s(CalculaIBAN("2100041845020005133X", "ES")), "");
    EXPECT_EQ(s(DigitosControlSEPA("21000418450200051332", "ES")), "91");
    // The 000 suffix takes no part in the calculation, so the digits are 11 with or without it.
    EXPECT_EQ(s(CalculaIdentificadorAcreedorSEPA("ES", "000", "B12345674")), "ES11000B12345674");
    // Lower case and separators do not change the digits.
    EXPECT_EQ(s(DigitosControlSEPA("b-12345674", "ES")), "11");
}

TEST(Identity, InternationalBankIdFromTheBicFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("CodigosBIC.TXT");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0049;Banco Santander;BSCHESMMXXX\r\n2100;CaixaBank;CAIXESBBXXX\r\n");
    // Closing flushes the lines to disk before the function opens the file by its path.
    f.close();
    EXPECT_EQ(s(GetInternationalBankId("2100", "0418", "45", "0200051332", path)), "ES9121000418450200051332|CAIXESBBXXX");
    // A bank absent from the table adds no separator and no BIC.
    EXPECT_EQ(s(GetInternationalBankId("2101", "0418", "45", "0200051332", path)).find('|'), std::string::npos);

    auto& user = testsupport::defaultUser();
    // Without the file the IBAN is still returned, and the failure is only reported as a message.
    EXPECT_EQ(s(GetInternationalBankId("2100", "0418", "45", "0200051332", dir.filePath("falta.txt"))),
              "ES9121000418450200051332");
    // This must stop the test on failure, since the next line reads the first message.
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(s(user.messages[0].text), "¡No se puede abrir el fichero de Códigos BIC!");
}

}  // namespace
