// The statement the model writes reaches the query and the SQL console with
// its values and comments as written: only the statement's own words are
// laid out.
#include "genew/dialogs/TfGENECIAG.h"
#include "tests/genew/dialogs/AsistenteFalso.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(AssistantStatementText, ValuesAndCommentsReachTheQueryAndTheConsoleAsWritten)
{
    // A value with a line break, two blanks and the words of a layout, and a
    // comment that ends its line.
    const QString escrita = "SELECT Nombre FROM OPERARIO WHERE Nombre = 'Uribe  and\nfrom Hijos' -- it's the name\n"
                            "AND   CodigoOperario = '2'";
    AsistenteFalso ia;
    ia.respuestas = {Sql(escrita), "Es Uribe.", Sql(escrita)};
    ServiciosVentanaIA servicios;
    servicios.ConfiguracionIA = [] { return QStringLiteral("ChatGPTAPIKey=sk-x\r\nLangModel=gpt-x"); };
    QString consultada;
    servicios.ConsultarDatos = [&](const QString& sql) {
        consultada = sql;
        return QStringLiteral("Nombre\r\nUribe");
    };
    {
        TfGENECIAG w(servicios);
        w.Params = "Origen:General";
        w.show();
        Preguntar(w, "¿Quién es el 2?");
    }
    EXPECT_EQ(s(consultada), "SELECT Nombre FROM OPERARIO WHERE Nombre = 'Uribe  and\r\nfrom Hijos' -- it's the name\r\n"
                             "AND CodigoOperario = '2'");

    TfGENECIAG consola(servicios);
    consola.Params = "Origen:GetTransactSQL";
    consola.show();
    Preguntar(consola, "Y en la consola");
    EXPECT_EQ(s(consola.Answer), "SELECT Nombre\r\nFROM OPERARIO\r\nWHERE Nombre = 'Uribe  and\r\nfrom Hijos' -- it's "
                                 "the name\r\n  AND CodigoOperario = '2'");
}

}  // namespace
