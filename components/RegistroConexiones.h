#pragma once
// The program's named connections, owned in one place. The framework
// registers the connection components of its service form when it creates
// them ("Database", "DatabaseGeneral", "DatabaseAlt"); a component leaves the
// registry when it is destroyed. Every unit that turns a connection name into
// a connection or a database name asks here:
//   "Database" (or empty)  the company connection
//   "DatabaseGeneral"      the general database's connection
//   "DatabaseAlt"          the connection to another company's database
//   "?name"                the database "name" on the server of "Database"
//   "master"               the server's own database
// Connections are examined in the order they were registered (the order the
// service form created them), which the look-up by database name relies on.
#include "platform/db/ConnectionString.h"

#include <QList>
#include <QString>

class TQZLDatabase;

class TRegistroConexiones {
public:
    TRegistroConexiones(const TRegistroConexiones&) = delete;
    TRegistroConexiones& operator=(const TRegistroConexiones&) = delete;

    // A component registers once under its object name; registering it again
    // keeps its place.
    void Register(TQZLDatabase* conexion);
    void Unregister(TQZLDatabase* conexion);

    // The registered connections, in registration order.
    const QList<TQZLDatabase*>& Conexiones() const { return m_conexiones; }
    // The connection registered under that object name; none when absent.
    TQZLDatabase* Buscar(const QString& nombre) const;
    // The same, for a name the program cannot do without: an unregistered
    // name raises Exception naming it.
    TQZLDatabase* Conexion(const QString& nombre) const;

    // The database a connection name stands for: "?name" gives the name,
    // "Database" (or empty), "DatabaseGeneral" and "DatabaseAlt" the database
    // their connection is on, "master" the server's own; any other text is a
    // database name itself.
    QString NombreBaseDatos(const QString& nombre) const;

    // The connection string of "Database" on another database (the "?name"
    // form): the same server, credentials and options.
    db::ConnectionString CadenaConexionBaseDatos(const QString& baseDatos) const;

private:
    friend TRegistroConexiones& RegistroConexiones();
    TRegistroConexiones() = default;
    QList<TQZLDatabase*> m_conexiones;
};

// The process's registry.
TRegistroConexiones& RegistroConexiones();
