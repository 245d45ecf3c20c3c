#include "platform/core/Interaction.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

TEST(Interaction, ScriptedAnswersInOrderAndLogsEverything)
{
    ScriptedInteraction user;
    ScopedInteraction use(user);
    user.answer("C", "SI").answer("P", "clave").file("/tmp/x.pdf");
    EXPECT_EQ(Interaction().message({"I", "Información", "hola", {}, {}}).toStdString(), "");
    EXPECT_EQ(Interaction().message({"M", "", "caja", {}, {}}).toStdString(), "");
    EXPECT_EQ(Interaction().message({"C", "Confirmar", "¿Seguro?", {}, "NO"}).toStdString(), "SI");
    EXPECT_EQ(Interaction().message({"P", "Pregunta", "Clave", "Password", {}}).toStdString(), "clave");
    EXPECT_EQ(Interaction().chooseFile({FileRequest::Save, "Guardar", {}, {}}).toStdString(), "/tmp/x.pdf");
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_TRUE(user.unexpected.isEmpty());
    EXPECT_EQ(user.log.size(), 5);
}

TEST(Interaction, UnforeseenQuestionsTakeTheDefaultAndAreRecorded)
{
    ScriptedInteraction user;
    ScopedInteraction use(user);
    EXPECT_EQ(Interaction().message({"C", "", "¿Borrar?", {}, "SI"}).toStdString(), "SI");
    EXPECT_EQ(Interaction().message({"C", "", "¿Borrar?", {}, "NO"}).toStdString(), "NO");
    EXPECT_TRUE(Interaction().message({"P", "", "Nombre", "x", {}}).isNull());
    QDialog dlg;
    EXPECT_EQ(Interaction().execDialog(dlg), QDialog::Rejected);
    EXPECT_EQ(user.unexpected.size(), 4);
}

TEST(Interaction, DialogStepsDriveTheWindow)
{
    ScriptedInteraction user;
    ScopedInteraction use(user);
    user.dialog([](QDialog& d) {
        d.setObjectName("tocado");
        return 1;
    });
    QDialog dlg;
    EXPECT_EQ(Interaction().execDialog(dlg), 1);
    EXPECT_EQ(dlg.objectName().toStdString(), "tocado");
}

}  // namespace
