#pragma once
// Orders, deliveries, receipts, offers and structures for the warehouse's
// queries of pending documents, on both backends.
#include "platform/core/Numbers.h"
#include "tests/warehouse/LedgerFixture.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TFuncionesSQL.h"

namespace warehousetest {

class PendingTest : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run("DELETE FROM PARAGENE");
        run("INSERT INTO PARAGENE (IdRegistro, CodigoMonedaBase) VALUES (1, 1)");
        run("DELETE FROM MONEDA");
        run("INSERT INTO MONEDA (Codigo, Abreviatura, Decimales, Cambio) VALUES (1, 'EUR', 2, 1)");
        run("INSERT INTO MONEDA (Codigo, Abreviatura, Decimales, Cambio) VALUES (2, 'USD', 2, 2)");
        generales(QString());
    }
    // General parameters of the company, "Campo='valor'" joined by ", ".
    void generales(const QString& asignaciones)
    {
        if (!asignaciones.isEmpty())
            run("UPDATE PARAGENE SET " + asignaciones);
        m().ParamGenerales->Close();
        m().ParamGenerales->Open();
        m().ParamGeneralesAfterPost(m().ParamGenerales);
    }
    void inserta(const QString& tabla, const QString& columnas, const QString& valores)
    {
        run("INSERT INTO " + tabla + " (" + columnas + ") VALUES (" + valores + ")");
    }
    // A customer-order line and its deliveries.
    void pedido(int n, int l, const QString& art, double cant, const QString& estado = "Pendiente", int entrega = 1)
    {
        inserta("LPEDIDO", "NumeroRegistro, Linea, CodigoArticulo, Cantidad, Estado, FechaEntrega",
                QString("%1, %2, '%3', %4, '%5', ").arg(n).arg(l).arg(art).arg(cant).arg(estado) + almacen::Fecha(Dia(entrega)));
    }
    void albaran(int alb, int l, int n, int nl, double cant, double cant2 = 0)
    {
        inserta("LALBARAN", "NumeroAlbaran, Linea, NumeroRegistro, LineaRegistro, Cantidad, Cantidad2",
                QString("%1, %2, %3, %4, %5, %6").arg(alb).arg(l).arg(n).arg(nl).arg(cant).arg(cant2));
    }
    void pedidoCompra(int n, int l, const QString& art, double cant, const QString& estado = "Pendiente", double precio = 0)
    {
        inserta("LPEDIDOC", "NumeroPedido, Linea, CodigoArticulo, Cantidad, Estado, Precio, Dto1, Dto2, Dto3, FechaEntrega",
                QString("%1, %2, '%3', %4, '%5', %6, 0, 0, 0, ").arg(n).arg(l).arg(art).arg(cant).arg(estado).arg(precio) +
                    almacen::Fecha(Dia(1)));
    }
    void entrada(int reg, int l, int n, int nl, double cant)
    {
        inserta("LENTRADA", "NumeroRegistro, Linea, NumeroPedido, LineaPedido, Cantidad",
                QString("%1, %2, %3, %4, %5").arg(reg).arg(l).arg(n).arg(nl).arg(cant));
    }
    double num(const QString& t) { return t.trimmed().toDouble(); }
    // Whether the statement was given, as built (the services end it with a line break).
    static bool dada(const Registro& reg, const QString& sentencia)
    {
        for (const QString& x : reg.sentencias)
            if (x == sentencia || x == sentencia + "\r\n" || x == sentencia + "\n")
                return true;
        return false;
    }
};

// Records the texts the list and choice dialogs receive, and answers the
// choice dialog with a script.
class DialogosGrabados : public DialogosAlmacen {
public:
    QString MantenimientoLista(const QString& Parametros, const QString& Datos) override
    {
        listas << Parametros;
        datos << Datos;
        filas << QList<QVariantList>();
        return QString();
    }
    // the typed rows as they arrive; datos keeps a readable form of them
    // ("|" between values, one row a line) for the checks of plain values
    QString MantenimientoLista(const QString& Parametros, const QList<QVariantList>& Filas) override
    {
        listas << Parametros;
        filas << Filas;
        QStringList lineas;
        for (const QVariantList& f : Filas) {
            QStringList v;
            for (const QVariant& x : f)
                v << (x.isNull() ? QString() : x.typeId() == QMetaType::Double ? FloatToStr(x.toDouble()) : x.toString());
            lineas << v.join('|');
        }
        datos << lineas.join("\r\n");
        return QString();
    }
    QList<QList<QVariantList>> filas;
    QString SeleccionOpciones(const QString& Parametros, const QString& Datos) override
    {
        opciones << Parametros + "\n--\n" + Datos;
        return eleccion;
    }
    QStringList listas, datos, opciones;
    QString eleccion;
};

}  // namespace warehousetest
