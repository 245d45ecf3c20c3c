// Read-only lists of the documents behind the pending figures, shown in the
// framework's list dialog, and the kind of an order.
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/MessageWrappers.h"
#include "platform/core/Seam.h"
#include "warehouse/AlmacenComun.h"
#include "warehouse/AlmacenSQL.h"
#include "warehouse/TFuncionesSQL.h"
#include "warehouse/TMDAlmacen.h"
#include "warehouse/TMDAlmacenExt.h"

using namespace almacen;

namespace {

// The dialog's option text, its lines in the dialog's order.
QString OpcionesLista(const QString& Titulo, const QString& Formato, const QStringList& Campos, const QString& Opciones,
                   const QString& Totalizador = QString())
{
    QStringList l{Titulo, QStringLiteral("Formato=") + Formato, QStringLiteral("NumeroCampos=") + QString::number(Campos.size()),
                  QStringLiteral("DefinicionCampos=") + Campos.join(QLatin1Char(';'))};
    if (!Opciones.isEmpty())
        l << Opciones;
    l << QStringLiteral("Modo=Consulta");
    if (!Totalizador.isEmpty())
        l << QStringLiteral("CamposTotalizadores=") + Totalizador;
    return l.join(CRLF);
}

const QString kSinRedimensionar = QStringLiteral("Opciones=NoRedimensionarGrid");
const QString kFormato = QStringLiteral("0,0,600,0;");

QString Dato(const QStringList& f, int i) { return f.value(i); }

}  // namespace

void TMDAlmacen::MostrarLista(const QString& Parametros, const QString& Datos)
{
    Seam<TDialogosAlmacen>::get().MantenimientoLista(Parametros, Datos);
}

// ---------------------------------------------------------------- articles

void TMDAlmacen::VerDetalleArticuloPedido(const QString& CodigoArticulo, const QString& Estado, const QString& Titulo)
{
    if (CodigoArticulo.isEmpty())
        return;
    QString lista;
    PendienteEnviarOPrevisto(CodigoArticulo, QString(), lista, Estado);
    const UnidadesArticulo u = LeerUnidades(CodigoArticulo);
    QStringList filas;
    {
        CursorEspera cursor;
        for (const QString& l : lista.split(CRLF, Qt::SkipEmptyParts)) {
            const QString pedido = l.section(QLatin1Char('/'), 0, 0), linea = l.section(QLatin1Char('/'), 1).section(QLatin1Char(';'), 0, 0);
            double cantidad = 0;
            if (!TryStrToFloat(l.section(QLatin1Char(';'), 1), cantidad))
                cantidad = 0;
            cantidad = Convertir(u, cantidad, QStringLiteral("VentaAMedida"));
            const QString fecha = QuitarCRLFFinal(TModuloDatos::EjecutarSentenciaADOSQL(
                QStringLiteral("SELECT FechaEntrega FROM LPEDIDO WHERE NumeroRegistro = ") + pedido +
                QStringLiteral(" AND Linea = ") + linea));
            QString fila = (fecha.startsWith(QLatin1String("Error")) ? QString() : fecha) + QLatin1Char(';') + Txt(cantidad) +
                           QLatin1Char(';') + pedido + QLatin1Char('/') + linea;
            const QList<QStringList> cliente =
                Filas(QStringLiteral("SELECT CodigoCliente, Nombre FROM PEDIDO WHERE NumeroRegistro = ") + pedido, true);
            fila += cliente.isEmpty() ? QStringLiteral(";;") : QLatin1Char(';') + Dato(cliente[0], 0) + QLatin1Char(';') + Dato(cliente[0], 1);
            filas << fila.replace(QLatin1Char(';'), QLatin1Char('|'));
        }
    }
    MostrarLista(OpcionesLista(Titulo + CodigoArticulo, kFormato,
                            {QStringLiteral("FechaEntrega,ftDateTime,0"), QStringLiteral("Cantidad,ftFloat,0"),
                             QStringLiteral("NumeroRegistro,ftString,15"), QStringLiteral("CodigoCliente,ftInteger,0"),
                             QStringLiteral("Nombre,ftString,40")},
                            kSinRedimensionar),
                 filas.join(CRLF));
}

