/*
 * Closes a window through the MDI frame that holds it, and loads Qt's Spanish texts into a
 * translator owned by the application.
 */
#include "genew/framework/VentanasPrograma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMdiSubWindow>
#include <QTranslator>
#include <QWidget>

void CerrarVentanaPrograma(QWidget* Ventana)
{
    if (!Ventana)
        return;
    if (auto* marco = qobject_cast<QMdiSubWindow*>(Ventana->parentWidget()))
        marco->close();
    else
        Ventana->close();
}

bool InstalarTraduccionesQt()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // The object name marks a translator already in place, so repeated calls install one only. A
    // failed load deletes its translator below, which lets a later call try again.
    if (app->findChild<QTranslator*>(QStringLiteral("TraduccionesQt"), Qt::FindDirectChildrenOnly))
        return true;
    auto* traductor = new QTranslator(app);
    traductor->setObjectName(QStringLiteral("TraduccionesQt"));
    // "qt_es" brings the base module's texts and those of the others installed.
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traductor;
        return false;
    }
    QCoreApplication::installTranslator(traductor);
    return true;
}
