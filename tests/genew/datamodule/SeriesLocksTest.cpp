// Document series and their overlaps, the series function of the company
// database, the server's date and time, and the locks of LOCKTAB held
// against another process; on both backends.
#include "platform/db/DbError.h"
#include "tests/genew/datamodule/DataModuleFixture.h"

#include <QRegularExpression>

namespace {

using namespace datamoduletest;

class SeriesLocksTest : public CreatedModuleTest {
protected:
    void serie(int codigo, int digitos, const QString& funcion = "Factura")
    {
        run(QString("INSERT INTO SERIE (Codigo, NumeroDigitos, Funcion) VALUES (%1, %2, '%3')")
                .arg(codigo)
                .arg(digitos)
                .arg(funcion));
    }
};

TEST_P(SeriesLocksTest, RangesAndOverlapsOfSeries)
{
    serie(7, 4);
    serie(70, 4);
    serie(8, 4);
    serie(12, 6, "Pedido");
    serie(5, 1, "Pedido");
    int min = -1, max = -1;
    m().GetRangoSerie(12, min, max);
    EXPECT_EQ(min, 120000);
    EXPECT_EQ(max, 129999);
    m().GetRangoSerie(0, min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 999999999);
    m().GetRangoSerie(5, min, max);  // no more digits than its code
    EXPECT_EQ(min, 5);
    EXPECT_EQ(max, 5);
    m().GetRangoSerie(99, min, max);  // missing: the code alone
    EXPECT_EQ(min, 99);
    EXPECT_EQ(max, 99);

    // Series 7 of 4 digits (7000 to 7999) and 70 (7000 to 7099) overlap; 8 does not.
    EXPECT_EQ(s(m().GetSerieSolapada("7")), "70");
    EXPECT_EQ(s(m().GetSerieSolapada("70")), "7");
    EXPECT_EQ(s(m().GetSerieSolapada("8")), "");
    EXPECT_EQ(s(m().GetSerieSolapada("9", 4)), "");
    EXPECT_EQ(s(m().GetSerieSolapada("7", 4)), "70");
    EXPECT_EQ(s(m().GetSerieSolapada("99")), "");            // no digits: nothing
    serie(700, 4);
    EXPECT_EQ(s(m().GetSerieSolapada("7")), "70,700");

    EXPECT_EQ(s(m().GetFuncionSerie(12)), "Pedido");
    // The series of a document number: the longest code of its function whose
    // numbers it may be.
    EXPECT_EQ(m().GetSerie(7012, "Factura"), 70);
    EXPECT_EQ(m().GetSerie(7512, "Factura"), 7);
    EXPECT_EQ(m().GetSerie(7512, "Pedido"), 0);
    EXPECT_EQ(m().GetSerie(120001, "Pedido"), 12);
    EXPECT_TRUE(warnings().isEmpty()) << s(warnings().join("\n"));
}

// Runs the series function in a statement of its own, in a program that has
// not asked for a series yet, and prints "SERIE=<result>".
TEST_F(ChildProcess, DISABLED_FuncionSerie)
{
    printf("\nSERIE=%s\n",
           qPrintable(TModuloDatos::EjecutarSentenciaSQL("SELECT dbo.fnKessar_GetSerie(7012, 'Factura')", "Database",
                                                         "Silenciosa")));
    fflush(stdout);
}

TEST_P(SeriesLocksTest, EveryStatementOfTheProgramMayCallTheSeriesFunction)
{
    serie(7, 4);
    serie(70, 4);
    const QString out = otroProceso("ChildProcess.DISABLED_FuncionSerie");
    const int p = out.indexOf("SERIE=");
    ASSERT_GE(p, 0) << s(out);
    EXPECT_EQ(s(out.mid(p, out.indexOf('\n', p) - p)), "SERIE=70");
}

TEST_P(SeriesLocksTest, ServerDateAndTime)
{
    const QRegularExpression fecha("^\\d{2}/\\d{2}/\\d{4}$");
    const QRegularExpression hora("^\\d{2}:\\d{2}:\\d{2}$");
    const QRegularExpression ambas("^\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}:\\d{2}$");
    EXPECT_TRUE(ambas.match(m().GetServerDateTime()).hasMatch()) << s(m().GetServerDateTime());
    EXPECT_TRUE(ambas.match(m().GetServerDateTime("DateTime")).hasMatch());
    EXPECT_TRUE(fecha.match(m().GetServerDateTime("Date")).hasMatch()) << s(m().GetServerDateTime("Date"));
    EXPECT_TRUE(hora.match(m().GetServerDateTime("Time")).hasMatch()) << s(m().GetServerDateTime("Time"));
    EXPECT_EQ(s(m().GetServerDateTime("Date")), s(FormatDateTime("dd/mm/yyyy", Date())));
}

// Takes the lock named in VOSKELT_DM_LOCK and answers "LOCK=TAKEN" or
// "LOCK=REFUSED: <message>".
TEST_F(ChildProcess, DISABLED_LockTableON)
{
    try {
        modulo->LockTableON(qEnvironmentVariable("VOSKELT_DM_LOCK"));
        printf("\nLOCK=TAKEN\n");
    } catch (const std::exception& e) {
        printf("\nLOCK=REFUSED: %s\n", e.what());
    }
    fflush(stdout);
    modulo->LockTableOFF();
}

TEST_P(SeriesLocksTest, ALockIsHeldAgainstOtherProgramsUntilReleased)
{
    const QString hijo = "ChildProcess.DISABLED_LockTableON";
    auto otro = [&](const QString& nombre) {
        const QString out = otroProceso(hijo, {"VOSKELT_DM_LOCK=" + nombre});
        const int p = out.indexOf("LOCK=");
        return p < 0 ? out : out.mid(p, out.indexOf('\n', p) - p);
    };
    m().LockTableOFF();  // nothing held: nothing happens
    m().LockTableON("Facturación");
    EXPECT_TRUE(m().LockTable->Active());
    EXPECT_EQ(m().LockTable->State(), dsEdit);
    // Not re-entrant: a second name while one is held locks nothing.
    m().LockTableON("Albaranes");
    EXPECT_EQ(s(m().LockTable->FieldByName("IdRegistro")->AsString()), "Facturación");
    EXPECT_TRUE(otro("Facturación").startsWith("LOCK=REFUSED: Record locked by another user."));
    EXPECT_EQ(s(otro("Albaranes")), "LOCK=TAKEN");

    m().LockTableOFF();
    EXPECT_FALSE(m().LockTable->Active());
    EXPECT_EQ(s(otro("Facturación")), "LOCK=TAKEN");
    // The rows stay for later locks.
    EXPECT_EQ(s(sql("SELECT IdRegistro FROM LOCKTAB ORDER BY IdRegistro")), "Albaranes\r\nFacturación");
}

TEST_P(SeriesLocksTest, ALockHeldElsewhereRaisesTheLockErrorAndLeavesTheTableOpen)
{
    // Another program of this process holds it: the same module kind, another instance.
    m().LockTableON("Cierre");
    TModuloDatos* primero = modulo.release();
    TModuloDatos segundo;
    try {
        segundo.LockTableON("Cierre");
        ADD_FAILURE() << "the lock was taken twice";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::LockConflict);
    }
    EXPECT_TRUE(segundo.LockTable->Active());
    segundo.LockTableOFF();
    primero->LockTableOFF();
    segundo.LockTableON("Cierre");
    EXPECT_EQ(segundo.LockTable->State(), dsEdit);
    segundo.LockTableOFF();
    delete primero;
}

VOSKELT_DATAMODULE_BACKENDS(SeriesLocksTest);

}  // namespace