void TMDAlmacen::VerDetalleCantidadPendienteEnviar(const QString& CodigoArticulo)
{
    VerDetalleArticuloPedido(CodigoArticulo, QStringLiteral("Pendiente"),
                             QStringLiteral("Titulo=Detalle de Cantidad Pendiente de Enviar del Artículo: "));
}

void TMDAlmacen::VerDetalleCantidadPrevistoEnviar(const QString& CodigoArticulo)
{
    VerDetalleArticuloPedido(CodigoArticulo, QStringLiteral("Previsto"),
                             QStringLiteral("Titulo=Detalle de Cantidad Previsto de Enviar del Artículo: "));
}

void TMDAlmacen::VerDetalleCantidadPendienteRecibir(const QString& CodigoArticulo)
{
    if (EsMetodoExtendido(QStringLiteral("VerDetalleCantidadPendienteRecibir")) && MDAlmacenExt) {
        MDAlmacenExt->VerDetalleCantidadPendienteRecibir(CodigoArticulo);
        return;
    }
    if (CodigoArticulo.isEmpty())
        return;
    QString lista;
    CantidadPteRecibirYLista(CodigoArticulo, QString(), lista, QString());
    const UnidadesArticulo u = LeerUnidades(CodigoArticulo);
    QStringList filas;
    {
        CursorEspera cursor;
        for (const QString& l : lista.split(CRLF, Qt::SkipEmptyParts)) {
            const QString pedido = l.section(QLatin1Char('/'), 0, 0), linea = l.section(QLatin1Char('/'), 1).section(QLatin1Char(';'), 0, 0);
            double cantidad = 0;
            if (!TryStrToFloat(l.section(QLatin1Char(';'), 1), cantidad))
                cantidad = 0;
            cantidad = Convertir(u, cantidad, QStringLiteral("CompraAMedida"));
            const QList<QStringList> f = Filas(
                QStringLiteral("SELECT L.FechaEntrega, L.Destino, P.CodigoProveedor, P.Nombre  FROM LPEDIDOC L LEFT OUTER JOIN "
                               "PEDIDOC P ON L.NumeroPedido = P.NumeroPedido  WHERE L.NumeroPedido = ") +
                    pedido + QStringLiteral(" AND L.Linea = ") + linea,
                true);
            QString fila = f.isEmpty() ? QStringLiteral(";;;;;")
                                       : Dato(f[0], 0) + QLatin1Char(';') + Txt(cantidad) + QLatin1Char(';') + pedido +
                                             QLatin1Char('/') + linea + QLatin1Char(';') + Dato(f[0], 2) + QLatin1Char(';') +
                                             Dato(f[0], 3) + QLatin1Char(';') + Dato(f[0], 1);
            filas << fila.replace(QLatin1Char(';'), QLatin1Char('|'));
        }
    }
    MostrarLista(OpcionesLista(QStringLiteral("Titulo=Detalle de Cantidad Pendiente de Recibir del Artículo: ") + CodigoArticulo,
                            kFormato,
                            {QStringLiteral("FechaEntrega,ftDateTime,0"), QStringLiteral("Cantidad,ftFloat,0"),
                             QStringLiteral("NumeroPedido,ftString,15"), QStringLiteral("CodigoProveedor,ftInteger,0"),
                             QStringLiteral("Nombre,ftString,40"), QStringLiteral("Destino,ftString,20")},
                            kSinRedimensionar),
                 filas.join(CRLF));
}

namespace {
// Date, customer code and name of a manufacturing or work order (empty
// fields for one not found).
struct DatosOrden {
    bool encontrada = false;
    QString fecha, cliente, nombre, articulo, descripcion;
};
}  // namespace

