#pragma once
// The ADO connection string of the program, read into its parts.
#include <QString>

namespace db {

struct ConnectionString {
    QString provider;
    QString database;     // Initial Catalog
    QString dataSource;   // data folder (SQLite) or host[:port][/database] (PostgreSQL)
    QString user;
    QString password;
    QString applicationName;
    int port = 0;

    // Keys are case-insensitive; values may be quoted with " or '.
    static ConnectionString parse(const QString& text);
};

}  // namespace db
