/*
 * Calls the message wrappers with a bare service form installed as the global one, and checks when
 * they collect, when they ask and what they return. The silence grade set on the form decides the
 * path; the scripted interaction records whatever is shown.
 */
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Interaction.h"

#include <gtest/gtest.h>

namespace {

class MessageWrappers : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new TfGENEINIC;
        fGENEINIC = form;
    }
    void TearDown() override { delete form; }
    TfGENEINIC* form = nullptr;
    ScriptedInteraction user;
    // Declared after user, which it refers to, so it is destroyed first.
    ScopedInteraction use{user};
};

TEST_F(MessageWrappers, SilentProcessCollectsAndShowsNothing)
{
    form->SetGradoSilencioProceso("Silenciosa");
    MensajeAdvertencia("a");
    MensajeAdvertencia("b");
    MensajeInformacion("c");
    EXPECT_EQ(form->MensajeProceso.toStdString(), "\r\na\r\nb\r\nc");
    QString r = "x";
    // In silence nothing is asked: the confirmation returns its default, and the question below
    // leaves the proposal in place.
    MensajeConfirmacion("¿Seguro?", "NO", r);
    EXPECT_EQ(r.toStdString(), "NO");
    r = "propuesta";
    MensajePregunta("¿Nombre?", r);
    EXPECT_EQ(r.toStdString(), "propuesta");
    EXPECT_EQ(form->MensajeProceso.toStdString(), "\r\na\r\nb\r\nc");
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(MessageWrappers, OnlyTheExactGradeIsSilent)
{
    // The comparison respects case and ending, so these three grades show all three errors.
    for (const char* grade : {"silenciosa", "Silencioso", ""}) {
        form->SetGradoSilencioProceso(grade);
        MensajeError("e");
    }
    ASSERT_EQ(user.messages.size(), 3u);
    EXPECT_EQ(user.messages[0].kind.toStdString(), "E");
    EXPECT_EQ(user.messages[0].caption.toStdString(), "Error");
    EXPECT_TRUE(form->MensajeProceso.isEmpty());
}

TEST_F(MessageWrappers, AnswersComeBackInRespuesta)
{
    user.answer("C", "SI").answer("P", "tecleado");
    QString r;
    MensajeConfirmacion("¿Borrar?", "NO", r);
    EXPECT_EQ(r.toStdString(), "SI");
    EXPECT_EQ(user.messages.back().defaultValue.toStdString(), "NO");
    r = "Password";
    MensajePregunta("Clave", r);
    EXPECT_EQ(r.toStdString(), "tecleado");
    EXPECT_EQ(user.messages.back().answer.toStdString(), "Password");
}

}  // namespace
