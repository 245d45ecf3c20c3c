// Translated texts on a real general database, both backends: the exact
// key (accents and "&" ignored), keys with numbered gaps, word by word,
// "$" values, the cache, and the search table file.
#include "genew/framework/Proveedores.h"
#include "genew/framework/AjustesArranque.h"
#include "tests/genew/datamodule/UsersFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

using namespace usuariostest;

// The statements run on the database while it lives.
class StatementCounter {
public:
    StatementCounter()
        : m_id(db::AddStatementListener([this](const db::StatementLogEntry& e) { statements << e.statement.trimmed(); }))
    {
    }
    ~StatementCounter() { db::RemoveStatementListener(m_id); }
    QStringList statements;

private:
    int m_id;
};

class TextsTest : public UsuariosFixture {
protected:
    void SetUp() override
    {
        UsuariosFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        arrancar(QString(), {"T=EN"});
        for (const auto& [clave, texto] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Cálculo de Primas", "Bonus calculation"},
                 {"Se han procesado \\X1 registros.", "\\X1 records processed."},
                 {"El operario \\X1 no tiene bonos en \\X2", "Operator \\X1 has no bonuses in \\ X2"},
                 {"Operario $Nombre dado de baja", "Operator $Nombre removed"},
                 {"Lunes", "Monday"},
                 {"Ficha", "Record"},
                 {"Operarios", "Operators"},
                 {"Enero", "January"}})
            general("INSERT INTO TXIDIOMA (Idioma, ClaveTexto, Texto) VALUES ('EN', " + q(clave) + ", " + q(texto) + ")");
        general("INSERT INTO TXIDIOMA (Idioma, ClaveTexto, Texto) VALUES ('FR', 'Lunes', 'Lundi')");
        // The collation of the texts, as the start-up reads it once the table exists.
        form().IntercalacionTextos = general(
            "SELECT TOP 1 collation_name   FROM information_schema.columns   WHERE table_name = 'TXIDIOMA'");
        ASSERT_FALSE(form().IntercalacionTextos.isEmpty());
    }
};

TEST_P(TextsTest, ExactKeysIgnoreAccentsAndAccelerators)
{
    EXPECT_EQ(s(form().CodigoIdiomaActual), "EN");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("C&álculo de Primas")), "Bonus calculation");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma(" Calculo de primas ")), "Bonus calculation");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Lunes", QString(), "FR")), "Lundi");
    // A known translation is not translated again.
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Lundi")), "Lundi");
    // The framework's texts go through the same service while the module exists.
    EXPECT_EQ(s(TraducirTexto("Cálculo de Primas")), "Bonus calculation");
    // Left alone: report and label keys, one character, the empty text.
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("QRLunes", "Nombre=Lunes")), "QRLunes");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("LB$Nombre", "Nombre=Lunes")), "LB$Nombre");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("&x", "x=Lunes")), "&x");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("")), "");
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(TextsTest, GapsCarryTheirValuesIntoTheTranslation)
{
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Se han procesado 25 registros.")), "25 records processed.");
    // A gap value that is not a number or a date is translated itself; "\ X"
    // in a stored translation reads as "\X".
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("El operario 1502 no tiene bonos en Enero")),
              "Operator 1502 has no bonuses in January");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("El operario 7 no tiene bonos en 15/03/2024")),
              "Operator 7 has no bonuses in 15/03/2024");
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(TextsTest, WordsAndValues)
{
    // Without a stored key the words are translated one by one, each cut to
    // the length of its word.
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Ficha Operarios")), "Recor Operators");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Ficha de Clientes")), "Recor de Clientes");
    // "$name" takes the value of the name, translated when it has a translation.
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Operario $Nombre dado de baja", "Nombre=Lunes")),
              "Operator Monday removed");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Operario $Nombre dado de baja", "Nombre=Pérez")),
              "Operator Pérez removed");
    EXPECT_EQ(s(TModuloDatos::GetCamposIdioma("Cálculo de Primas;Lunes;Otro")), "Bonus calculation;Monday;Otro");
    EXPECT_EQ(s(TModuloDatos::GetCamposIdioma("")), "");
    // Without a language only the values are filled in.
    form().CodigoIdiomaActual.clear();
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Operario $Nombre", "Nombre=Lunes")), "Operario Lunes");
}