void TMDAlmacen::VerDetalleCantidadPendienteFabricar(const QString& CodigoArticulo)
{
    if (CodigoArticulo.isEmpty() || !AbrirTabla(Orden) || !AbrirTabla(Cliente))
        return;
    QString lista;
    PendienteFabricacionYLista(CodigoArticulo, lista);
    QStringList filas;
    {
        CursorEspera cursor;
        Orden->CancelRange();
        for (const QString& l : lista.split(CRLF, Qt::SkipEmptyParts)) {
            const QStringList c = l.split(QLatin1Char(';'));
            QString fila;
            if (c.value(2) == QLatin1String("OT")) {
                const QList<QStringList> f = Filas(
                    QStringLiteral("SELECT OT.FechaInicio, OT.CodigoCliente, C.Nombre   FROM ORDENF OT   LEFT OUTER JOIN CLIENTE C "
                                   "ON C.Codigo = OT.CodigoCliente   WHERE NumeroOrden = ") +
                    c.value(0));
                fila = f.isEmpty() ? QLatin1Char(';') + c.value(1) + QLatin1Char(';') + c.value(0) + QStringLiteral(";;")
                                   : Dato(f[0], 0) + QLatin1Char(';') + c.value(1) + QLatin1Char(';') + c.value(0) +
                                         QLatin1Char(';') + Dato(f[0], 1) + QLatin1Char(';') + Dato(f[0], 2);
            } else if (Orden->FindKey({c.value(0).toInt()})) {
                const QString cliente = Orden->FieldByName(QStringLiteral("CodigoCliente"))->AsString();
                const QString nombre = Cliente->FindKey({cliente.toInt()}) ? Cliente->FieldByName(QStringLiteral("Nombre"))->AsString()
                                                                           : QString();
                fila = Orden->FieldByName(QStringLiteral("FechaEntrega"))->AsString() + QLatin1Char(';') + c.value(1) +
                       QLatin1Char(';') + c.value(0) + QLatin1Char(';') + cliente + QLatin1Char(';') + nombre;
            } else {
                fila = QLatin1Char(';') + c.value(1) + QLatin1Char(';') + c.value(0) + QStringLiteral(";;");
            }
            filas << fila.replace(QLatin1Char(';'), QLatin1Char('|'));
        }
    }
    MostrarLista(OpcionesLista(QStringLiteral("Titulo=Detalle de Cantidad Pendiente de Fabricar del Artículo: ") + CodigoArticulo,
                            kFormato,
                            {QStringLiteral("FechaEntrega,ftDateTime,0"), QStringLiteral("Cantidad,ftFloat,0"),
                             QStringLiteral("NumeroOrden,ftString,15"), QStringLiteral("CodigoCliente,ftInteger,0"),
                             QStringLiteral("Nombre,ftString,40")},
                            kSinRedimensionar),
                 filas.join(CRLF));
}

