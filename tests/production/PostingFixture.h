#pragma once
// The production module with the warehouse beside it, on a started program
// with company 1 active, on both backends; an order with its operations and
// the helpers that write parts and read back what posting wrote.
#include "production/ServiciosAlmacen.h"
#include "production/TMDProduccion.h"
#include "tests/warehouse/LedgerFixture.h"

#include <memory>

namespace productiontest {

using namespace warehousetest;

class PostingTest : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skipped or failed base set-up returns here as well, and the module must not be created
        // without the base it works on.
        if (IsSkipped() || HasFatalFailure())
            return;
        prod = std::make_unique<TMDProduccion>();
    }
    void TearDown() override
    {
        // Released before the base fixture is taken down, the reverse of the order in SetUp.
        prod.reset();
        LedgerTest::TearDown();
    }

    // The PARAPROD row with the given "Field=value" settings.
    void produccion(const QStringList& valores)
    {
        QString cols = QStringLiteral("IdRegistro"), vals = QStringLiteral("1");
        for (const QString& v : valores) {
            // "Series=NO" adds the column Series and the value 'NO'. A value that reads as a
            // number goes in without quotes, and everything after the first equals sign belongs to
            // the value.
            cols += QStringLiteral(", ") + v.section('=', 0, 0);
            const QString x = v.section('=', 1);
            bool num = false;
            x.toDouble(&num);
            vals += QStringLiteral(", ") + (num ? x : QStringLiteral("'") + x + QStringLiteral("'"));
        }
        // The table is left with just this row, so settings of an earlier call do not carry over.
        run(QStringLiteral("DELETE FROM PARAPROD"));
        run(QStringLiteral("INSERT INTO PARAPROD (") + cols + QStringLiteral(") VALUES (") + vals + QStringLiteral(")"));
        // Opened again because the module's own dataset would otherwise go on showing the row it
        // had read before.
        prod->Parametros->Close();
        prod->Parametros->Open();
    }
    // Order 100 makes "P" for customer 7.
    void orden(int numero = 100, const QString& articulo = QStringLiteral("P"), const QString& lotes = QString())
    {
        run(QStringLiteral("INSERT INTO ORDEN (Numero, CodigoArticulo, CodigoCliente, NumerosLoteReservados) VALUES (") +
            QString::number(numero) + QStringLiteral(", '") + articulo + QStringLiteral("', 7, '") + lotes +
            QStringLiteral("')"));
    }
    // An operation; extra is ", Col, ..." and its values ", v, ...".
    void operacion(int seq, const QString& comp, int op, const QString& extra = QString(),
                   const QString& valores = QString(), int numero = 100)
    {
        // The extra columns and their values are appended as text, so both have to start with a
        // comma and match in number and order.
        run(QStringLiteral("INSERT INTO OORDEN (NumeroOrden, NumeroSecuencia, CodigoComponente, NumeroOperacion, "
                           "CodigoProceso, TipoOperacion") +
            extra + QStringLiteral(") VALUES (") + QString::number(numero) + QStringLiteral(", ") + QString::number(seq) +
            QStringLiteral(", '") + comp + QStringLiteral("', ") + QString::number(op) + QStringLiteral(", 'CP', 'Interna'") +
            valores + QStringLiteral(")"));
    }
    // A part of operator op at 08:00 of day 2 (or the given instant).
    void parte(int op, int numero, int seq, const QString& extra = QString(), const QString& valores = QString(),
               TDateTime hora = Hora(8), int orden = 100)
    {
        // The day is fixed at day 2 and only the time can be chosen; actualizar uses the same day,
        // so it finds the parts written here by operator, time and number.
        run(QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroParte, NumeroOrden, NumeroSecuencia, "
                           "CodigoProceso, PiezasContables") +
            extra + QStringLiteral(") VALUES (") + QString::number(op) + QStringLiteral(", '") + fechaSQL(Dia(2)) +
            QStringLiteral("', '") + fechaSQL(hora) + QStringLiteral("', ") + QString::number(numero) +
            QStringLiteral(", ") + QString::number(orden) + QStringLiteral(", ") + QString::number(seq) +
            QStringLiteral(", 'CP', 'SI'") + valores + QStringLiteral(")"));
    }
    // In this format nn stands for minutes, as mm is the month.
    static QString fechaSQL(TDateTime t) { return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), t); }

    bool actualizar(int op, int numero, TDateTime hora = Hora(8))
    {
        return prod->ActualizarParte(op, Dia(2), hora, numero);
    }
    // Every row of the tables posting writes, to tell whether anything changed.
    QString estado()
    {
        // Each query has a fixed order so that two snapshots of the same rows give the same text;
        // the # keeps the tables apart.
        return sql(QStringLiteral("SELECT * FROM PARTE ORDER BY CodigoOperario, Fecha, Hora, NumeroParte")) + "#" +
               sql(QStringLiteral("SELECT * FROM BONO ORDER BY NumeroBono")) + "#" +
               sql(QStringLiteral("SELECT * FROM PARTMAT ORDER BY NumeroOrden, CodigoComponente, Linea")) + "#" +
               sql(QStringLiteral("SELECT * FROM MOVIMTO ORDER BY Numero"));
    }
    QString uno(const QString& statement) { return sql(statement).trimmed(); }
    // A message shown whose text begins with the given one.
    bool avisado(const QString& texto) const
    {
        // A warning is kept as "A: text". Only what precedes the first ": " is dropped, so a later
        // one within the text stays.
        for (const QString& w : warnings())
            if (w.section(QStringLiteral(": "), 1).startsWith(texto))
                return true;
        return false;
    }

    std::unique_ptr<TMDProduccion> prod;
};

