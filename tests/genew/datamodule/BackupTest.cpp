// Backup and restore of the company database through the service form, both
// backends: the file's name, a changed table brought back, a backup restored
// into another company's database, files that are no backup (or hold no
// table) refused with the database left as it was, and a cancelled choice.
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Text.h"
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
    QString nombres(const QString& db = "Database") { return sql("SELECT Observaciones FROM BONOPRB ORDER BY NumeroBono", db); }

    // Company 2's database, with its own BONOPRB row "propio"; its connection name.
    QString segunda()
    {
        EXPECT_TRUE(form().CreacionBDEmpresaOK(2));
        const QString otra = "?" + form().DatabaseNameEmpresa(2);
        run("CREATE TABLE BONOPRB (NumeroBono int NOT NULL PRIMARY KEY, CodigoOperario int, Observaciones varchar(60))",
            otra);
        run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (7, 20, 'propio')", otra);
        return otra;
    }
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

// A backup restored under another database's name becomes that database,
// whatever name it was made under; the database it came from is left alone.
TEST_P(BackupTest, ABackupRestoredIntoAnotherCompanyReplacesThatCompanysData)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 10, 'primera')");
    const QString otra = segunda();
    ASSERT_TRUE(form().DoBackupBaseDatos(QString(), carpeta())) << s(warnings().join("\n"));
    run("UPDATE BONOPRB SET Observaciones = 'cambiada'");
    ASSERT_TRUE(form().DoRestoreBaseDatos(form().DatabaseNameEmpresa(2), form().UltimoArchivoBackup));
    EXPECT_EQ(s(nombres(otra)), "primera");
    EXPECT_EQ(s(nombres()), "cambiada");
    // Both databases go on taking writes.
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 10, 'sigue')", otra);
    EXPECT_EQ(s(nombres(otra)), "primera\r\nsigue");
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 10, 'sigue')");
    EXPECT_EQ(s(nombres()), "cambiada\r\nsigue");
}

// A file the restore cannot use, into the same database or another one:
// refused with an error, and the database keeps all it held.
TEST_P(BackupTest, AnArchiveThatCannotBeRestoredLeavesTheTargetAsItWas)
{
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 10, 'actual')");
    const QString otra = segunda();
    ASSERT_TRUE(form().CreacionBaseDatosOK("VACIA" + form().DatabaseNameEmpresa(3)));
    ASSERT_TRUE(form().DoBackupBaseDatos("VACIA" + form().DatabaseNameEmpresa(3), carpeta()));
    const QString sinTablas = form().UltimoArchivoBackup;
    ASSERT_TRUE(form().DoBackupBaseDatos(QString(), carpeta()));
    const QString cortada = form().UltimoArchivoBackup + ".cortada";
    ASSERT_TRUE(QFile::copy(form().UltimoArchivoBackup, cortada));
    QFile c(cortada);
    ASSERT_TRUE(c.open(QIODevice::ReadWrite));
    ASSERT_TRUE(c.resize(c.size() / 2));
    c.close();
    const QString vacio = QDir(carpeta()).filePath("vacio.bak"), texto = QDir(carpeta()).filePath("texto.bak");
    QFile(vacio).open(QIODevice::WriteOnly);
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("no es una copia de seguridad ") + QByteArray(5000, 'x'));
    f.close();
    struct Case {
        const char* que;
        QString archivo;
    } casos[] = {{"no table", sinTablas}, {"cut short", cortada}, {"empty", vacio}, {"text", texto},
                 {"missing", QDir(carpeta()).filePath("no-existe.bak")}};
    for (const Case& k : casos)
        for (const QString& base : {QString(), form().DatabaseNameEmpresa(2)}) {
            EXPECT_ANY_THROW(form().DoRestoreBaseDatos(base, k.archivo)) << k.que << " into " << s(base);
            EXPECT_EQ(s(nombres()), "actual") << k.que << " into " << s(base);
            EXPECT_EQ(s(nombres(otra)), "propio") << k.que << " into " << s(base);
        }
    run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (8, 20, 'sigue')", otra);
    EXPECT_EQ(s(nombres(otra)), "propio\r\nsigue");
}

