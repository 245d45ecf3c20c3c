// Read-only lists of the documents behind the pending figures, shown in the
// framework's list dialog, and the kind of an order.
#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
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
    // The first line goes in as it comes, so Titulo must already carry its "Titulo=" key, while
    // Formato is the bare value. NumeroCampos is taken from the size of Campos, so the count
    // cannot drift from the definitions. Five fields give "NumeroCampos=5" and one
    // DefinicionCampos line with the five definitions joined by ';'.
    QStringList l{Titulo, QStringLiteral("Formato=") + Formato, QStringLiteral("NumeroCampos=") + QString::number(Campos.size()),
                  QStringLiteral("DefinicionCampos=") + Campos.join(QLatin1Char(';'))};
    // Opciones is a whole line with its own key. An empty one is skipped, so that no blank line
    // gets into the text.
    if (!Opciones.isEmpty())
        l << Opciones;
    l << QStringLiteral("Modo=Consulta");
    // Totalizador is the bare name of a field, which has to be one of those declared in Campos.
    if (!Totalizador.isEmpty())
        l << QStringLiteral("CamposTotalizadores=") + Totalizador;
    return l.join(CRLF);
}

// A complete option line, passed as Opciones to OpcionesLista, unlike kFormato, which is only the
// value.
const QString kSinRedimensionar = QStringLiteral("Opciones=NoRedimensionarGrid");
const QString kFormato = QStringLiteral("0,0,600,0;");

// The pieces of a line of the pending lists ("order/line;quantity[;kind]"),
// which the module writes itself from numbers.
struct LineaLista {
    // documento keeps the first piece unsplit, because the lists show it as it is; callers cut it
    // at '/' when they need the numbers. resto is empty when the line has only two pieces.
    QString documento, resto;
    double cantidad = 0;
};
// Cuts the line by position: "1520/3;40" gives documento "1520/3", cantidad 40 and an empty resto,
// while "88;5;OT" gives "88", 5 and "OT". Missing pieces come out empty and raise no error.
LineaLista LeerLinea(const QString& l)
{
    LineaLista r;
    r.documento = l.section(QLatin1Char(';'), 0, 0);
    // A quantity that does not parse is set back to 0, whatever the conversion left in the field,
    // so the line still gives a row.
    if (!TryStrToFloat(l.section(QLatin1Char(';'), 1, 1), r.cantidad))
        r.cantidad = 0;
    r.resto = l.section(QLatin1Char(';'), 2, 2);
    return r;
}
// Empty parts are dropped, so an empty list gives no lines at all and a trailing line break does
// not add a row without a document.
QStringList LineasLista(const QString& lista) { return lista.split(CRLF, Qt::SkipEmptyParts); }

// An integer from the order part of a list line (0 when none).
qint64 NumeroDetalle(const QString& t) { return t.trimmed().toLongLong(); }

// The values of a row read, padded with nulls to a width.
QVariantList Valores(const db::Result& r, int ancho)
{
    // Only the first row counts; further rows are ignored. With no rows the list starts empty and
    // is filled with nulls below.
    QVariantList v = r.rows.isEmpty() ? QVariantList() : r.rows[0];
    // The padding lets callers index straight into the result, as in cliente[1] or f[4], even when
    // the query found nothing. A row wider than ancho is not cut.
    while (v.size() < ancho)
        v << QVariant();
    return v;
}

}  // namespace

// Common way out for the lists here. Rows carry no field names, so the values of each one must
// stand in the same order as the definitions in DefinicionCampos; changing one side means changing
// the other.
void TMDAlmacen::MostrarLista(const QString& Parametros, const QList<QVariantList>& Filas)
{
    Seam<DialogosAlmacen>::get().MantenimientoLista(Parametros, Filas);
}

// ---------------------------------------------------------------- articles