// Refuses the n-th call to the warehouse that writes (1-based); 0 refuses none.
class AlmacenQueFalla : public ServiciosAlmacenProduccion {
public:
    int fallarEn = 0;
    int llamadas = 0;
    // Counts each call that asks, refused or not, and is true for exactly one of them: with
    // fallarEn = 2 the first goes through, the second is refused and the third goes through again.
    // The count starts at 1, so 0 is never reached.
    bool falla() { return ++llamadas == fallarEn; }
    bool InsertarMovimiento(const QString& a, TDateTime f, TDateTime h, const QString& t, int c, const QString& al,
                            double q, double p, double i, int d, int l, const QString& lo, TDateTime fc,
                            const QString& v, const QString& o, const QString& u, int& n, QString& e) override
    {
        // The refusal comes before the real service is called, so nothing is written and the
        // output parameters keep what the caller had put in them.
        if (falla())
            return false;
        return ServiciosAlmacenProduccion::InsertarMovimiento(a, f, h, t, c, al, q, p, i, d, l, lo, fc, v, o, u, n, e);
    }
    bool ActualizarMovimiento(int m, const QString& a, TDateTime f, TDateTime h, const QString& t, int c,
                              const QString& al, double q, double p, double i, int d, int l, const QString& lo,
                              TDateTime fc, const QString& v, const QString& o, const QString& u, int& n,
                              QString& e) override
    {
        if (falla())
            return false;
        return ServiciosAlmacenProduccion::ActualizarMovimiento(m, a, f, h, t, c, al, q, p, i, d, l, lo, fc, v, o, u,
                                                                 n, e);
    }
    bool EliminarMovimiento(int m) override
    {
        if (falla())
            return false;
        return ServiciosAlmacenProduccion::EliminarMovimiento(m);
    }
    bool RegeneraMovimientos(const QString& a, const QString& al, const QString& lo, const QString& v,
                             const QString& u, TDateTime f, TDateTime h, int n) override
    {
        // Regenerating movements shares the counter with the other three calls, so fallarEn counts
        // over all four in the order they happen.
        if (falla())
            return false;
        return ServiciosAlmacenProduccion::RegeneraMovimientos(a, al, lo, v, u, f, h, n);
    }
};

}  // namespace productiontest
