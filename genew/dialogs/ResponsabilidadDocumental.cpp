/*
 * Records who carried out, approved and registered a document, and when, in a RESPDOC row found by
 * table name and key. CONFRESP says which of these fields a table asks for and which operators may
 * fill them. Preparar has to run first: it loads the configuration, the current operator and the
 * stored row that the other methods work on. Asignar and Desasignar then change the record in
 * memory, and Grabar checks it and writes it. Operator code 0 stands for nobody throughout.
 */
#include "genew/dialogs/ResponsabilidadDocumental.h"

#include <QRegularExpression>
#include <exception>

namespace responsabilidad {

namespace {

// Serves both as the name looked for in the configuration and as the RESPDOC column written by
// EscribirRegistro, so the two have to stay equal.
const QString kRegistradoPor = QStringLiteral("RegistradoPor");
const QString kFechaRegistro = QStringLiteral("FechaRegistro");

// The names returned here are compared with the requested fields of the configuration, so they
// must be spelt as there.
QString campoOperario(Parte p)
{
    return p == Parte::Realizado ? QStringLiteral("RealizadoPor") : QStringLiteral("AprobadoPor");
}
QString campoFecha(Parte p)
{
    return p == Parte::Realizado ? QStringLiteral("FechaRealizacion") : QStringLiteral("FechaAprobacion");
}

// A stored date: null, or day 0 of the date-time numbering, is none.
QDate fecha(const QVariant& v)
{
    if (v.isNull())
        return {};
    const QDate d = v.toDateTime().date();
    return d.isValid() && d != QDate(1899, 12, 30) ? d : QDate();
}
QVariant valorFecha(const QDate& d)
{
    // The way back from fecha: a valid day is stored at midnight, and no date as a null.
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

}  // namespace

Configuracion LeerConfiguracion(const QString& camposSolicitados)
{
    // Nine digits at most, so that toInt below cannot overflow; "1234567890" is dropped and not
    // misread.
    static const QRegularExpression entero(QStringLiteral("^[+-]?\\d{1,9}$"));
    Configuracion cfg;
    for (QString linea : camposSolicitados.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        linea = linea.trimmed();
        if (linea.isEmpty())
            continue;
        // "RealizadoPor:3,7,x" asks for the field and allows operators 3 and 7. Without ":" the
        // field is asked for and no list is set.
        const qsizetype dos = linea.indexOf(QLatin1Char(':'));
        const QString campo = (dos < 0 ? linea : linea.left(dos)).trimmed();
        cfg.campos << campo;
        if (dos < 0)
            continue;
        QList<int> lista;
        for (const QString& item : linea.mid(dos + 1).split(QLatin1Char(','))) {
            const QString t = item.trimmed();
            if (entero.match(t).hasMatch())
                lista << t.toInt();
        }
        // Lists after other field names are read and dropped. When a field comes twice with a
        // list, the later list replaces the earlier one.
        if (campo == QLatin1String("RealizadoPor"))
            cfg.operariosRealizadoPor = lista;
        else if (campo == QLatin1String("AprobadoPor"))
            cfg.operariosAprobadoPor = lista;
    }
    return cfg;
}

std::optional<Configuracion> ConfiguracionTabla(db::Connection& c, const QString& tabla)
{
    const db::Result r = c.exec(QStringLiteral("SELECT CamposSolicitados FROM CONFRESP WHERE NombreTabla = ?"), {tabla});
    // No row means the table is not set up, which Preparar treats differently from a row whose
    // text is empty.
    if (r.rows.isEmpty())
        return std::nullopt;
    return LeerConfiguracion(r.rows[0].value(0).toString());
}

int OperarioDeUsuario(db::Connection& c, const QString& usuario)
{
    // The order makes the answer stable when a user is linked to several operators: the lowest
    // code wins. 0 means none.
    const db::Result r = c.exec(QStringLiteral("SELECT Codigo FROM OPERARIO WHERE CodigoUsuario = ? ORDER BY Codigo"),
                                {usuario});
    return r.rows.isEmpty() ? 0 : r.rows[0].value(0).toInt();
}

QString NombreOperario(db::Connection& c, int codigo)
{
    if (codigo == 0)
        return {};
    const db::Result r = c.exec(QStringLiteral("SELECT Nombre FROM OPERARIO WHERE Codigo = ?"), {codigo});
    return r.rows.isEmpty() ? QString() : r.rows[0].value(0).toString();
}

std::optional<QString> ClaveGuardada(db::Connection& c, const QString& tabla, const QString& clave)
{
    // A key may be stored with a closing "|": "12" is looked for first and then "12|". The
    // spelling found is returned, because later statements must address the row by it.
    for (const QString& k : {clave, clave + QLatin1Char('|')}) {
        const db::Result r = c.exec(
            QStringLiteral("SELECT ClaveTabla FROM RESPDOC WHERE NombreTabla = ? AND ClaveTabla = ?"), {tabla, k});
        if (!r.rows.isEmpty())
            return r.rows[0].value(0).toString();
    }
    return std::nullopt;
}

QString CondicionOperarios(const QList<int>& operarios)
{
    // {3, 7} gives "(Codigo=3) OR (Codigo=7)"; an empty list gives an empty text.
    QStringList partes;
    for (int o : operarios)
        partes << QStringLiteral("(Codigo=%1)").arg(o);
    return partes.join(QStringLiteral(" OR "));
}

// Runs no query. The day is passed in, so one session uses the same date throughout.
Sesion::Sesion(db::Connection& c, const QString& tabla, const QString& clave, const QString& usuario, const QDate& hoy)
    : m_c(c), m_tabla(tabla), m_clave(clave), m_usuario(usuario), m_hoy(hoy)
{
}

// Writes the registering operator and day straight away, without waiting for Grabar. The statement
// names just the columns asked for, so in an existing row the other columns keep their values.
void Sesion::EscribirRegistro()
{
    const bool porOperario = m_config.solicitado(kRegistradoPor);
    const bool porFecha = m_config.solicitado(kFechaRegistro);
    if (!porOperario && !porFecha)
        return;
    try {
        const std::optional<QString> guardada = ClaveGuardada(m_c, m_tabla, m_clave);
        // The two lists grow in step, because the values are bound by position.
        QStringList columnas;
        QVariantList valores;
        if (porOperario) {
            columnas << kRegistradoPor;
            valores << OperarioDeUsuario(m_c, m_usuario);
        }
        if (porFecha) {
            columnas << kFechaRegistro;
            valores << valorFecha(m_hoy);
        }
        if (guardada) {
            QStringList asignaciones;
            for (const QString& col : columnas)
                asignaciones << col + QStringLiteral(" = ?");
            // Table and stored key go last, as their placeholders stand in the WHERE clause.
            valores << m_tabla << *guardada;
            m_c.exec(QStringLiteral("UPDATE RESPDOC SET ") + asignaciones.join(QStringLiteral(", "))
                         + QStringLiteral(" WHERE NombreTabla = ? AND ClaveTabla = ?"),
                     valores);
        } else {
            // Prepended in reverse, so the columns begin with NombreTabla and ClaveTabla; the
            // values below are turned round in the same way.
            columnas.prepend(QStringLiteral("ClaveTabla"));
            columnas.prepend(QStringLiteral("NombreTabla"));
            valores.prepend(m_clave);
            valores.prepend(m_tabla);
            QStringList marcas;
            for (qsizetype i = 0; i < columnas.size(); ++i)
                marcas << QStringLiteral("?");
            m_c.exec(QStringLiteral("INSERT INTO RESPDOC (") + columnas.join(QStringLiteral(", "))
                         + QStringLiteral(") VALUES (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
                     valores);
        }
    } catch (const std::exception&) {
        // A registration that cannot be written leaves the record as it was.
    }
}

// Answers whether there is something to show. False means that the table is not set up or asks for
// nothing beyond the registration fields; in the second case the registration has already been
// written.
bool Sesion::Preparar()
{
    const std::optional<Configuracion> cfg = ConfiguracionTabla(m_c, m_tabla);
    if (!cfg)
        return false;
    m_config = *cfg;
    m_operarioActual = OperarioDeUsuario(m_c, m_usuario);
    // Has to come before the key is looked up below, so that a row it has just inserted is found
    // and Grabar updates it instead of inserting a second one.
    EscribirRegistro();
    bool mostrar = false;
    for (const QString& campo : m_config.campos)
        if (campo != kRegistradoPor && campo != kFechaRegistro)
            mostrar = true;
    if (!mostrar)
        return false;

    m_claveGuardada = ClaveGuardada(m_c, m_tabla, m_clave);
    m_nuevo = !m_claveGuardada;
    // Starts from a blank record, so that nothing of an earlier Preparar is left over.
    m_registro = Registro();
    if (!m_nuevo) {
        const db::Result r = m_c.exec(
            QStringLiteral("SELECT RealizadoPor, FechaRealizacion, AprobadoPor, FechaAprobacion, RegistradoPor, "
                           "FechaRegistro FROM RESPDOC WHERE NombreTabla = ? AND ClaveTabla = ?"),
            {m_tabla, *m_claveGuardada});
        // If the row has gone since its key was found, the record stays blank.
        if (!r.rows.isEmpty()) {
            const auto& f = r.rows[0];
            m_registro.realizadoPor = f.value(0).toInt();
            m_registro.fechaRealizacion = fecha(f.value(1));
            m_registro.aprobadoPor = f.value(2).toInt();
            m_registro.fechaAprobacion = fecha(f.value(3));
            m_registro.registradoPor = f.value(4).toInt();
            m_registro.fechaRegistro = fecha(f.value(5));
        }
        return true;
    }
    // Proposes values for a new record. The operator is filled in just when the field is asked for
    // and the list is empty or holds the current one. The date does not look at the list: with {3,
    // 7} and operator 5 the operator stays 0 and the date is today, which Grabar takes out again
    // if nobody is chosen and the date is editable.
    auto inicial = [&](Parte p, int& operario, QDate& dia, const QList<int>& lista) {
        if (m_config.solicitado(campoOperario(p)) && operario == 0
            && (lista.isEmpty() || lista.contains(m_operarioActual)))
            operario = m_operarioActual;
        if (m_config.solicitado(campoFecha(p)) && !dia.isValid())
            dia = m_hoy;
    };
    inicial(Parte::Realizado, m_registro.realizadoPor, m_registro.fechaRealizacion, m_config.operariosRealizadoPor);
    inicial(Parte::Aprobado, m_registro.aprobadoPor, m_registro.fechaAprobacion, m_config.operariosAprobadoPor);
    return true;
}

void Sesion::Asignar(Parte parte, const ElegirOperario& elegir)
{
    const bool realizado = parte == Parte::Realizado;
    const QList<int>& lista = realizado ? m_config.operariosRealizadoPor : m_config.operariosAprobadoPor;
    int& operario = realizado ? m_registro.realizadoPor : m_registro.aprobadoPor;
    QDate& dia = realizado ? m_registro.fechaRealizacion : m_registro.fechaAprobacion;
    const bool fechaEditable = Editable(campoFecha(parte));
    // With a list, a current operator who is not on it may change nothing. A user linked to no
    // operator (0) still reaches the picker.
    if (!lista.isEmpty()) {
        if (m_operarioActual != 0 && !lista.contains(m_operarioActual))
            return;
        // The picker gets the list as a condition on Codigo. Without a picker, or when it returns
        // no choice, the record stays untouched.
        const std::optional<int> elegido = elegir ? elegir(CondicionOperarios(lista)) : std::nullopt;
        if (!elegido)
            return;
        // The choice is stored even when it is not on the list; the date is then left as it was,
        // and Grabar refuses the record.
        operario = *elegido;
        if (ComprobarParte(parte).isEmpty() && fechaEditable)
            dia = m_hoy;
        return;
    }
    // Without a list each operator signs for himself, so an entry of somebody else is not taken
    // over.
    if (operario != 0 && operario != m_operarioActual)
        return;
    // A user linked to no operator leaves the operator as it is and can still set the date.
    if (Editable(campoOperario(parte)) && m_operarioActual != 0)
        operario = m_operarioActual;
    if (fechaEditable)
        dia = m_hoy;
}

void Sesion::Desasignar(Parte parte)
{
    const bool realizado = parte == Parte::Realizado;
    const QList<int>& lista = realizado ? m_config.operariosRealizadoPor : m_config.operariosAprobadoPor;
    int& operario = realizado ? m_registro.realizadoPor : m_registro.aprobadoPor;
    // Nothing is cleared where a list rules the part, nor where the entry belongs to another
    // operator.
    if (!lista.isEmpty() || (operario != 0 && operario != m_operarioActual))
        return;
    if (Editable(campoOperario(parte)))
        operario = 0;
    if (Editable(campoFecha(parte)))
        (realizado ? m_registro.fechaRealizacion : m_registro.fechaAprobacion) = QDate();
}

QString Sesion::ComprobarParte(Parte parte) const
{
    const bool realizado = parte == Parte::Realizado;
    const QList<int>& lista = realizado ? m_config.operariosRealizadoPor : m_config.operariosAprobadoPor;
    const int operario = realizado ? m_registro.realizadoPor : m_registro.aprobadoPor;
    // An empty answer means that the part passes. No list sets no limit, and an entry with nobody
    // in it has nothing to check.
    if (lista.isEmpty() || operario == 0 || lista.contains(operario))
        return {};
    return realizado ? QStringLiteral("¡El Operario de Realizado Por no está autorizado!")
                     : QStringLiteral("¡El Operario de Aprobado Por no está autorizado!");
}

QString Sesion::ComprobarOperarios() const
{
    // Realizado goes first, so with both parts wrong its message is the one shown.
    const QString r = ComprobarParte(Parte::Realizado);
    return r.isEmpty() ? ComprobarParte(Parte::Aprobado) : r;
}

// Returns the message to show, empty on success. *cerrar tells whether the window may close: false
// after a refused operator, so that it can be corrected, and true from then on, even if the write
// fails. The pointer may be null.
QString Sesion::Grabar(bool* cerrar)
{
    if (cerrar)
        *cerrar = false;
    const QString aviso = ComprobarOperarios();
    if (!aviso.isEmpty())
        return aviso;
    if (cerrar)
        *cerrar = true;
    // A date with nobody beside it is taken out, such as the one Preparar proposes for an operator
    // who is not on the list.
    if (m_config.solicitado(QStringLiteral("RealizadoPor")) && m_registro.realizadoPor == 0
        && Editable(QStringLiteral("FechaRealizacion")))
        m_registro.fechaRealizacion = QDate();
    if (m_config.solicitado(QStringLiteral("AprobadoPor")) && m_registro.aprobadoPor == 0
        && Editable(QStringLiteral("FechaAprobacion")))
        m_registro.fechaAprobacion = QDate();
    // The order is that of the six columns after ClaveTabla in both statements below, as the
    // values are bound by position.
    const QVariantList datos = {m_registro.realizadoPor, valorFecha(m_registro.fechaRealizacion),
                                m_registro.aprobadoPor,  valorFecha(m_registro.fechaAprobacion),
                                m_registro.registradoPor, valorFecha(m_registro.fechaRegistro)};
    try {
        if (m_nuevo) {
            m_c.exec(QStringLiteral("INSERT INTO RESPDOC (NombreTabla, ClaveTabla, RealizadoPor, FechaRealizacion, "
                                    "AprobadoPor, FechaAprobacion, RegistradoPor, FechaRegistro) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     QVariantList{m_tabla, m_clave} + datos);
        } else {
            // Writes the key in the session's own spelling while finding the row by the stored
            // one, so a row kept as "12|" becomes "12".
            m_c.exec(QStringLiteral("UPDATE RESPDOC SET ClaveTabla = ?, RealizadoPor = ?, FechaRealizacion = ?, "
                                    "AprobadoPor = ?, FechaAprobacion = ?, RegistradoPor = ?, FechaRegistro = ? "
                                    "WHERE NombreTabla = ? AND ClaveTabla = ?"),
                     QVariantList{m_clave} + datos + QVariantList{m_tabla, *m_claveGuardada});
        }
    } catch (const std::exception&) {
        return QStringLiteral("¡Imposible modificar el registro. Es posible que esté siendo modificado por otro usuario.!");
    }
    // Reached after a successful write alone: from here on the row exists under m_clave, and a
    // second Grabar updates it instead of inserting again.
    m_nuevo = false;
    m_claveGuardada = m_clave;
    return {};
}

}  // namespace responsabilidad