void TMDAlmacen::VerDetalleArticuloPedido(const QString& CodigoArticulo, const QString& Estado, const QString& Titulo)
{
    // Without an article code no dialog opens. An article with nothing pending is a different
    // case: it goes on and shows an empty list.
    if (CodigoArticulo.isEmpty())
        return;
    QString lista;
    // Called here for the lines it leaves in lista; its return value is not used. Estado chooses
    // between the pending and the planned quantities.
    PendienteEnviarOPrevisto(CodigoArticulo, QString(), lista, Estado);
    // The units belong to the article and not to the order line, so they are read once, before the
    // loop.
    const UnidadesArticulo u = LeerUnidades(CodigoArticulo);
    QList<QVariantList> filas;
    {
        // The inner block ends the life of the cursor object before MostrarLista opens the dialog.
        CursorEspera cursor;
        for (const QString& l : LineasLista(lista)) {
            const LineaLista p = LeerLinea(l);
            const qint64 pedido = NumeroDetalle(p.documento.section(QLatin1Char('/'), 0, 0));
            const qint64 linea = NumeroDetalle(p.documento.section(QLatin1Char('/'), 1));
            // The list gives the quantity in sales units; it is converted here with the article's
            // own units. The receiving list does the same with the purchase conversion.
            const double cantidad = Convertir(u, p.cantidad, QStringLiteral("VentaAMedida"));
            // The delivery date belongs to the order line, not to the order. If the line is not
            // found the date is null, but the row keeps its quantity and number.
            const QVariant fecha = Valores(Filas(QStringLiteral("SELECT FechaEntrega FROM LPEDIDO WHERE NumeroRegistro = ") +
                                                 Entero(pedido) + QStringLiteral(" AND Linea = ") + Entero(linea)),
                                           1)
                                       .value(0);
            // The customer comes from the order header in a second query, so a missing line does
            // not lose the customer, nor a missing header the date.
            const QVariantList cliente = Valores(
                Filas(QStringLiteral("SELECT CodigoCliente, Nombre FROM PEDIDO WHERE NumeroRegistro = ") + Entero(pedido)), 2);
            // Same order as the five fields declared below. The number is shown as the
            // "order/line" text, which is why its field is a string.
            filas << QVariantList {fecha, cantidad, p.documento, cliente[0], cliente[1]};
        }
    }
    MostrarLista(OpcionesLista(Titulo + CodigoArticulo, kFormato,
                               {QStringLiteral("FechaEntrega,ftDateTime,0"), QStringLiteral("Cantidad,ftFloat,0"),
                                QStringLiteral("NumeroRegistro,ftString,15"), QStringLiteral("CodigoCliente,ftInteger,0"),
                                QStringLiteral("Nombre,ftString,40")},
                               kSinRedimensionar),
                 filas);
}

void TMDAlmacen::VerDetalleCantidadPendienteEnviar(const QString& CodigoArticulo)
{
    // Only the state and the title differ from the planned list. The title already includes the
    // "Titulo=" key that OpcionesLista expects.
    VerDetalleArticuloPedido(CodigoArticulo, QStringLiteral("Pendiente"),
                             QStringLiteral("Titulo=Detalle de Cantidad Pendiente de Enviar del Artículo: "));
}

void TMDAlmacen::VerDetalleCantidadPrevistoEnviar(const QString& CodigoArticulo)
{
    // Same path as the pending list, with the state "Previsto" choosing the lines.
    VerDetalleArticuloPedido(CodigoArticulo, QStringLiteral("Previsto"),
                             QStringLiteral("Titulo=Detalle de Cantidad Previsto de Enviar del Artículo: "));
}