void TMDAlmacen::VerDetalleCantidadReservadaFabricacion(const QString& CodigoArticulo)
{
    if (CodigoArticulo.isEmpty() || !AbrirTabla(Orden) || !AbrirTabla(Cliente) || !AbrirTabla(OOrden) || !AbrirTabla(Articulo))
        return;
    QString ordenes, secuencias;
    ListaReservadoFabricacion(CodigoArticulo, ordenes, secuencias);
    QStringList filas;
    {
        CursorEspera cursor;
        Orden->CancelRange();
        for (const QString& l : secuencias.split(CRLF, Qt::SkipEmptyParts)) {
            const QStringList c = l.split(QLatin1Char(';'));
            QString fila;
            if (c.value(2) == QLatin1String("OT")) {
                const QList<QStringList> f = Filas(
                    QStringLiteral("SELECT OT.FechaInicio, OT.CodigoCliente, C.Nombre, OT.CodigoArticulo, A.Descripcion   FROM ORDENF "
                                   "OT   LEFT OUTER JOIN CLIENTE C ON C.Codigo = OT.CodigoCliente   LEFT OUTER JOIN ARTICULO A ON "
                                   "A.Codigo = OT.CodigoArticulo   WHERE NumeroOrden = ") +
                    c.value(0));
                fila = f.isEmpty() ? QLatin1Char(';') + c.value(1) + QLatin1Char(';') + c.value(0) + QStringLiteral(";;;;")
                                   : Dato(f[0], 0) + QLatin1Char(';') + c.value(1) + QLatin1Char(';') + c.value(0) + QLatin1Char(';') +
                                         Dato(f[0], 1) + QLatin1Char(';') + Dato(f[0], 2) + QLatin1Char(';') + Dato(f[0], 3) +
                                         QLatin1Char(';') + Dato(f[0], 4);
            } else {
                const int orden = c.value(0).section(QLatin1Char('/'), 0, 0).toInt();
                const int secuencia = c.value(0).section(QLatin1Char('/'), 1, 1).toInt();
                if (Orden->FindKey({orden})) {
                    const QString cliente = Orden->FieldByName(QStringLiteral("CodigoCliente"))->AsString();
                    const QString nombre = Cliente->FindKey({cliente.toInt()})
                                               ? Cliente->FieldByName(QStringLiteral("Nombre"))->AsString()
                                               : QString();
                    fila = Orden->FieldByName(QStringLiteral("FechaEntrega"))->AsString() + QLatin1Char(';') + c.value(1) +
                           QLatin1Char(';') + c.value(0) + QLatin1Char(';') + cliente + QLatin1Char(';') + nombre;
                } else {
                    fila = QLatin1Char(';') + c.value(1) + QLatin1Char(';') + c.value(0) + QStringLiteral(";;");
                }
                if (OOrden->FindKey({orden, secuencia})) {
                    const QString art = OOrden->FieldByName(QStringLiteral("CodigoComponente"))->AsString();
                    fila += QLatin1Char(';') + art + QLatin1Char(';') +
                            (Articulo->FindKey({art}) ? Articulo->FieldByName(QStringLiteral("Descripcion"))->AsString() : QString());
                } else {
                    fila += QStringLiteral(";;");
                }
            }
            filas << fila.replace(QLatin1Char(';'), QLatin1Char('|'));
        }
    }
    MostrarLista(OpcionesLista(QStringLiteral("Titulo=Detalle de Cantidad Reservada en Fabricación del Artículo: ") + CodigoArticulo,
                            kFormato,
                            {QStringLiteral("FechaEntrega,ftDateTime,0"), QStringLiteral("Cantidad,ftFloat,0"),
                             QStringLiteral("NumeroOrden,ftString,15"), QStringLiteral("CodigoCliente,ftInteger,0"),
                             QStringLiteral("Nombre,ftString,40"), QStringLiteral("CodigoArticulo,ftString,30"),
                             QStringLiteral("Descripcion,ftString,40")},
                            kSinRedimensionar),
                 filas.join(CRLF));
}

// ---------------------------------------------------------------- partners

void TMDAlmacen::VerDetallePartner(const QString& Sentencia, const QString& Columnas, const QString& TituloOrden,
                                   const QString& PrefijoFecha, const QString& ParametrosLista,
                                   const std::function<QString(const QStringList&)>& Fila)
{
    QString sql = Sentencia;
    const QString eleccion = Seam<TDialogosAlmacen>::get().SeleccionOpciones(
        TituloOrden + CRLF + QStringLiteral("Formato=0,0,300,0") + CRLF + QStringLiteral("Opciones=Ordenada"), Columnas);
    const QString columna = eleccion.split(CRLF).value(0);
    if (!columna.isEmpty()) {
        QString prefijo = QStringLiteral("L.");
        if (!PrefijoFecha.isEmpty())
            prefijo = PrefijoFecha == QLatin1String("F.") || columna.contains(QLatin1String("Fecha")) ? PrefijoFecha : prefijo;
        sql += QStringLiteral("  ORDER BY ") + prefijo + columna;
    }
    QStringList filas;
    for (const QStringList& f : Filas(sql))
        filas << (Fila ? Fila(f) : f.join(QLatin1Char('|')));
    MostrarLista(ParametrosLista, filas.join(CRLF));
}