// Database names holding a blank, quotes and brackets (legal in brackets):
// a backup holds that database whole, and its restore into another one
// replaces that one alone, under its own name; the database the backup came
// from, dropped or in use, is neither brought back nor touched.
TEST_P(BackupTest, DatabaseNamesWithBlanksQuotesAndBracketsAreBackedUpAndRestoredWhole)
{
    auto corchetes = [](QString n) { return "[" + n.replace("]", "]]") + "]"; };
    // A database of that name holding BONOPRB with one row saying `texto`;
    // the words of the backup's own statements stand in a default's text.
    auto crear = [&](const QString& nombre, const QString& texto) {
        ASSERT_TRUE(form().CreacionBaseDatosOK(corchetes(nombre))) << s(nombre);
        run("CREATE TABLE BONOPRB (NumeroBono int NOT NULL PRIMARY KEY, CodigoOperario int, Observaciones varchar(60) "
            "DEFAULT 'x;\r\nCREATE SCHEMA [otra];\r\nCREATE TABLE otra.t (a int)')",
            "?" + nombre);
        run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (1, 10, " + QuotedStr(texto) + ")",
            "?" + nombre);
    };
    // Named in the server's list of databases, or reached by its name.
    auto existe = [&](const QString& nombre) {
        return sql("SELECT COUNT(*) FROM master.dbo.sysdatabases WHERE name = " + QuotedStr(nombre), "?master") == "1" ||
               !sql("SELECT 1", "?" + nombre).startsWith("Error.");
    };
    struct Case {
        QString origen, destino;
        bool origenBorrado;
    } casos[] = {
        {"GEN X", "GEN", true},
        {"O'NEIL \"Q\"", "GEN X", false},
        {"K[1]] Y", "O'NEIL \"Q\"", false},
    };
    crear("GEN", "propio de GEN");
    for (const Case& k : casos) {
        const std::string que = s(k.origen) + " into " + s(k.destino);
        if (!existe(k.origen))
            crear(k.origen, "copia de " + k.origen);
        ASSERT_TRUE(form().DoBackupBaseDatos(corchetes(k.origen), carpeta())) << que << s(warnings().join("\n"));
        const QString archivo = form().UltimoArchivoBackup;
        if (!existe(k.destino))
            crear(k.destino, "propio de " + k.destino);
        if (k.origenBorrado)
            run("DROP DATABASE " + corchetes(k.origen), "?master");

        ASSERT_TRUE(form().DoRestoreBaseDatos(corchetes(k.destino), archivo)) << que;
        EXPECT_EQ(s(nombres("?" + k.destino)), s("copia de " + k.origen)) << que;
        run("INSERT INTO BONOPRB (NumeroBono, CodigoOperario, Observaciones) VALUES (2, 10, 'sigue')", "?" + k.destino);
        EXPECT_EQ(s(nombres("?" + k.destino)), s("copia de " + k.origen + "\r\nsigue")) << que;
        EXPECT_EQ(existe(k.origen), !k.origenBorrado) << que;
        if (!k.origenBorrado) {
            EXPECT_EQ(s(nombres("?" + k.origen)), s("copia de " + k.origen)) << que;
        }
        // The restored database is taken whole: it restores again elsewhere.
        ASSERT_TRUE(form().DoBackupBaseDatos(corchetes(k.destino), carpeta())) << que;
        ASSERT_TRUE(form().DoRestoreBaseDatos(QString(), form().UltimoArchivoBackup)) << que;
        EXPECT_EQ(s(nombres()), s("copia de " + k.origen + "\r\nsigue")) << que;
        EXPECT_EQ(s(nombres("?" + k.destino)), s("copia de " + k.origen + "\r\nsigue")) << que;
    }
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
