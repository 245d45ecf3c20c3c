// The automation log writes every answer down, except the answer of a
// masked question (a password).
#include "genew/framework/Automatizacion.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Automation, AMaskedAnswerIsNeverWrittenDown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile script(dir.filePath("respuestas.txt"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // One line for each expected question, in the order they are asked: its kind, a bar and the
    // answer.
    script.write("P|pepe\nP|k1secreta\n");
    script.close();
    // The script and log paths are read from the environment, so both have to be set before
    // automation starts.
    qputenv("VOSKELT_AUTOMATION", dir.filePath("respuestas.txt").toUtf8());
    qputenv("VOSKELT_AUTOMATION_LOG", dir.filePath("respuestas.log").toUtf8());
    // Kept so that the previous interaction can be put back; the replacement is global and would
    // otherwise answer the messages of later tests.
    UserInteraction* anterior = &Interaction();
    ASSERT_TRUE(IniciarAutomatizacion());
    QString codigo;
    MostrarMensaje("P", "Introduzca el Código de Usuario:", codigo, QString());
    // The incoming value "Password" is what marks the question as masked; the code question above
    // starts empty and is logged in clear.
    QString clave = "Password";
    MostrarMensaje("P", "Introduzca la Clave de Acceso:", clave, QString());
    SetInteraction(anterior);
    qunsetenv("VOSKELT_AUTOMATION");
    qunsetenv("VOSKELT_AUTOMATION_LOG");

    EXPECT_EQ(codigo.toStdString(), "pepe");
    EXPECT_EQ(clave.toStdString(), "k1secreta");
    QFile log(dir.filePath("respuestas.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(log.readAll());
    // Eight stars stand for an answer of nine characters, so the log does not give away its length
    // either.
    EXPECT_EQ(texto.toStdString(), "P: Introduzca el Código de Usuario:\n-> pepe\nP: Introduzca la Clave de Acceso:\n-> ********\n");
}

}  // namespace
