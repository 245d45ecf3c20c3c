// Detail views of a manufacturing order in the general detail viewer, and the
// schedule and calendar of a process centre's day. Read only.
#include "components/QZLDBGrid.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/DetalleRejilla.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"
#include "platform/data/DataSource.h"
#include "production/ProduccionSQL.h"
#include "production/TMDProduccion.h"

using namespace produccion;

namespace {

// One grid column. campo has to name a field of the statement given to FijarSentencia, or the
// column has nothing to show; ancho is the grid width.
struct Columna {
    const char* titulo;
    const char* campo;
    int ancho;
};

// The viewer with its grid detached and its columns replaced.
void PrepararVisor(TfGENEVDET& v, const QString& Titulo)
{
    v.setWindowTitle(Titulo);
    // The grid stays without a data source while its columns are rebuilt. Mostrar attaches it
    // again, so the column calls belong between the two.
    v.DBGrid1->SetDataSource(nullptr);
    v.DBGrid1->Columns().Clear();
}

void AgregarColumna(TfGENEVDET& v, const Columna& c)
{
    TColumn* col = v.DBGrid1->Columns().Add();
    // Captions are decoded as UTF-8 because some carry accents; field names are plain ASCII, for
    // which Latin-1 is enough.
    col->Title.Caption = QString::fromUtf8(c.titulo);
    col->FieldName = QString::fromLatin1(c.campo);
    col->Width = c.ancho;
}

// Replaces the statement without opening it. The query is closed first so that it does not stay
// open on the rows of an earlier text.
void FijarSentencia(TfGENEVDET& v, const QString& Sentencia)
{
    v.QueryDetalle->Close();
    v.QueryDetalle->SQL.SetText(Sentencia);
}

// Links the open query to the grid and shows the viewer.
void Mostrar(TfGENEVDET& v)
{
    v.DBGrid1->Columns().Changed();
    // The query is given to the data source before the grid is linked to it, so the grid binds its
    // columns to the final set of fields.
    v.DataSource1->SetDataSet(v.QueryDetalle);
    v.DBGrid1->SetDataSource(v.DataSource1);
    Interaction().execDialog(v);
}

// Gives an empty name when the main form or its database is not there, instead of dereferencing a
// null pointer.
QString BaseDatosEmpresa() { return fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->DatabaseName() : QString(); }

// The calendar tables may not exist yet in a company that never used them.
void AsegurarCalendarios()
{
    // Runs before every calendar read, not once per session. A missing table is requested by
    // passing a select over it, so its name is all that is needed here.
    db::Connection& c = Conexion();
    for (const char* t : {"PROCESO", "CALENPRO", "CALENDAR"})
        if (!c.tableExists(QString::fromLatin1(t)))
            TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t), QString());
}
// Reads a single value. The callers take a null result as "nothing set for that day" and go on to
// the next source or to a default.
QVariant LeerCalendario(const QString& Sentencia)
{
    AsegurarCalendarios();
    return Valor(Sentencia);
}
// Tests for a row, not for a value: a calendar day whose NumeroHorario is null still counts as
// present. Valores fills the ? marks of the statement in order.
bool HayDiaCalendario(const QString& Sentencia, const QVariantList& Valores = {})
{
    AsegurarCalendarios();
    return !Ejecutar(Sentencia, Valores).rows.isEmpty();
}

// A null becomes 0, which callers get as "no schedule". The number is narrowed to 16 bits, so it
// has to lie between -32768 and 32767 to come through unchanged.
int HorarioDe(const QVariant& v) { return v.isNull() ? 0 : int(qint16(LeerEntero(v))); }

// "Exterior" stands for outside work. It is not looked up in PROCESO; its calendar number comes
// from the parameter CodigoCalendarioPExternos.
bool EsExterior(const QString& CodigoProceso) { return CodigoProceso == QLatin1String("Exterior"); }

// The centre's calendar; false when the centre or its calendar is missing.
bool CalendarioProceso(const QString& CodigoProceso, int& Calendario)
{
    // A null and an empty text both mean that there is no calendar. Calendario is written only on
    // success, which is why the callers start it at 0.
    const QVariant c =
        LeerCalendario(QStringLiteral("SELECT CodigoCalendario FROM PROCESO WHERE Codigo = ") + ValorASQL(CodigoProceso));
    if (c.isNull() || c.toString().isEmpty())
        return false;
    Calendario = int(qint16(LeerEntero(c)));
    return true;
}

}  // namespace

