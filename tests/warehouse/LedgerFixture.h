#pragma once
// The warehouse module on a started program with company 1 active, on both
// backends, and the helpers the ledger tests post and read with.
#include "components/QZLTable.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlValues.h"
#include "tests/genew/datamodule/DataModuleFixture.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

#include <QDate>
#include <memory>

namespace warehousetest {

using namespace datamoduletest;

inline TDateTime Dia(int d, int m = 3, int y = 2026) { return TDateTime::fromQDate(QDate(y, m, d)); }
inline TDateTime Hora(int h, int mi = 0, int s = 0) { return TDateTime((h * 3600 + mi * 60 + s) / 86400.0); }

// One movement to post; the rest of the arguments are the plain ones.
struct Mov {
    QString articulo = QStringLiteral("A");
    TDateTime fecha = Dia(1);
    TDateTime hora = Hora(10);
    QString tipo = QStringLiteral("EC");
    double cantidad = 0, precio = 0, importe = 0;
    QString almacen, lote, version, ubicacion;
    int documento = 0, linea = 0;
    QString observaciones;
};

class LedgerTest : public CreatedModuleTest {
protected:
    void SetUp() override
    {
        CreatedModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ext = std::make_unique<TMDAlmacenExt>();
        alm = std::make_unique<TMDAlmacen>();
    }
    void TearDown() override
    {
        alm.reset();
        ext.reset();
        CreatedModuleTest::TearDown();
    }
    db::Connection& con() { return *form().Database->Handle(); }

    // The parameter row with the given "Field=value" settings; the module reads it again.
    void parametros(const QStringList& valores)
    {
        QString cols = QStringLiteral("IdRegistro"), vals = QStringLiteral("1");
        for (const QString& v : valores) {
            cols += QStringLiteral(", ") + v.section('=', 0, 0);
            const QString x = v.section('=', 1);
            bool num = false;
            x.toDouble(&num);
            vals += QStringLiteral(", ") + (num ? x : QStringLiteral("'") + x + QStringLiteral("'"));
        }
        run(QStringLiteral("DELETE FROM PARAALMA"));
        run(QStringLiteral("INSERT INTO PARAALMA (") + cols + QStringLiteral(") VALUES (") + vals + QStringLiteral(")"));
        alm->Parametros->Close();
        alm->Parametros->Open();
    }
    void articulo(const QString& codigo, const QString& extra = QString(), const QString& valores = QString())
    {
        run(QStringLiteral("INSERT INTO ARTICULO (Codigo") + extra + QStringLiteral(") VALUES ('") + codigo +
            QStringLiteral("'") + valores + QStringLiteral(")"));
    }

    int post(const Mov& m, bool esperado = true, const QString& opciones = QString())
    {
        int n = -1;
        const bool ok = alm->InsertarMovimiento(m.articulo, m.fecha, m.hora, m.tipo, 0, m.almacen, m.cantidad, m.precio,
                                                m.importe, m.documento, m.linea, m.lote, TDateTime(0.0), m.version,
                                                m.observaciones, m.ubicacion, opciones, n, QString());
        EXPECT_EQ(ok, esperado) << s(m.tipo) << " " << m.cantidad;
        return n;
    }

    // The ledger of an article in ledger order.
    struct Fila {
        int numero;
        QString tipo, lote;
        double cantidad, precio, importe, stock, medio, stockAlmacen, stockLote, stockVersion, stockUbicacion;
    };
    std::vector<Fila> libro(const QString& articulo = QStringLiteral("A"))
    {
        const db::Result r = con().exec(
            QStringLiteral("SELECT Numero, TipoMovimiento, NumeroLote, Cantidad, Precio, Importe, StockArticulo, "
                           "PrecioMedio, StockAlmacen, StockLote, StockVersion, StockUbicacion FROM MOVIMTO WHERE "
                           "CodigoArticulo = '") +
            articulo + QStringLiteral("' ORDER BY Fecha, Hora, Numero"));
        std::vector<Fila> out;
        for (const QVariantList& v : r.rows)
            out.push_back({v[0].toInt(), v[1].toString(), v[2].toString(), v[3].toDouble(), v[4].toDouble(),
                           v[5].toDouble(), v[6].toDouble(), v[7].toDouble(), v[8].toDouble(), v[9].toDouble(),
                           v[10].toDouble(), v[11].toDouble()});
        return out;
    }
    // Every column of every row, as text, to tell whether anything changed.
    QString foto() { return sql(QStringLiteral("SELECT * FROM MOVIMTO ORDER BY Numero")) + sql(QStringLiteral("SELECT * FROM PARAALMA")) +
                            sql(QStringLiteral("SELECT * FROM ALMACEN ORDER BY CodigoArticulo, CodigoAlmacen")) +
                            sql(QStringLiteral("SELECT * FROM NALMACEN ORDER BY Codigo")); }

    std::unique_ptr<TMDAlmacenExt> ext;
    std::unique_ptr<TMDAlmacen> alm;
};

// Collects the statements as the program gave them while it lives.
class Registro {
public:
    Registro()
    {
        // a statement with its bound values written in, to compare whole
        // with the text the program must send
        m_id = db::AddStatementListener(
            [this](const db::StatementLogEntry& e) { sentencias << db::StatementWithValues(e.statement, e.params); });
    }
    ~Registro() { db::RemoveStatementListener(m_id); }
    QStringList sentencias;
    bool contiene(const QString& s) const { return sentencias.contains(s); }

private:
    int m_id;
};

}  // namespace warehousetest