namespace {
QString Columnas(std::initializer_list<const char*> nombres)
{
    QStringList l;
    for (const char* n : nombres)
        l << QString::fromLatin1(n);
    return l.join(CRLF);
}
const QString kOrden = QStringLiteral("Titulo=Seleccion de Ordenación");
const QString kOrdenOfertas = QStringLiteral("Titulo=Selección de la Ordenación");
const QStringList kCamposOfertas{QStringLiteral("NumeroOferta,ftInteger,0"), QStringLiteral("Linea,ftSmallint,0"),
                                 QStringLiteral("FechaOferta,ftDateTime,0"), QStringLiteral("CodigoArticulo,ftString,30"),
                                 QStringLiteral("Descripcion,ftString,40"), QStringLiteral("Cantidad,ftFloat,0"),
                                 QStringLiteral("CantidadPendiente,ftFloat,0"), QStringLiteral("FechaEntrega,ftDateTime,0"),
                                 QStringLiteral("Importe,ftFloat,0"), QStringLiteral("Estado,ftString,10")};
const QStringList kCamposAlbaranes{QStringLiteral("NumeroRegistro,ftInteger,0"), QStringLiteral("Linea,ftSmallint,0"),
                                   QStringLiteral("Fecha,ftDateTime,0"), QStringLiteral("CodigoArticulo,ftString,30"),
                                   QStringLiteral("Descripcion,ftString,40"), QStringLiteral("Cantidad,ftFloat,0"),
                                   QStringLiteral("Importe,ftFloat,0")};
const QStringList kCamposFacturas{QStringLiteral("NumeroFactura,ftInteger,0"), QStringLiteral("Fecha,ftDateTime,0"),
                                  QStringLiteral("Importe,ftFloat,0")};
// A row with a value inserted at a position (0-based).
QString ConInsertado(const QStringList& f, int Posicion, double Valor)
{
    QStringList g = f;
    g.insert(std::min(Posicion, int(g.size())), Txt(Valor));
    return g.join(QLatin1Char('|'));
}
}  // namespace

void TMDAlmacen::VerDetalleOfertasPendientesCliente(int CodigoCliente)
{
    if (CodigoCliente == 0)
        return;
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroOferta, L.Linea, L.FechaOferta, L.CodigoArticulo, L.Descripcion,       L.Cantidad, "
                       "L.FechaEntrega, (L.Importe*O.Cambio) AS Importe, L.Estado  FROM OFERTA O JOIN LOFERTA L ON "
                       "O.NumeroOferta = L.NumeroOferta  WHERE L.Estado IN (") +
            Texto(QStringLiteral("Solicitada")) + QLatin1Char(',') + Texto(QStringLiteral("Ofertada")) +
            QStringLiteral(")   AND L.CodigoCliente=") + Entero(CodigoCliente),
        Columnas({"NumeroOferta", "Linea", "FechaOferta", "CodigoArticulo", "Descripcion", "Cantidad", "FechaEntrega", "Importe", "Estado"}),
        kOrdenOfertas, QString(),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Ofertas Pendientes de Aceptar del Cliente: ") + Entero(CodigoCliente), kFormato,
                   kCamposOfertas, kSinRedimensionar, QStringLiteral("Importe")),
        [this](const QStringList& f) { return ConInsertado(f, 6, CantidadPteAceptarOferta(f.value(0).toInt(), f.value(1).toInt())); });
}