void TMDAlmacen::VerDetalleCantidadPendienteRecibir(const QString& CodigoArticulo)
{
    // The extension takes over the whole method, and only when the method is marked as extended
    // and the extension module exists. This comes before the check for an empty code, so the
    // extension receives empty codes too.
    if (EsMetodoExtendido(QStringLiteral("VerDetalleCantidadPendienteRecibir")) && MDAlmacenExt) {
        MDAlmacenExt->VerDetalleCantidadPendienteRecibir(CodigoArticulo);
        return;
    }
    if (CodigoArticulo.isEmpty())
        return;
    QString lista;
    // As in the sales list, the call is made for the lines it writes into lista.
    CantidadPteRecibirYLista(CodigoArticulo, QString(), lista, QString());
    const UnidadesArticulo u = LeerUnidades(CodigoArticulo);
    QList<QVariantList> filas;
    {
        CursorEspera cursor;
        for (const QString& l : LineasLista(lista)) {
            const LineaLista p = LeerLinea(l);
            const qint64 pedido = NumeroDetalle(p.documento.section(QLatin1Char('/'), 0, 0));
            const qint64 linea = NumeroDetalle(p.documento.section(QLatin1Char('/'), 1));
            // Purchase orders are counted in purchase units, so the conversion differs from the
            // one used for sales orders.
            const double cantidad = Convertir(u, p.cantidad, QStringLiteral("CompraAMedida"));
            // Line and header are read together. The outer join keeps a line whose header is
            // missing: it still gives a row, with null supplier code and name, and only a missing
            // line gives no rows.
            const db::Result f = Filas(
                QStringLiteral("SELECT L.FechaEntrega, L.Destino, P.CodigoProveedor, P.Nombre  FROM LPEDIDOC L LEFT OUTER JOIN "
                               "PEDIDOC P ON L.NumeroPedido = P.NumeroPedido  WHERE L.NumeroPedido = ") +
                Entero(pedido) + QStringLiteral(" AND L.Linea = ") + Entero(linea));
            // a line that is not found leaves the whole row empty
            if (f.rows.isEmpty()) {
                // One null for each of the six declared fields. Quantity and number are blank as
                // well, unlike the sales and manufacturing lists, which keep both when a lookup
                // fails.
                filas << QVariantList {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
                continue;
            }
            const QVariantList v = Valores(f, 4);
            // The query returns date, destination, supplier code and name, but the list shows the
            // destination last, hence v[1] at the end.
            filas << QVariantList {v[0], cantidad, p.documento, v[2], v[3], v[1]};
        }
    }
    MostrarLista(OpcionesLista(QStringLiteral("Titulo=Detalle de Cantidad Pendiente de Recibir del Artículo: ") + CodigoArticulo,
                               kFormato,
                               {QStringLiteral("FechaEntrega,ftDateTime,0"), QStringLiteral("Cantidad,ftFloat,0"),
                                QStringLiteral("NumeroPedido,ftString,15"), QStringLiteral("CodigoProveedor,ftInteger,0"),
                                QStringLiteral("Nombre,ftString,40"), QStringLiteral("Destino,ftString,20")},
                               kSinRedimensionar),
                 filas);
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
    // The loop below searches Orden and Cliente by key, so both must be open first. An empty code
    // returns before any table is touched; a table that does not open ends the method with no
    // dialog.
    if (CodigoArticulo.isEmpty() || !AbrirTabla(Orden) || !AbrirTabla(Cliente))
        return;
    QString lista;
    PendienteFabricacionYLista(CodigoArticulo, lista);
    QList<QVariantList> filas;
    {
        CursorEspera cursor;
        // FindKey only sees records inside an active range. A range left on Orden by earlier work
        // would make existing orders look missing, so it is dropped before the loop.
        Orden->CancelRange();
        for (const QString& l : LineasLista(lista)) {
            const LineaLista c = LeerLinea(l);
            const qint64 orden = NumeroDetalle(c.documento);
            // The third piece of the line tells which table holds the order: "88;5;OT" is looked
            // up in ORDENF, and "88;5" in Orden. The number alone does not say which.
            if (c.resto == QLatin1String("OT")) {
                // For these orders the start date fills the column declared as FechaEntrega. The
                // outer join keeps the order's date and customer code when the customer record is
                // missing.
                const QVariantList f = Valores(
                    Filas(QStringLiteral("SELECT OT.FechaInicio, OT.CodigoCliente, C.Nombre   FROM ORDENF OT   LEFT OUTER JOIN "
                                         "CLIENTE C ON C.Codigo = OT.CodigoCliente   WHERE NumeroOrden = ") +
                          Entero(orden)),
                    3);
                filas << QVariantList {f[0], c.cantidad, c.documento, f[1], f[2]};
            } else if (Orden->FindKey({int(orden)})) {
                // The field reads from the record FindKey has just reached, so Orden must not be
                // moved until the row has been built.
                TField* cliente = Orden->FieldByName(QStringLiteral("CodigoCliente"));
                // The name is looked up only when the order has a customer code. If the code is
                // null or unknown the name stays null, and the row still shows whatever code the
                // order holds.
                const QVariant nombre = !cliente->IsNull() && Cliente->FindKey({cliente->AsInteger()})
                    ? Cliente->FieldByName(QStringLiteral("Nombre"))->AsVariant()
                    : QVariant();
                filas << QVariantList {Orden->FieldByName(QStringLiteral("FechaEntrega"))->AsVariant(), c.cantidad, c.documento,
                                       cliente->AsVariant(), nombre};
            } else {
                // An order that is not found keeps its quantity and number, so the pending amount
                // still appears in the list.
                filas << QVariantList {QVariant(), c.cantidad, c.documento, QVariant(), QVariant()};
            }
        }
    }
    MostrarLista(OpcionesLista(QStringLiteral("Titulo=Detalle de Cantidad Pendiente de Fabricar del Artículo: ") + CodigoArticulo,
                               kFormato,
                               {QStringLiteral("FechaEntrega,ftDateTime,0"), QStringLiteral("Cantidad,ftFloat,0"),
                                QStringLiteral("NumeroOrden,ftString,15"), QStringLiteral("CodigoCliente,ftInteger,0"),
                                QStringLiteral("Nombre,ftString,40")},
                               kSinRedimensionar),
                 filas);
}

void TMDAlmacen::VerDetalleCantidadReservadaFabricacion(const QString& CodigoArticulo)
{
    // All four tables are searched by key in the loop, so each must open before any work is done.
    // The checks stop at the first one that fails, and then no dialog is shown.
    if (CodigoArticulo.isEmpty() || !AbrirTabla(Orden) || !AbrirTabla(Cliente) || !AbrirTabla(OOrden) || !AbrirTabla(Articulo))
        return;
    QString ordenes, secuencias;
    // Two lists come back, but only secuencias is used here: its lines name the order and the
    // sequence, and the sequence is needed to reach the OOrden record.
    ListaReservadoFabricacion(CodigoArticulo, ordenes, secuencias);
    QList<QVariantList> filas;
    {
        CursorEspera cursor;
        // As in the list of pending manufacturing, a range left on Orden would hide orders from
        // FindKey.
        Orden->CancelRange();
        for (const QString& l : LineasLista(secuencias)) {
            const LineaLista c = LeerLinea(l);
            if (c.resto == QLatin1String("OT")) {
                // One statement brings date, customer and article, with outer joins so that a
                // missing customer or article blanks only its own columns. Padding to five makes
                // f[4] valid even when the order does not exist.
                const QVariantList f = Valores(
                    Filas(QStringLiteral(
                              "SELECT OT.FechaInicio, OT.CodigoCliente, C.Nombre, OT.CodigoArticulo, A.Descripcion   FROM "
                              "ORDENF OT   LEFT OUTER JOIN CLIENTE C ON C.Codigo = OT.CodigoCliente   LEFT OUTER JOIN "
                              "ARTICULO A ON A.Codigo = OT.CodigoArticulo   WHERE NumeroOrden = ") +
                          Entero(NumeroDetalle(c.documento))),
                    5);
                filas << QVariantList {f[0], c.cantidad, c.documento, f[1], f[2], f[3], f[4]};
            } else {
                // "450/20;6" gives order 450, sequence 20 and quantity 6. A document without a
                // slash gives sequence 0.
                const int orden = int(NumeroDetalle(c.documento.section(QLatin1Char('/'), 0, 0)));
                const int secuencia = int(NumeroDetalle(c.documento.section(QLatin1Char('/'), 1, 1)));
                // The row starts with what the list line itself provides, and the lookups below
                // fill in the rest. They are independent: a missing order leaves date and customer
                // null, yet the article can still be found.
                QVariantList fila {QVariant(), c.cantidad, c.documento, QVariant(), QVariant(), QVariant(), QVariant()};
                if (Orden->FindKey({orden})) {
                    TField* cliente = Orden->FieldByName(QStringLiteral("CodigoCliente"));
                    fila[0] = Orden->FieldByName(QStringLiteral("FechaEntrega"))->AsVariant();
                    fila[3] = cliente->AsVariant();
                    if (!cliente->IsNull() && Cliente->FindKey({cliente->AsInteger()}))
                        fila[4] = Cliente->FieldByName(QStringLiteral("Nombre"))->AsVariant();
                }
                // OOrden is searched by order and sequence together. The article shown comes from
                // this record's CodigoComponente, not from the order header.
                if (OOrden->FindKey({orden, secuencia})) {
                    const QString art = OOrden->FieldByName(QStringLiteral("CodigoComponente"))->AsString();
                    // The code is stored before Articulo is searched, so it is shown even when the
                    // article has no record; only the description stays null then.
                    fila[5] = art;
                    if (Articulo->FindKey({art}))
                        fila[6] = Articulo->FieldByName(QStringLiteral("Descripcion"))->AsVariant();
                }
                filas << fila;
            }
        }
    }
    MostrarLista(
        OpcionesLista(QStringLiteral("Titulo=Detalle de Cantidad Reservada en Fabricación del Artículo: ") + CodigoArticulo,
                      kFormato,
                      {QStringLiteral("FechaEntrega,ftDateTime,0"), QStringLiteral("Cantidad,ftFloat,0"),
                       QStringLiteral("NumeroOrden,ftString,15"), QStringLiteral("CodigoCliente,ftInteger,0"),
                       QStringLiteral("Nombre,ftString,40"), QStringLiteral("CodigoArticulo,ftString,30"),
                       QStringLiteral("Descripcion,ftString,40")},
                      kSinRedimensionar),
        filas);
}

// ---------------------------------------------------------------- partners

void TMDAlmacen::VerDetallePartner(const QString& Sentencia, const QString& Columnas, const QString& TituloOrden,
                                   const QString& PrefijoFecha, const QString& ParametrosLista,
                                   const std::function<QVariantList(const QVariantList&)>& Fila)
{
    // Works on a copy of the statement, which must end in its WHERE clause with no ORDER BY, since
    // the chosen order is appended to it below.
    QString sql = Sentencia;
    // The user picks the order from Columnas, one column name per line. Pending quantities are not
    // offered by the callers, because they are calculated after the query and the database cannot
    // sort by them.
    const QString eleccion = Seam<DialogosAlmacen>::get().SeleccionOpciones(
        TituloOrden + CRLF + QStringLiteral("Formato=0,0,300,0") + CRLF + QStringLiteral("Opciones=Ordenada"), Columnas);
    // Only the first line of the answer is used. An empty one does not cancel the list: the
    // statement then runs without ORDER BY.
    const QString columna = eleccion.split(CRLF).value(0);
    if (!columna.isEmpty()) {
        // Chooses the table alias for the sort column. With no PrefijoFecha it is "L.". With "F."
        // it is "F." for every column, as invoices have no line table. With "A." or "E." only the
        // date comes from the header: "Fecha" gives "A.Fecha", but "Cantidad" gives "L.Cantidad".
        QString prefijo = QStringLiteral("L.");
        if (!PrefijoFecha.isEmpty())
            prefijo = PrefijoFecha == QLatin1String("F.") || columna.contains(QLatin1String("Fecha")) ? PrefijoFecha : prefijo;
        // The name goes into the statement as text, so what the callers put in Columnas must be
        // real columns of the table behind the alias chosen above.
        sql += QStringLiteral("  ORDER BY ") + prefijo + columna;
    }
    QList<QVariantList> filas;
    // Fila, when given, turns each row read into the row shown, for example by adding a calculated
    // column. An empty function, which callers pass as nullptr, leaves the rows as read.
    for (const QVariantList& f : Filas(sql).rows)
        filas << (Fila ? Fila(f) : f);
    MostrarLista(ParametrosLista, filas);
}

namespace {
// Builds the text for the ordering dialog, one name per line. VerDetallePartner splits the answer
// on the same line break.
QString Columnas(std::initializer_list<const char*> nombres)
{
    QStringList l;
    for (const char* n : nombres)
        l << QString::fromLatin1(n);
    return l.join(CRLF);
}
const QString kOrden = QStringLiteral("Titulo=Seleccion de Ordenación");
const QString kOrdenOfertas = QStringLiteral("Titulo=Selección de la Ordenación");
// Shared by the customer and the supplier offers. It has ten fields while their statements return
// nine columns: CantidadPendiente, at index 6, is inserted afterwards with ConInsertado.
const QStringList kCamposOfertas{QStringLiteral("NumeroOferta,ftInteger,0"), QStringLiteral("Linea,ftSmallint,0"),
                                 QStringLiteral("FechaOferta,ftDateTime,0"), QStringLiteral("CodigoArticulo,ftString,30"),
                                 QStringLiteral("Descripcion,ftString,40"), QStringLiteral("Cantidad,ftFloat,0"),
                                 QStringLiteral("CantidadPendiente,ftFloat,0"), QStringLiteral("FechaEntrega,ftDateTime,0"),
                                 QStringLiteral("Importe,ftFloat,0"), QStringLiteral("Estado,ftString,10")};
// Shared by delivery notes and goods receipts. Its seven fields match the seven selected columns
// one to one, so no value has to be inserted.
const QStringList kCamposAlbaranes{QStringLiteral("NumeroRegistro,ftInteger,0"), QStringLiteral("Linea,ftSmallint,0"),
                                   QStringLiteral("Fecha,ftDateTime,0"), QStringLiteral("CodigoArticulo,ftString,30"),
                                   QStringLiteral("Descripcion,ftString,40"), QStringLiteral("Cantidad,ftFloat,0"),
                                   QStringLiteral("Importe,ftFloat,0")};
// The third field takes TotalFactura by position and shows it as Importe, the name the totals
// option must use.
const QStringList kCamposFacturas{QStringLiteral("NumeroFactura,ftInteger,0"), QStringLiteral("Fecha,ftDateTime,0"),
                                  QStringLiteral("Importe,ftFloat,0")};
// A row with a value inserted at a position (0-based).
QVariantList ConInsertado(const QVariantList& f, int Posicion, double Valor)
{
    // Works on a copy, and values from the position on move one place right: inserting at 6 in a
    // row of nine puts the old 6 to 8 at 7 to 9. A position past the end is cut to the row's size,
    // so the value is appended.
    QVariantList g = f;
    g.insert(std::min(Posicion, int(g.size())), Valor);
    return g;
}
}  // namespace

void TMDAlmacen::VerDetalleOfertasPendientesCliente(int CodigoCliente)
{
    // Code 0 means there is no customer, so neither the ordering dialog nor the list is opened.
    // The other customer and supplier lists keep the same rule.
    if (CodigoCliente == 0)
        return;
    // An offer line counts as pending while it is "Solicitada" or "Ofertada". The amount is
    // multiplied by the exchange rate of the offer header, which is why the header is joined.
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroOferta, L.Linea, L.FechaOferta, L.CodigoArticulo, L.Descripcion,       L.Cantidad, "
                       "L.FechaEntrega, (L.Importe*O.Cambio) AS Importe, L.Estado  FROM OFERTA O JOIN LOFERTA L ON "
                       "O.NumeroOferta = L.NumeroOferta  WHERE L.Estado IN (") +
            ValorASQL(QStringLiteral("Solicitada")) + QLatin1Char(',') + ValorASQL(QStringLiteral("Ofertada")) +
            QStringLiteral(")   AND L.CodigoCliente=") + Entero(CodigoCliente),
        Columnas({"NumeroOferta", "Linea", "FechaOferta", "CodigoArticulo", "Descripcion", "Cantidad", "FechaEntrega", "Importe",
                  "Estado"}),
        kOrdenOfertas, QString(),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Ofertas Pendientes de Aceptar del Cliente: ") + Entero(CodigoCliente),
                      kFormato, kCamposOfertas, kSinRedimensionar, QStringLiteral("Importe")),
        [this](const QVariantList& f) {
            // The offer number and line are read from the first two columns, so they must stay
            // first in the SELECT. The pending quantity lands at index 6, between Cantidad and
            // FechaEntrega.
            return ConInsertado(f, 6, CantidadPteAceptarOferta(bd::EnteroDe(f.value(0)), bd::EnteroDe(f.value(1))));
        });
}

