#pragma once
// What keeps a master's record from being deleted: the tables that name its
// code. A maintenance window's UsosDelRegistro reads its record's uses here.
#include <QString>
#include <QStringList>

#include <span>

struct UsoEnTabla {
    const char* Tabla;
    const char* Palabras;  // how the refusal names the table's rows
};

// The words of each table that names Codigo in Columna. A table not made yet
// holds nothing and is not made for asking.
QStringList UsosEnTablas(const QString& Columna, int Codigo, std::span<const UsoEnTabla> Usos);
