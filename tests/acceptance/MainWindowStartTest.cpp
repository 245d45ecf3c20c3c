// The program as a user starts it, up to its main window: a new installation
// lets its administrator in on the first company; an administrator without
// companies is told and the program ends.
#include "tests/acceptance/FirstStartNotice.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>



namespace {


// The log of a first start: its lines, then the notice of the new look.
std::string conAvisoInicio(const char* lineas)
{
    return s(QString::fromUtf8(lineas) + QStringLiteral(" | ") + QString::fromUtf8(kAvisoNuevoAspecto));
}

QStringList ejecutar(const QString& carpeta, const QString& respuestas)
{
    QFile f(carpeta + "/respuestas.txt");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(respuestas.toUtf8());
    f.close();
    QFile::remove(carpeta + "/respuestas.log");
    QProcess p;
    p.setWorkingDirectory(carpeta);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VOSKELT_AUTOMATION", carpeta + "/respuestas.txt");
    env.insert("VOSKELT_AUTOMATION_LOG", carpeta + "/respuestas.log");
    env.insert("VOSKELT_REGISTRY", carpeta + "/registro.ini");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(VOSKELT_PROGRAM, {});
    EXPECT_TRUE(p.waitForFinished(120000)) << "the program did not end";
    QFile l(carpeta + "/respuestas.log");
    if (!l.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(l.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(MainWindowStart, TheFirstAdministratorGetsInAndOneWithoutCompaniesIsStopped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList log = ejecutar(dir.path(), "P|ADMIN\n");
    EXPECT_EQ(s(log.join(" | ")),
              conAvisoInicio("INICIO DE SESION:  | P: Introduzca el Código de Usuario: | -> ADMIN | SESION INICIADA: ADMIN"));

    {
        auto db = QSqlDatabase::addDatabase("QSQLITE", "aceptacion");
        db.setDatabaseName(dir.filePath("data/KGENERAL.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The installation's one user; the key column's collation is the
        // program's own, so no condition on it here.
        ASSERT_TRUE(q.exec("SELECT Codigo, Empresas FROM USUARIO") && q.next()) << s(q.lastError().text());
        EXPECT_EQ(s(q.value(0).toString()), "ADMIN");
        EXPECT_EQ(s(q.value(1).toString()), "1");
        EXPECT_FALSE(q.next());
        ASSERT_TRUE(q.exec("UPDATE USUARIO SET Empresas = ''")) << s(q.lastError().text());
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("aceptacion");

    log = ejecutar(dir.path(), "P|ADMIN\n");
    EXPECT_EQ(s(log.join(" | ")),
              "INICIO DE SESION:  | P: Introduzca el Código de Usuario: | -> ADMIN | A: ¡Ud. no tiene acceso a ninguna "
              "empresa!");
}

}  // namespace