void TMDAlmacen::VerDetallePedidosPendientesCliente(int CodigoCliente)
{
    if (CodigoCliente == 0)
        return;
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroRegistro, L.Linea, L.Fecha, L.CodigoArticulo,       L.Descripcion, L.Cantidad, "
                       "L.FechaEntrega, (L.Importe*P.Cambio) AS Importe, L.Estado  FROM PEDIDO P JOIN LPEDIDO L ON "
                       "P.NumeroRegistro = L.NumeroRegistro  WHERE L.Estado IN (") +
            Texto(QStringLiteral("Previsto")) + QLatin1Char(',') + Texto(QStringLiteral("Pendiente")) +
            QStringLiteral(")   AND L.CodigoCliente=") + Entero(CodigoCliente),
        Columnas({"NumeroRegistro", "Linea", "Fecha", "CodigoArticulo", "Descripcion", "Cantidad", "FechaEntrega", "Importe", "Estado"}),
        kOrden, QString(),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Pedidos Pendientes de Enviar del Cliente: ") + Entero(CodigoCliente), kFormato,
                   {QStringLiteral("NumeroRegistro,ftInteger,0"), QStringLiteral("Linea,ftSmallint,0"),
                    QStringLiteral("Fecha,ftDateTime,0"), QStringLiteral("CodigoArticulo,ftString,30"),
                    QStringLiteral("Descripcion,ftString,40"), QStringLiteral("Cantidad,ftFloat,0"),
                    QStringLiteral("CantidadPendiente,ftFloat,0"), QStringLiteral("FechaEntrega,ftDateTime,0"),
                    QStringLiteral("Importe,ftFloat,0"), QStringLiteral("ImportePendiente,ftFloat,0"),
                    QStringLiteral("Estado,ftString,10")},
                   kSinRedimensionar, QStringLiteral("ImportePendiente")),
        [this](const QStringList& f) {
            const int n = f.value(0).toInt(), l = f.value(1).toInt();
            const QStringList con = ConInsertado(f, 6, CantidadPteEnviarPedido(n, l)).split(QLatin1Char('|'));
            return ConInsertado(con, 9, ImportePteEnviarPedido(n, l, QString()));
        });
}

void TMDAlmacen::VerDetalleAlbaranesPendientesCliente(int CodigoCliente)
{
    if (CodigoCliente == 0)
        return;
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroAlbaran, L.Linea, A.Fecha, L.CodigoArticulo, L.Descripcion, L.Cantidad, (L.Importe * "
                       "A.Cambio) AS Importe  FROM ALBARAN A JOIN LALBARAN L ON A.NumeroAlbaran = L.NumeroAlbaran  WHERE "
                       "(L.NumeroFactura IS NULL OR L.NumeroFactura = 0 )   AND A.CodigoCliente=") +
            Entero(CodigoCliente),
        Columnas({"NumeroAlbaran", "Linea", "Fecha", "CodigoArticulo", "Descripcion", "Cantidad", "Importe"}), kOrden,
        QStringLiteral("A."),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Albaranes Pendientes de Facturar del Cliente: ") + Entero(CodigoCliente),
                   kFormato, kCamposAlbaranes, kSinRedimensionar, QStringLiteral("Importe")),
        nullptr);
}

void TMDAlmacen::VerDetalleFacturasCliente(int CodigoCliente)
{
    if (CodigoCliente == 0)
        return;
    VerDetallePartner(QStringLiteral("SELECT F.NumeroFactura, F.Fecha, (F.TotalFactura*F.Cambio) AS TotalFactura  FROM FACTURA F "
                                     "  WHERE F.CodigoCliente=") +
                          Entero(CodigoCliente),
                      Columnas({"NumeroFactura", "Fecha", "TotalFactura"}), kOrden, QStringLiteral("F."),
                      OpcionesLista(QStringLiteral("Titulo=Detalle de Facturas Realizadas del Cliente: ") + Entero(CodigoCliente),
                                 QStringLiteral("0,0,450,0;"), kCamposFacturas, QString(), QStringLiteral("Importe")),
                      nullptr);
}