void TMDAlmacen::VerDetallePedidosPendientesCliente(int CodigoCliente)
{
    if (CodigoCliente == 0)
        return;
    // Planned and pending lines are both listed. The total is taken over ImportePendiente, the
    // part still to be sent, and not over the full amount of the lines.
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroRegistro, L.Linea, L.Fecha, L.CodigoArticulo,       L.Descripcion, L.Cantidad, "
                       "L.FechaEntrega, (L.Importe*P.Cambio) AS Importe, L.Estado  FROM PEDIDO P JOIN LPEDIDO L ON "
                       "P.NumeroRegistro = L.NumeroRegistro  WHERE L.Estado IN (") +
            ValorASQL(QStringLiteral("Previsto")) + QLatin1Char(',') + ValorASQL(QStringLiteral("Pendiente")) +
            QStringLiteral(")   AND L.CodigoCliente=") + Entero(CodigoCliente),
        Columnas({"NumeroRegistro", "Linea", "Fecha", "CodigoArticulo", "Descripcion", "Cantidad", "FechaEntrega", "Importe",
                  "Estado"}),
        kOrden, QString(),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Pedidos Pendientes de Enviar del Cliente: ") + Entero(CodigoCliente),
                      kFormato,
                      {QStringLiteral("NumeroRegistro,ftInteger,0"), QStringLiteral("Linea,ftSmallint,0"),
                       QStringLiteral("Fecha,ftDateTime,0"), QStringLiteral("CodigoArticulo,ftString,30"),
                       QStringLiteral("Descripcion,ftString,40"), QStringLiteral("Cantidad,ftFloat,0"),
                       QStringLiteral("CantidadPendiente,ftFloat,0"), QStringLiteral("FechaEntrega,ftDateTime,0"),
                       QStringLiteral("Importe,ftFloat,0"), QStringLiteral("ImportePendiente,ftFloat,0"),
                       QStringLiteral("Estado,ftString,10")},
                      kSinRedimensionar, QStringLiteral("ImportePendiente")),
        [this](const QVariantList& f) {
            const int n = bd::EnteroDe(f.value(0)), l = bd::EnteroDe(f.value(1));
            // The order of the two insertions matters, because the second position counts the
            // first value. The nine columns become ten with the quantity at 6, which leaves
            // Importe at 8 and Estado at 9; inserting at 9 then puts the pending amount between
            // them, giving the eleven declared fields.
            return ConInsertado(ConInsertado(f, 6, CantidadPteEnviarPedido(n, l)), 9, ImportePteEnviarPedido(n, l, QString()));
        });
}

