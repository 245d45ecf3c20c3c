/*
 * Keeps a list of connection components and resolves names against it. Name look-ups go through
 * Buscar, and Conexion turns its null into an exception. NombreBaseDatos and
 * CadenaConexionBaseDatos build on Conexion, so a reserved name fails until its component is
 * registered.
 */
#include "components/RegistroConexiones.h"

#include "components/QZLDatabase.h"
#include "platform/core/Exceptions.h"

TRegistroConexiones& RegistroConexiones()
{
    static TRegistroConexiones registro;
    return registro;
}

void TRegistroConexiones::Register(TQZLDatabase* conexion)
{
    // The list holds bare pointers, so a component must be unregistered before it dies or Buscar
    // would read a dangling one.
    if (conexion && !m_conexiones.contains(conexion))
        m_conexiones.append(conexion);
}

void TRegistroConexiones::Unregister(TQZLDatabase* conexion) { m_conexiones.removeAll(conexion); }

TQZLDatabase* TRegistroConexiones::Buscar(const QString& nombre) const
{
    // Names are compared case-sensitively as they stand now; among equal ones the earliest
    // registered wins.
    for (TQZLDatabase* c : m_conexiones)
        if (c->objectName() == nombre)
            return c;
    return nullptr;
}

TQZLDatabase* TRegistroConexiones::Conexion(const QString& nombre) const
{
    if (TQZLDatabase* c = Buscar(nombre))
        return c;
    throw Exception(QStringLiteral("No hay ninguna conexión registrada con el nombre ") + nombre + QLatin1Char('.'));
}

QString TRegistroConexiones::NombreBaseDatos(const QString& nombre) const
{
    // Tested first, so "?Database" gives the literal name "Database", without consulting any
    // connection.
    if (nombre.startsWith(QLatin1Char('?')))
        return nombre.mid(1);
    if (nombre.isEmpty() || nombre == QLatin1String("Database"))
        return Conexion(QStringLiteral("Database"))->DatabaseName();
    if (nombre == QLatin1String("DatabaseGeneral") || nombre == QLatin1String("DatabaseAlt"))
        return Conexion(nombre)->DatabaseName();
    // "master" and any other name: a database of the server by its name (the
    // server's own database may be needed before "Database" is connected,
    // while a database is being created).
    return nombre;
}

db::ConnectionString TRegistroConexiones::CadenaConexionBaseDatos(const QString& baseDatos) const
{
    return db::ConnectionString::parse(Conexion(QStringLiteral("Database"))->GetConnectionString())
        .withDatabase(baseDatos);
}