void TMDAlmacen::VerDetalleOfertasPendientesProveedor(int CodigoProveedor)
{
    if (CodigoProveedor == 0)
        return;
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroOferta, L.Linea, L.FechaOferta, L.CodigoArticulo, L.Descripcion,       L.Cantidad, "
                       "L.FechaEntrega, (L.Importe*O.Cambio) AS Importe, L.Estado  FROM OFERTAP O JOIN LOFERTAP L ON "
                       "O.NumeroOferta = L.NumeroOferta  WHERE L.Estado = ") +
            Texto(QStringLiteral("Pendiente")) + QStringLiteral("   AND L.CodigoProveedor=") + Entero(CodigoProveedor),
        Columnas({"NumeroOferta", "Linea", "FechaOferta", "CodigoArticulo", "Descripcion", "Cantidad", "FechaEntrega", "Importe", "Estado"}),
        kOrdenOfertas, QString(),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Ofertas Pendientes de Aceptar del Proveedor: ") + Entero(CodigoProveedor),
                   kFormato, kCamposOfertas, kSinRedimensionar, QStringLiteral("Importe")),
        [this](const QStringList& f) {
            return ConInsertado(f, 6, CantidadPteAceptarOfertaProveedor(f.value(0).toInt(), f.value(1).toInt()));
        });
}

void TMDAlmacen::VerDetallePedidosPendientesProveedor(int CodigoProveedor)
{
    if (CodigoProveedor == 0)
        return;
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroPedido, L.Linea, L.Fecha, L.CodigoArticulo,       L.Descripcion, L.Cantidad, "
                       "L.FechaEntrega, (L.Importe*P.Cambio) AS Importe, L.Estado  FROM PEDIDOC P JOIN LPEDIDOC L ON "
                       "P.NumeroPedido = L.NumeroPedido  WHERE L.Estado IN (") +
            Texto(QStringLiteral("Previsto")) + QLatin1Char(',') + Texto(QStringLiteral("Pendiente")) +
            QStringLiteral(")   AND L.CodigoProveedor=") + Entero(CodigoProveedor),
        Columnas({"NumeroPedido", "Linea", "Fecha", "CodigoArticulo", "Descripcion", "Cantidad", "FechaEntrega", "Importe", "Estado"}),
        kOrden, QString(),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Pedidos Pendientes de Enviar del Proveedor: ") + Entero(CodigoProveedor),
                   kFormato,
                   {QStringLiteral("NumeroRegistro,ftInteger,0"), QStringLiteral("Linea,ftSmallint,0"),
                    QStringLiteral("Fecha,ftDateTime,0"), QStringLiteral("CodigoArticulo,ftString,30"),
                    QStringLiteral("Descripcion,ftString,40"), QStringLiteral("Cantidad,ftFloat,0"),
                    QStringLiteral("CantidadPendiente,ftFloat,0"), QStringLiteral("FechaEntrega,ftDateTime,0"),
                    QStringLiteral("Importe,ftFloat,0"), QStringLiteral("Estado,ftString,10")},
                   kSinRedimensionar, QStringLiteral("Importe")),
        [this](const QStringList& f) { return ConInsertado(f, 6, CantidadPteRecibirPedido(f.value(0).toInt(), f.value(1).toInt())); });
}

void TMDAlmacen::VerDetalleRecepcionesPendientesProveedor(int CodigoProveedor)
{
    if (CodigoProveedor == 0)
        return;
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroRegistro, L.Linea, E.Fecha, L.CodigoArticulo, L.Descripcion, L.Cantidad, (L.Importe * "
                       "E.Cambio) AS Importe  FROM ENTRADA E JOIN LENTRADA L ON E.NumeroRegistro = L.NumeroRegistro  WHERE "
                       "(L.NumeroFactura IS NULL OR L.NumeroFactura = ") +
            Texto(QString()) + QStringLiteral(" )   AND E.CodigoProveedor=") + Entero(CodigoProveedor),
        Columnas({"NumeroRegistro", "Linea", "Fecha", "CodigoArticulo", "Descripcion", "Cantidad", "Importe"}), kOrden,
        QStringLiteral("E."),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Recepciones Pendientes de Facturar del Proveedor: ") + Entero(CodigoProveedor),
                   kFormato, kCamposAlbaranes, kSinRedimensionar, QStringLiteral("Importe")),
        nullptr);
}