void TMDAlmacen::VerDetalleAlbaranesPendientesCliente(int CodigoCliente)
{
    if (CodigoCliente == 0)
        return;
    // A line is pending when it has no invoice number, either null or 0. Customer and date come
    // from the header, hence the "A." prefix, which is used only when sorting by the date.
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
    // Reads invoice headers only, so "F." is the alias for every sort column. The empty options
    // text leaves the Opciones line out of the dialog's parameters.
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
    // Supplier offers have a single pending state, unlike the two for customers. The columns come
    // in the same order, so the field list and the insertion at 6 are shared with the customer
    // offers.
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroOferta, L.Linea, L.FechaOferta, L.CodigoArticulo, L.Descripcion,       L.Cantidad, "
                       "L.FechaEntrega, (L.Importe*O.Cambio) AS Importe, L.Estado  FROM OFERTAP O JOIN LOFERTAP L ON "
                       "O.NumeroOferta = L.NumeroOferta  WHERE L.Estado = ") +
            ValorASQL(QStringLiteral("Pendiente")) + QStringLiteral("   AND L.CodigoProveedor=") + Entero(CodigoProveedor),
        Columnas({"NumeroOferta", "Linea", "FechaOferta", "CodigoArticulo", "Descripcion", "Cantidad", "FechaEntrega", "Importe",
                  "Estado"}),
        kOrdenOfertas, QString(),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Ofertas Pendientes de Aceptar del Proveedor: ") + Entero(CodigoProveedor),
                      kFormato, kCamposOfertas, kSinRedimensionar, QStringLiteral("Importe")),
        [this](const QVariantList& f) {
            return ConInsertado(f, 6, CantidadPteAceptarOfertaProveedor(bd::EnteroDe(f.value(0)), bd::EnteroDe(f.value(1))));
        });
}