TEST_P(TextsTest, TheCacheAnswersRepeatedKeysWithoutStatements)
{
    {
        StatementCounter first;
        EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Texto sin traducir")), "Texto sin traducir");
        EXPECT_FALSE(first.statements.isEmpty());
        for (const QString& st : first.statements)
            EXPECT_TRUE(st.contains("FROM TXIDIOMA   WHERE Idioma = 'EN'")) << s(st);
        EXPECT_TRUE(first.statements.contains(
            "SELECT TOP 1 Texto FROM TXIDIOMA   WHERE Idioma = 'EN'    AND ClaveTexto = 'Texto sin traducir' COLLATE " +
            form().IntercalacionTextos))
            << s(first.statements.join("\n"));
    }
    {
        StatementCounter second;
        EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Texto sin traducir")), "Texto sin traducir");
        EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Cálculo de Primas")), "Bonus calculation");
        EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Cálculo de Primas")), "Bonus calculation");
        EXPECT_EQ(second.statements.size(), 1) << s(second.statements.join("\n"));
    }
    {
        // A caption without translation, with its accelerator.
        EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("&Archivo de pruebas")), "Archivo de pruebas");
        StatementCounter again;
        EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("&Archivo de pruebas")), "Archivo de pruebas");
        EXPECT_TRUE(again.statements.isEmpty()) << s(again.statements.join("\n"));
    }
    // "BuscarEnBD" reads the table again, and sees a change.
    general("UPDATE TXIDIOMA SET Texto = 'Bonus run' WHERE Idioma = 'EN' AND ClaveTexto = 'Cálculo de Primas'");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("Cálculo de Primas")), "Bonus calculation");
    EXPECT_EQ(s(TModuloDatos::GetMsgIdiomaRecursivo("Cálculo de Primas", QString(), QString(), "BuscarEnBD")),
              "Bonus run");
    // A key with quotes stays a value.
    EXPECT_EQ(s(TModuloDatos::GetMsgIdioma("L'Ordre' OR 'a'='a")), "L'Ordre' OR 'a'='a");
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(TextsTest, SearchTableFile)
{
    const QString archivo = dir.filePath("BUSQUEDA.TXT");
    EXPECT_EQ(s(TModuloDatos::GetTablaBusqueda("EditOperario")), "");
    EXPECT_EQ(s(TModuloDatos::SetTablaBusqueda("EditOperario", "OPERARIO")), "");
    EXPECT_EQ(s(TModuloDatos::SetTablaBusqueda("EditCategoria", "CATEGORI")), "");
    EXPECT_EQ(s(TModuloDatos::SetTablaBusqueda("EditOperario", "PERSONAL")), "");
    EXPECT_EQ(s(TModuloDatos::GetTablaBusqueda("EditOperario")), "PERSONAL");
    EXPECT_EQ(s(TModuloDatos::GetTablaBusqueda("EditCategoria")), "CATEGORI");
    EXPECT_EQ(s(ReadTextFile(archivo)), "EditOperario=PERSONAL\r\nEditCategoria=CATEGORI\r\n");
    EXPECT_TRUE(user().messages.empty());

    // A file that cannot be written: the reason is told, nothing changes.
    QFile::remove(archivo);
    ASSERT_TRUE(QDir(dir.path()).mkdir("BUSQUEDA.TXT"));
    EXPECT_EQ(s(TModuloDatos::SetTablaBusqueda("EditOperario", "OPERARIO")), "");
    ASSERT_EQ(user().messages.size(), 1u);
    EXPECT_TRUE(user().messages[0].text.startsWith(
        "No ha sido posible grabar los datos en la tabla de búsquedas. Motivo: "))
        << s(user().messages[0].text);
    EXPECT_GT(user().messages[0].text.size(), 75);
    EXPECT_EQ(s(TModuloDatos::GetTablaBusqueda("EditOperario")), "");
}

VOSKELT_STARTUP_BACKENDS(TextsTest);

}  // namespace