void TMDAlmacen::VerDetalleFacturasProveedor(int CodigoProveedor)
{
    if (CodigoProveedor == 0)
        return;
    VerDetallePartner(QStringLiteral("SELECT F.NumeroFactura, F.Fecha, (F.TotalFactura*F.Cambio) AS TotalFactura  FROM FACTURAC F "
                                     "  WHERE F.CodigoProveedor=") +
                          Entero(CodigoProveedor),
                      Columnas({"NumeroFactura", "Fecha", "TotalFactura"}), kOrden, QStringLiteral("F."),
                      OpcionesLista(QStringLiteral("Titulo=Detalle de Facturas Realizadas del Proveedor: ") + Entero(CodigoProveedor),
                                 kFormato, kCamposFacturas, QString(), QStringLiteral("Importe")),
                      nullptr);
}

// ------------------------------------------------------- document movements

void TMDAlmacen::VerDetalleMovimientosDocumento(const QString& NumeroDocumento, const QString& TiposMovimiento)
{
    if (NumeroDocumento.isEmpty())
        return;
    // the number and the line enter the statement only as whole numbers
    bool numeroOk = false, lineaOk = true;
    const qint64 numero = NumeroDocumento.section(QLatin1Char('/'), 0, 0).trimmed().toLongLong(&numeroOk);
    const QString textoLinea = NumeroDocumento.section(QLatin1Char('/'), 1).trimmed();
    qint64 linea = 0;
    if (!textoLinea.isEmpty())
        linea = textoLinea.toLongLong(&lineaOk);
    if (!numeroOk || !lineaOk)
        return;
    QString sql = QStringLiteral("SELECT M.CodigoArticulo, A.Descripcion, M.Fecha, M.TipoMovimiento, M.CodigoCuenta, "
                                 "M.CodigoAlmacen, M.Cantidad, M.Version, M.NumeroLote FROM MOVIMTO M JOIN ARTICULO A ON "
                                 "M.CodigoArticulo = A.Codigo");
    sql += QStringLiteral(" WHERE M.NumeroDocumento = ") + Entero(numero);
    if (!textoLinea.isEmpty())
        sql += QStringLiteral(" AND M.LineaDocumento = ") + Entero(linea);
    if (!TiposMovimiento.isEmpty()) {
        QStringList tipos;
        for (const QString& t : TiposMovimiento.split(QLatin1Char(',')))
            tipos << Texto(t);
        sql += QStringLiteral(" AND M.TipoMovimiento IN (") + tipos.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    sql += QStringLiteral(" ORDER BY M.Fecha");
    QStringList filas;
    {
        CursorEspera cursor;
        bool error = false;
        const QList<QStringList> f = Filas(sql, false, &error);
        if (error) {
            MensajeAdvertencia(QStringLiteral("¡Error al intentar ver detalle de movimientos!"));
            return;
        }
        for (const QStringList& r : f)
            filas << r.join(QLatin1Char('|')) + QLatin1Char('|');
    }
    MostrarLista(OpcionesLista(QStringLiteral("Titulo=Detalle de Movimientos del Documento: ") + NumeroDocumento, kFormato,
                            {QStringLiteral("CodigoArticulo,ftString,30"), QStringLiteral("Descripcion,ftString,40"),
                             QStringLiteral("Fecha,ftDateTime,0"), QStringLiteral("TipoMovimiento,ftString,5"),
                             QStringLiteral("CodigoCuenta,ftInteger,0"), QStringLiteral("CodigoAlmacen,ftString,8"),
                             QStringLiteral("Cantidad,ftFloat,0"), QStringLiteral("Version,ftString,6"),
                             QStringLiteral("NumeroLote,ftString,20")},
                            kSinRedimensionar),
                 filas.join(CRLF));
}

QString TMDAlmacen::OrigenOF(int NumeroOrden)
{
    if (ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("ORDEN"), Entero(NumeroOrden)))
        return QStringLiteral("Produccion");
    if (ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("ORDENF"), Entero(NumeroOrden)))
        return QStringLiteral("Fabricacion");
    return QString();
}
