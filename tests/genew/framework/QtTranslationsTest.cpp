// Qt's own dialogs in the program's language: the system's Qt translations
// are installed once, and Qt's texts come out in Spanish.
#include "genew/framework/VentanasPrograma.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

TEST(QtTranslations, QtsOwnDialogTextsComeOutInSpanish)
{
    ASSERT_TRUE(InstalarTraduccionesQt());
    EXPECT_TRUE(InstalarTraduccionesQt());
    const auto traductores =
        QCoreApplication::instance()->findChildren<QTranslator*>("TraduccionesQt", Qt::FindDirectChildrenOnly);
    ASSERT_EQ(traductores.size(), 1);
    struct Case {
        const char* contexto;
        const char* texto;
        const char* espanol;
    };
    const Case cases[] = {
        {"QFileDialog", "Save As", "Guardar como"},
        {"QFileDialog", "&Save", "&Guardar"},
        {"QPlatformTheme", "Cancel", "Cancelar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.contexto, c.texto).toStdString(), c.espanol) << c.texto;
    // The other tests see Qt's own texts.
    QCoreApplication::removeTranslator(traductores[0]);
    delete traductores[0];
}

}  // namespace