void TMDAlmacen::VerDetallePedidosPendientesProveedor(int CodigoProveedor)
{
    if (CodigoProveedor == 0)
        return;
    // Mirrors the customer list over the purchase tables, but with no pending amount: only the
    // quantity is inserted, and the total is taken over the full Importe. The first declared field
    // receives NumeroPedido by position.
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroPedido, L.Linea, L.Fecha, L.CodigoArticulo,       L.Descripcion, L.Cantidad, "
                       "L.FechaEntrega, (L.Importe*P.Cambio) AS Importe, L.Estado  FROM PEDIDOC P JOIN LPEDIDOC L ON "
                       "P.NumeroPedido = L.NumeroPedido  WHERE L.Estado IN (") +
            ValorASQL(QStringLiteral("Previsto")) + QLatin1Char(',') + ValorASQL(QStringLiteral("Pendiente")) +
            QStringLiteral(")   AND L.CodigoProveedor=") + Entero(CodigoProveedor),
        Columnas(
            {"NumeroPedido", "Linea", "Fecha", "CodigoArticulo", "Descripcion", "Cantidad", "FechaEntrega", "Importe", "Estado"}),
        kOrden, QString(),
        OpcionesLista(QStringLiteral("Titulo=Detalle de Pedidos Pendientes de Enviar del Proveedor: ") + Entero(CodigoProveedor),
                      kFormato,
                      {QStringLiteral("NumeroRegistro,ftInteger,0"), QStringLiteral("Linea,ftSmallint,0"),
                       QStringLiteral("Fecha,ftDateTime,0"), QStringLiteral("CodigoArticulo,ftString,30"),
                       QStringLiteral("Descripcion,ftString,40"), QStringLiteral("Cantidad,ftFloat,0"),
                       QStringLiteral("CantidadPendiente,ftFloat,0"), QStringLiteral("FechaEntrega,ftDateTime,0"),
                       QStringLiteral("Importe,ftFloat,0"), QStringLiteral("Estado,ftString,10")},
                      kSinRedimensionar, QStringLiteral("Importe")),
        [this](const QVariantList& f) {
            // The quantity still to be received goes to index 6, which turns nine columns into the
            // ten declared ones.
            return ConInsertado(f, 6, CantidadPteRecibirPedido(bd::EnteroDe(f.value(0)), bd::EnteroDe(f.value(1))));
        });
}