// Lists the work reports of an order, or of one of its operations. Sequence 0 means the whole
// order and changes the title, the columns and the filter together, so a new mode has to touch all
// three.
void TMDProduccion::VerDetalledePartesdeTrabajo(int NumeroOrden, int NumeroSecuencia)
{
    TfGENEVDET v;
    const bool todas = NumeroSecuencia == 0;
    PrepararVisor(v, todas ? QStringLiteral("Detalle de Partes de Trabajo de la Orden: ") + Entero(NumeroOrden)
                           : QStringLiteral("Detalle de Partes de Trabajo de la Orden/Secuencia: ") + Entero(NumeroOrden) +
                                 QLatin1Char('/') + Entero(NumeroSecuencia));
    const Columna columnas[] = {
        {"Oper", "CodigoOperario", 33},         {"Fecha", "Fecha", 53},
        {"Sec", "NumeroSecuencia", 33},         {"Proceso", "CodigoProceso", 51},
        {"Cantidad", "CantidadTerminada", 57},  {"Defctuosas", "CantidadDefectuosas", 57},
        {"Recuperab", "CantidadRecuperable", 57}, {"T.Prep", "TiempoPreparacion", 57},
        {"T.Ejec", "TiempoEjecucion", 57},      {"T.Oper", "TiempoOperario", 57},
        {"GA", "GradoAvance", 17},
    };
    // With a single sequence its column would repeat the same number in every row, and the title
    // already shows it, so the column is left out. The field stays in the select either way.
    for (const Columna& c : columnas)
        if (todas || qstrcmp(c.campo, "NumeroSecuencia") != 0)
            AgregarColumna(v, c);
    QString sql = QStringLiteral(
                      "SELECT CodigoOperario, Fecha, NumeroSecuencia, CodigoProceso, CantidadTerminada, CantidadDefectuosas, "
                      "CantidadRecuperable, TiempoPreparacion, TiempoEjecucion, TiempoOperario, GradoAvance FROM PARTE "
                      "WHERE NumeroOrden = ") +
                  Entero(NumeroOrden);
    if (!todas)
        sql += QStringLiteral(" AND NumeroSecuencia = ") + Entero(NumeroSecuencia);
    FijarSentencia(v, sql);
    TModuloDatos::EjecutarQuery(v.QueryDetalle, QString());
    Mostrar(v);
}

// Same scheme as the work reports, with an empty component code meaning the whole order: the
// component column then appears and the filter on it is left off.
void TMDProduccion::VerDetalledePartesdeMateriales(int NumeroOrden, const QString& CodigoComponente)
{
    TfGENEVDET v;
    const bool todos = CodigoComponente.isEmpty();
    PrepararVisor(v, todos ? QStringLiteral("Detalle de Partes de Materiales de la Orden: ") + Entero(NumeroOrden)
                           : QStringLiteral("Detalle de Partes de Materiales de la Orden/Componente: ") +
                                 Entero(NumeroOrden) + QLatin1Char('/') + CodigoComponente);
    const Columna columnas[] = {
        {"Componente", "CodigoComponente", 67}, {"Material", "CodigoMaterial", 67}, {"Descripción", "Descripcion", 140},
        {"Fecha", "Fecha", 53},                 {"Cantidad", "Cantidad", 57},       {"Precio", "Precio", 57},
        {"Importe", "Importe", 57},
    };
    for (const Columna& c : columnas)
        if (todos || qstrcmp(c.campo, "CodigoComponente") != 0)
            AgregarColumna(v, c);
    QString sql = QStringLiteral("SELECT CodigoComponente, CodigoMaterial, Descripcion, Fecha, Cantidad, Precio, Importe "
                                 "FROM PARTMAT WHERE NumeroOrden = ") +
                  Entero(NumeroOrden);
    // The code is text, so it goes in as a literal made by ValorASQL, while the order number is
    // written as a plain integer.
    if (!todos)
        sql += QStringLiteral(" AND CodigoComponente = ") + ValorASQL(CodigoComponente);
    FijarSentencia(v, sql);
    TModuloDatos::EjecutarQuery(v.QueryDetalle, QString());
    Mostrar(v);
}

