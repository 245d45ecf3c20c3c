// Backup and restore of the company database through the service form, both
// backends: the file's name, a changed table brought back, a damaged file
// refused with the database left as it was, and a cancelled choice.
#include "genew/framework/TfGENEINIC.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

using namespace datamoduletest;

class BackupTest : public DataModuleTest {
protected:
    // A folder the database server may write and read too (a PostgreSQL
    // server runs as a user of its own).
    QString carpeta()
    {
        if (m_carpeta.isEmpty()) {
            m_carpeta = QDir::temp().filePath(testsupport::uniqueName("copias"));
            QDir().mkpath(m_carpeta);
            QFile::setPermissions(m_carpeta, QFileDevice::Permissions(0x7777));
        }
        return m_carpeta;
    }
    void TearDown() override
    {
        if (!m_carpeta.isEmpty())
            QDir(m_carpeta).removeRecursively();
        DataModuleTest::TearDown();
    }
    QString m_carpeta;
    QString nombres() { return sql("SELECT Observaciones FROM BONOPRB ORDER BY NumeroBono"); }
};

TEST_P(BackupTest, ARestoreBringsBackTheTableAsItWasBackedUp)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 10, 'antes')");
    const QString base = form().DatabaseNameEmpresa(form().CodigoEmpresaActual);
    const QDateTime desde = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(form().DoBackupBaseDatos(QString(), carpeta())) << s(warnings().join("\n"));
    const QDateTime hasta = QDateTime::currentDateTime().addSecs(1);
    const QString archivo = form().UltimoArchivoBackup;
    const auto m = QRegularExpression("^dbb_(.+)_(\\d{14})\\.bak$").match(QFileInfo(archivo).fileName());
    ASSERT_TRUE(m.hasMatch()) << s(archivo);
    EXPECT_EQ(s(m.captured(1)), s(base));
    const QDateTime hora = QDateTime::fromString(m.captured(2), "yyyyMMddHHmmss");
    EXPECT_TRUE(hora >= desde.addMSecs(-desde.time().msec()) && hora <= hasta) << s(m.captured(2));
    EXPECT_EQ(s(QFileInfo(archivo).absolutePath()), s(QFileInfo(carpeta()).absoluteFilePath()));
    EXPECT_TRUE(QFile::exists(archivo));

    run("UPDATE BONOPRB SET Observaciones = 'despues'");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 10, 'nuevo')");
    ASSERT_EQ(s(nombres()), "despues\r\nnuevo");
    ASSERT_TRUE(form().DoRestoreBaseDatos(QString(), archivo));
    EXPECT_EQ(s(nombres()), "antes");
}

TEST_P(BackupTest, ADamagedBackupIsRefusedAndTheDatabaseStaysAsItWas)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 10, 'actual')");
    const QString base = form().DatabaseNameEmpresa(form().CodigoEmpresaActual);
    const QString danado = QDir(carpeta()).filePath("dbb_" + base + "_20260305143005.bak");
    QFile f(danado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("no es una copia de seguridad ") + QByteArray(5000, 'x'));
    f.close();
    EXPECT_ANY_THROW(form().DoRestoreBaseDatos(QString(), danado));
    EXPECT_EQ(s(nombres()), "actual");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 10, 'sigue')");
    EXPECT_EQ(s(nombres()), "actual\r\nsigue");
}

// A real backup cut short fails part-way through its restore.
TEST_P(BackupTest, ABackupCutShortIsRefusedAndTheDatabaseStaysAsItWas)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 10, 'copiado')");
    ASSERT_TRUE(form().DoBackupBaseDatos(QString(), carpeta())) << s(warnings().join("\n"));
    QFile f(form().UltimoArchivoBackup);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() * 2 / 3));
    f.close();
    run("UPDATE BONOPRB SET Observaciones = 'actual'");
    EXPECT_ANY_THROW(form().DoRestoreBaseDatos(QString(), form().UltimoArchivoBackup));
    EXPECT_EQ(s(nombres()), "actual");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 10, 'sigue')");
    EXPECT_EQ(s(nombres()), "actual\r\nsigue");
}

TEST_P(BackupTest, ACancelledChoiceDoesNothing)
{
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(form().DoBackupBaseDatos(QString(), QString()));
    user().dialog([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(form().DoRestoreBaseDatos(QString(), QString()));
    EXPECT_EQ(user().pending(), 0u);
    EXPECT_TRUE(QDir(carpeta()).isEmpty());
}

VOSKELT_DATAMODULE_BACKENDS(BackupTest);

}  // namespace