void TMDAlmacen::VerDetalleRecepcionesPendientesProveedor(int CodigoProveedor)
{
    if (CodigoProveedor == 0)
        return;
    // Goods receipts reuse the delivery note fields, with NumeroRegistro and Linea first. The date
    // and the supplier belong to the header ENTRADA, so sorting by date uses "E." and the other
    // columns "L.".
    VerDetallePartner(
        QStringLiteral("SELECT L.NumeroRegistro, L.Linea, E.Fecha, L.CodigoArticulo, L.Descripcion, L.Cantidad, (L.Importe * "
                       "E.Cambio) AS Importe  FROM ENTRADA E JOIN LENTRADA L ON E.NumeroRegistro = L.NumeroRegistro  WHERE "
                       "(L.NumeroFactura IS NULL OR L.NumeroFactura = ") +
            ValorASQL(QString()) + QStringLiteral(" )   AND E.CodigoProveedor=") + Entero(CodigoProveedor),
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
    // Same columns and "F." alias as the customer invoices, read from FACTURAC by supplier.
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
    // The line is optional: lineaOk starts as true and changes only when there is text to convert,
    // so "1520" and "1520/" are both accepted.
    if (!textoLinea.isEmpty())
        linea = textoLinea.toLongLong(&lineaOk);
    // Text that is not a whole number opens no list, so a malformed document is not searched for
    // as number 0.
    if (!numeroOk || !lineaOk)
        return;
    // The inner join gives each movement its article's description; movements whose article has no
    // record are not listed.
    QString sql = QStringLiteral("SELECT M.CodigoArticulo, A.Descripcion, M.Fecha, M.TipoMovimiento, M.CodigoCuenta, "
                                 "M.CodigoAlmacen, M.Cantidad, M.Version, M.NumeroLote FROM MOVIMTO M JOIN ARTICULO A ON "
                                 "M.CodigoArticulo = A.Codigo");
    sql += QStringLiteral(" WHERE M.NumeroDocumento = ") + Entero(numero);
    if (!textoLinea.isEmpty())
        sql += QStringLiteral(" AND M.LineaDocumento = ") + Entero(linea);
    // The movement types travel as bound values, one "?" for each: two types give "IN (?,?)" and
    // two entries in tipos, in the same order. The pieces are not trimmed, so the caller must
    // separate them with bare commas. An empty text adds no filter and lists movements of every
    // type.
    QVariantList tipos;
    if (!TiposMovimiento.isEmpty()) {
        QStringList marcas;
        for (const QString& t : TiposMovimiento.split(QLatin1Char(','))) {
            marcas << QStringLiteral("?");
            tipos << t;
        }
        sql += QStringLiteral(" AND M.TipoMovimiento IN (") + marcas.join(QLatin1Char(',')) + QStringLiteral(")");
    }
    sql += QStringLiteral(" ORDER BY M.Fecha");
    QList<QVariantList> filas;
    {
        CursorEspera cursor;
        // a query that cannot run is told to the user (and logged)
        const std::optional<db::Result> f = bd::IntentarFilas(sql, tipos, QStringLiteral("Database"));
        // An empty optional means the query failed, and no list is opened. A query that ran but
        // found nothing goes on and shows an empty list.
        if (!f) {
            MensajeAdvertencia(QStringLiteral("¡Error al intentar ver detalle de movimientos!"));
            return;
        }
        // The rows are copied out because f ends with this block, while the dialog is opened after
        // it.
        filas = f->rows.toList();
    }
    MostrarLista(OpcionesLista(QStringLiteral("Titulo=Detalle de Movimientos del Documento: ") + NumeroDocumento, kFormato,
                               {QStringLiteral("CodigoArticulo,ftString,30"), QStringLiteral("Descripcion,ftString,40"),
                                QStringLiteral("Fecha,ftDateTime,0"), QStringLiteral("TipoMovimiento,ftString,5"),
                                QStringLiteral("CodigoCuenta,ftInteger,0"), QStringLiteral("CodigoAlmacen,ftString,8"),
                                QStringLiteral("Cantidad,ftFloat,0"), QStringLiteral("Version,ftString,6"),
                                QStringLiteral("NumeroLote,ftString,20")},
                               kSinRedimensionar),
                 filas);
}

QString TMDAlmacen::OrigenOF(int NumeroOrden)
{
    // ORDEN is looked at first, so a number present in both tables counts as "Produccion". A
    // number found in neither gives an empty text, which callers have to allow for.
    if (ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("ORDEN"), Entero(NumeroOrden)))
        return QStringLiteral("Produccion");
    if (ModuloDatos->ExisteRegistroSinTabla(QStringLiteral("ORDENF"), Entero(NumeroOrden)))
        return QStringLiteral("Fabricacion");
    return QString();
}