// Supplier order lines point to an operation through a text in CodigoArticulo: order 1234,
// sequence 20 is searched as "OF:1234/20". The match is exact, so here sequence 0 does not mean
// the whole order. The inner join leaves out lines whose supplier is not in PROVEEDR.
void TMDProduccion::VerDetalledePedidosaProveedorOrden(int NumeroOrden, int NumeroSecuencia)
{
    TfGENEVDET v;
    PrepararVisor(v, QStringLiteral("Detalle de Pedidos a Proveedor de la Orden: ") + Entero(NumeroOrden));
    // Columns as text, one per line: caption, field and width separated by commas. The fields must
    // match the select list below.
    TModuloDatos::AgregarColumnasDBGrid(
        QStringLiteral("N.Pedido,NumeroPedido,53\r\nLínea,Linea,33\r\nProveedor,CodigoProveedor,53\r\nNombre,Nombre,120\r\n"
                       "Fecha,Fecha,60\r\nFechaEntrega,FechaEntrega,60\r\nCantidad,Cantidad,57\r\nPrecio,Precio,57"),
        v.DBGrid1);
    FijarSentencia(v, QStringLiteral("SELECT T1.NumeroPedido, T1.Linea, T1.CodigoProveedor, T2.Nombre, T1.Fecha, "
                                     "T1.FechaEntrega, T1.Cantidad, T1.Precio FROM LPEDIDOC T1 JOIN PROVEEDR T2 ON "
                                     "T1.CodigoProveedor = T2.Codigo WHERE T1.CodigoArticulo = ") +
                          ValorASQL(QStringLiteral("OF:") + Entero(NumeroOrden) + QLatin1Char('/') + Entero(NumeroSecuencia)));
    v.QueryDetalle->SetDatabaseName(BaseDatosEmpresa());
    // Opened directly so that the reason for a failure can be shown to the user. The viewer is
    // then not displayed, since it would have no open query behind it.
    try {
        v.QueryDetalle->Open();
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("¡Imposible ejecutar la sentencia SQL!. Motivo: ") + ExceptionMessage(e));
        return;
    }
    Mostrar(v);
}

void TMDProduccion::VerDetalledePedidosdeClienteOrden(int NumeroOrden)
{
    const QString pedidos =
        Valor(QStringLiteral("SELECT NumeroPedido FROM ORDEN WHERE Numero = ") + Entero(NumeroOrden)).toString();
    if (pedidos.isEmpty())
        return;
    // Each item is register "/" line; both go in as quoted literals, so a
    // reference typed with quotes cannot change the statement.
    QString filtro;
    for (const QString& item : pedidos.split(QLatin1Char(','))) {
        // The first empty item ends the list: "120/1," gives one condition, and whatever follows a
        // double comma is not read.
        if (item.isEmpty())
            break;
        // The first condition brings the WHERE and later ones the OR. The parentheses keep each
        // register paired with its own line.
        filtro += (filtro.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral(" OR ")) +
                  QStringLiteral("(T1.NumeroRegistro = ") + ValorASQL(item.section(QLatin1Char('/'), 0, 0)) +
                  QStringLiteral(" AND T1.Linea = ") + ValorASQL(item.section(QLatin1Char('/'), 1, 1)) + QLatin1Char(')');
    }
    // Without a first item there is nothing to restrict by: listing every
    // customer-order line instead would be wrong.
    if (filtro.isEmpty())
        return;
    TfGENEVDET v;
    PrepararVisor(v, QStringLiteral("Detalle de Pedidos de Cliente de la Orden: ") + Entero(NumeroOrden));
    const Columna columnas[] = {
        {"N.Registro", "NumeroRegistro", 53}, {"Línea", "Linea", 33},     {"Fecha", "Fecha", 53},
        {"Cliente", "CodigoCliente", 53},     {"Nombre", "Nombre", 120},  {"S/Lin", "SuLineaPedido", 33},
        {"Cantidad", "Cantidad", 53},         {"F.Entrega", "FechaEntrega", 53}, {"Estado", "Estado", 53},
    };
    for (const Columna& c : columnas)
        AgregarColumna(v, c);
    FijarSentencia(v, QStringLiteral("SELECT T1.NumeroRegistro, T1.Linea, T1.Fecha, T1.CodigoCliente, T2.Nombre, "
                                     "T1.SuLineaPedido, T1.Cantidad, T1.FechaEntrega, T1.Estado FROM LPEDIDO T1 JOIN "
                                     "CLIENTE T2 ON T1.CodigoCliente = T2.Codigo ") +
                          filtro);
    v.QueryDetalle->SetDatabaseName(BaseDatosEmpresa());
    // A false result means that the query did not run, so the method leaves without showing an
    // empty viewer.
    if (!TModuloDatos::EjecutarQuery(v.QueryDetalle, QString()))
        return;
    Mostrar(v);
}

