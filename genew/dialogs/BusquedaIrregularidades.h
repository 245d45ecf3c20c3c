#pragma once
// The search for irregularities of a company database: document links
// (DOCUTRON) and stored files (BLOBTAB) whose owner record is gone, and
// numbering series whose ranges overlap. It writes an HTML report and can
// delete the orphan rows. No window: TfGENEBIRR runs it.
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace irregularidades {

struct Opciones {
    bool documentos = true;  // DOCUTRON
    bool objetos = true;     // BLOBTAB, tables with a file created since desdeFecha
    bool series = true;
    bool corregir = false;   // delete the orphans found
    QDate desdeFecha;
};

// Progress texts for a status bar; an empty text clears it.
class Progreso {
public:
    virtual ~Progreso() = default;
    virtual void Mensaje(const QString& texto) = 0;
};

// Makes a table the search reads that the database does not have yet, from
// the structure files; true when it was made.
class CreacionTablas {
public:
    virtual ~CreacionTablas() = default;
    virtual bool CrearTabla(const QString& tabla) = 0;
};

struct Serie {
    QString codigo;
    int digitos = 0;
};

// The codes of the other series whose number range overlaps that of propia
// (a series of 0 digits overlaps nothing).
QStringList SeriesSolapadas(const QList<Serie>& todas, const Serie& propia);

// The key items of a stored key text: separated by "|" when it holds one,
// else by ";"; one trailing separator is no item.
QStringList ItemsClave(const QString& claveTabla);

// The key text's items read as the types of the table's key columns; an
// empty list when an item cannot be read as its column's type.
QVariantList ValoresClave(const QStringList& items, const QList<db::Column>& columnas);

// Whether the record of tabla keyed by the key text exists, looked up by the
// typed values of its primary-key fields. A key that cannot be read (wrong
// number of items, a value its column cannot hold) counts as existing: what
// cannot be proved orphan is never deleted.
bool ExisteRegistroSinTabla(db::Connection& c, const QString& tabla, const QStringList& campos,
                            const QString& claveTabla);

// The primary-key fields of a table in key order; empty when the table does
// not exist, has no primary key or its name is not a plain table name.
QStringList CamposClavePrimaria(db::Connection& c, const QString& tabla);

// Runs the chosen searches in their order (documents, stored files, series)
// and answers the report: its heading line and one block per search. A
// table a search reads that is missing is made through `tablas`; when it
// cannot be, that search's block says so and the others run. The progress
// text is cleared at the end, also when a search fails.
QString Buscar(db::Connection& c, const Opciones& opciones, Progreso* progreso = nullptr,
               CreacionTablas* tablas = nullptr);

}  // namespace irregularidades
