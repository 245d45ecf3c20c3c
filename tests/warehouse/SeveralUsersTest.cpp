// Several users on one ledger: a regeneration that waits on a row another
// user holds, while a third posts into the same article, writes no balance
// computed from the rows it read before that posting. Each user is a process
// of this program (or, for the one that only holds a row, a connection of
// its own).
#include "platform/db/Connection.h"
#include "tests/warehouse/LedgerFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

using namespace warehousetest;

class SeveralUsersTest : public LedgerTest {
protected:
    bool esperarFicheros(const QStringList& nombres)
    {
        QElapsedTimer t;
        t.start();
        for (const QString& n : nombres)
            while (!QFile::exists(dir.filePath(n))) {
                if (t.elapsed() > 120000)
                    return false;
                QThread::msleep(20);
            }
        return true;
    }
    void seguir(const QString& nombre) { QFile(dir.filePath(nombre)).open(QIODevice::WriteOnly); }
    // Waits until `sesiones` sessions of this database wait on a lock
    // (PostgreSQL), or a moment (SQLite, whose waits are inside the
    // library); or until `termina` ends. False on time-out.
    bool esperarBloqueados(int sesiones, QProcess* termina = nullptr)
    {
        if (con().backend() == db::Backend::SQLite) {
            if (termina)
                termina->waitForFinished(700);
            else
                QThread::msleep(700);
            return true;
        }
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            if (con().execNative(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND "
                                                "wait_event_type = 'Lock'")) >= sesiones)
                return true;
            if (termina ? termina->waitForFinished(20) : (QThread::msleep(20), false))
                return true;
        }
        return false;
    }
    QString salida(QProcess& p)
    {
        if (p.state() != QProcess::NotRunning) {
            EXPECT_TRUE(p.waitForFinished(120000));
        }
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }
};

// The row of 11/03 held by a user; a batch regeneration from 10/03 reads the
// rows and waits on it; an entry of 12/03 is posted meanwhile; then the row
// is let go. The sale of 14/03 holds what a walk of every row gives.
TEST_P(SeveralUsersTest, ARegenerationWaitingOnARowDoesNotUndoAPostingBesideIt)
{
    parametros({"ControlAlmacenes=SI"});
    articulo("R1");
    auto mov = [](int dia, const char* tipo, double cantidad, double precio) {
        Mov m;
        m.articulo = "R1";
        m.almacen = "W1";
        m.fecha = Dia(dia);
        m.tipo = QString::fromLatin1(tipo);
        m.cantidad = cantidad;
        m.precio = precio;
        m.importe = cantidad * precio;
        return m;
    };
    post(mov(10, "EC", 10, 5));
    const int retenida = post(mov(11, "EC", 10, 5));
    const int venta = post(mov(14, "SV", 1, 0));

    // the two other users, started (a start on SQLite writes, which a held row would stop)
    QProcess regeneracion, posteo;
    otroProceso("SeveralUsersChild.DISABLED_Regenerates", {"VOSKELT_LEDGER_DATOS=R1|10/03/2026"}, &regeneracion);
    otroProceso("SeveralUsersChild.DISABLED_PostsAnEntry", {"VOSKELT_LEDGER_DIA=12"}, &posteo);
    ASSERT_TRUE(esperarFicheros({"listo-regenerar", "listo-anotar"}));

    // the user who holds the row, on a connection of his own
    const QString cadena = form().Database->GetConnectionString();
    std::atomic<bool> retenido{false}, soltar{false};
    QString falloRetencion;
    std::thread usuario([&] {
        try {
            auto c = db::Connection::open(cadena);
            c->beginTransaction();
            c->exec(QStringLiteral("UPDATE MOVIMTO SET Observaciones = 'retenida' WHERE Numero = ?"), {retenida});
            retenido = true;
            while (!soltar)
                QThread::msleep(10);
            c->rollback();
        } catch (const std::exception& e) {
            falloRetencion = QString::fromUtf8(e.what());
            retenido = true;
        }
    });
    while (!retenido)
        QThread::msleep(10);

    seguir("adelante-regenerar");
    const bool regeneracionEspera = esperarBloqueados(1);
    seguir("adelante-anotar");
    // the posting waits for the regeneration, or (what must not be) finishes beside it
    EXPECT_TRUE(esperarBloqueados(2, &posteo));
    soltar = true;
    usuario.join();
    const QString deRegeneracion = salida(regeneracion), dePosteo = salida(posteo);
    ASSERT_EQ(s(falloRetencion), "");
    EXPECT_TRUE(regeneracionEspera);
    EXPECT_TRUE(deRegeneracion.contains("regenerated")) << s(deRegeneracion);
    EXPECT_TRUE(dePosteo.contains("posted 1")) << s(dePosteo);

    const auto l = libro("R1");
    ASSERT_EQ(l.size(), 4u);
    ASSERT_EQ(l.back().numero, venta);
    EXPECT_NEAR(l.back().stock, 24, 1e-9);
    EXPECT_NEAR(l.back().medio, 5.4, 1e-9);
    EXPECT_NEAR(l.back().stockAlmacen, 24, 1e-9);
}

// A user of the test: ready once its module is made, it acts when told.
class SeveralUsersChild : public ChildProcess {
protected:
    void listoYEsperar(const char* listo, const char* adelante)
    {
        const QString carpeta = qEnvironmentVariable("VOSKELT_DM_DIR") + QStringLiteral("/");
        QFile(carpeta + QLatin1String(listo)).open(QIODevice::WriteOnly);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(carpeta + QLatin1String(adelante)) && t.elapsed() < 180000)
            QThread::msleep(10);
    }
};

TEST_F(SeveralUsersChild, DISABLED_Regenerates)
{
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    alm.PrecioMedio("R1");
    listoYEsperar("listo-regenerar", "adelante-regenerar");
    alm.RegeneraMovimientos(qEnvironmentVariable("VOSKELT_LEDGER_DATOS"), QString());
    printf("regenerated\n");
}

TEST_F(SeveralUsersChild, DISABLED_PostsAnEntry)
{
    TMDAlmacenExt ext;
    TMDAlmacen alm;
    alm.PrecioMedio("R1");
    listoYEsperar("listo-anotar", "adelante-anotar");
    int numero = 0;
    const bool ok = alm.InsertarMovimiento("R1", Dia(qEnvironmentVariableIntValue("VOSKELT_LEDGER_DIA")), Hora(10), "EC", 0,
                                           "W1", 5, 7, 35, 0, 0, "", TDateTime(0.0), "", "", "", numero, QString());
    printf("posted %d\n", ok ? 1 : 0);
}

VOSKELT_DATAMODULE_BACKENDS(SeveralUsersTest);

}  // namespace