// Lists what an assembly of the order consumes. CodigoArticulo is the parent in CORDEN, and
// operation 0 means all of its operations. Because ARTICULO is joined with an inner join, bill
// lines whose component has no article do not appear.
void TMDProduccion::VerDetalledeComponentesOrden(int NumeroOrden, const QString& CodigoArticulo, int NumeroOperacion)
{
    TfGENEVDET v;
    PrepararVisor(v, NumeroOperacion != 0
                         ? QStringLiteral("Detalle de Componentes de la Orden/Componente/Op: ") + Entero(NumeroOrden) +
                               QLatin1Char('/') + CodigoArticulo + QLatin1Char('/') + Entero(NumeroOperacion)
                         : QStringLiteral("Detalle de Componentes de la Orden/Componente: ") + Entero(NumeroOrden) +
                               QLatin1Char('/') + CodigoArticulo);
    const Columna columnas[] = {
        {"Componente", "CodigoComponente", 67}, {"Descripcioón", "Descripcion", 180}, {"Cantidad", "Cantidad", 53},
        {"Tipo", "Tipo", 53},                   {"Op", "NumeroOperacion", 33},
    };
    for (const Columna& c : columnas)
        AgregarColumna(v, c);
    QString sql = QStringLiteral("SELECT T1.NumeroOrden, T1.CodigoComponente, T2.Descripcion, T1.Cantidad, T1.Tipo, "
                                 "T1.NumeroOperacion FROM CORDEN T1 JOIN ARTICULO T2 ON T1.CodigoComponente = T2.Codigo "
                                 "WHERE T1.NumeroOrden = ") +
                  ValorASQL(Entero(NumeroOrden)) + QStringLiteral(" AND T1.CodigoArticulo = ") + ValorASQL(CodigoArticulo);
    // The operation narrows the rows but its column stays in both modes, so the column table needs
    // no condition.
    if (NumeroOperacion != 0)
        sql += QStringLiteral(" AND T1.NumeroOperacion = ") + ValorASQL(Entero(NumeroOperacion));
    FijarSentencia(v, sql);
    v.QueryDetalle->SetDatabaseName(BaseDatosEmpresa());
    if (!TModuloDatos::EjecutarQuery(v.QueryDetalle, QString()))
        return;
    Mostrar(v);
}

// The schedule number that applies to a centre on a day. Outside work reads the general calendar
// named by the parameter. Any other centre reads its own calendar: first the day set for that
// centre in CALENPRO, then the general day in CALENDAR. The result is 0 when none of them gives a
// number.
int TMDProduccion::NumeroHorarioProceso(const QString& CodigoProceso, TDateTime Fecha)
{
    if (EsExterior(CodigoProceso))
        return HorarioDe(LeerCalendario(QStringLiteral("SELECT NumeroHorario FROM CALENDAR WHERE Codigo = ") +
                                        Entero(LeerEntero(ParametroNumero(QStringLiteral("CodigoCalendarioPExternos")))) +
                                        QStringLiteral(" AND Fecha = ") + produccion::Fecha(Fecha)));
    int calendario = 0;
    if (!CalendarioProceso(CodigoProceso, calendario))
        return 0;
    const QVariant propio = LeerCalendario(QStringLiteral("SELECT NumeroHorario FROM CALENPRO WHERE CodigoProceso = ") +
                                           ValorASQL(CodigoProceso) + QStringLiteral(" AND CodigoCalendario = ") +
                                           Entero(calendario) + QStringLiteral(" AND Fecha = ") + produccion::Fecha(Fecha));
    // Only a null falls through to the general calendar. A 0 stored for the centre is a real
    // answer and overrides the general day: with 0 in CALENPRO and 3 in CALENDAR the result is 0.
    if (!propio.isNull())
        return HorarioDe(propio);
    return HorarioDe(LeerCalendario(QStringLiteral("SELECT NumeroHorario FROM CALENDAR WHERE Codigo = ") +
                                    Entero(calendario) + QStringLiteral(" AND Fecha = ") + produccion::Fecha(Fecha)));
}

// Follows the same path as NumeroHorarioProceso but asks whether a day is recorded, not which
// schedule it has. It can therefore be true where the other returns 0. Keep the order of sources
// in both methods in step.
bool TMDProduccion::HayCalendarioProceso(const QString& CodigoProceso, TDateTime Fecha)
{
    // The key values go in one by one (the code bound), never as one text
    // joined by ";": a code holding ";" is still one code.
    const QString dia = produccion::Fecha(Fecha);
    if (EsExterior(CodigoProceso))
        return HayDiaCalendario(QStringLiteral("SELECT TOP 1 Codigo FROM CALENDAR WHERE Codigo = ") +
                                Entero(LeerEntero(ParametroNumero(QStringLiteral("CodigoCalendarioPExternos")))) +
                                QStringLiteral(" AND Fecha = ") + dia);
    int calendario = 0;
    if (!CalendarioProceso(CodigoProceso, calendario))
        return false;
    // The general calendar is queried only when the centre has no day of its own, because || stops
    // at the first true. TOP 1 is enough, as a single row settles the question.
    return HayDiaCalendario(QStringLiteral("SELECT TOP 1 CodigoProceso FROM CALENPRO WHERE CodigoProceso = ? AND "
                                           "CodigoCalendario = ") +
                                Entero(calendario) + QStringLiteral(" AND Fecha = ") + dia,
                            {CodigoProceso}) ||
           HayDiaCalendario(QStringLiteral("SELECT TOP 1 Codigo FROM CALENDAR WHERE Codigo = ") + Entero(calendario) +
                            QStringLiteral(" AND Fecha = ") + dia);
}
