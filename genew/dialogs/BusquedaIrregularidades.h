#pragma once
// The search for irregularities of a company database: document links
// (DOCUTRON) and stored files (BLOBTAB) whose owner record is gone, and
// numbering series whose ranges overlap. It writes an HTML report and can
// delete the orphan rows: only those whose key text names no record, as the
// records' windows read it or by the typed values of its items. No window:
// TfGENEBIRR runs it.
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QSet>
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

// Tells which key texts stored for a table's documents name one of its
// records as the program's windows read a record's texts
// (`ClavesAdjuntos`): such a text is no orphan, whatever the search's own
// look-up makes of it.
class RegistrosNombrados {
public:
    virtual ~RegistrosNombrados() = default;
    // Those of `claves` that name a record of `tabla`.
    virtual QSet<QString> Nombran(const QString& tabla, const QStringList& claves) = 0;
};

// The program's: a text names a record where that record's windows read it
// so, by the one rule of the attachments' keys (`ClavesAdjuntos::Nombran`,
// on the company connection). A look-up that fails keeps the texts, and the
// program's log says why.
class RegistrosDelPrograma : public RegistrosNombrados {
public:
    QSet<QString> Nombran(const QString& tabla, const QStringList& claves) override;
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

// The key texts among `claves` whose record of tabla exists, looked up by
// the typed values of its primary-key fields, many texts a statement. A key
// that cannot be read (wrong number of items, a value its column cannot
// hold), and every key when a look-up fails, counts as existing: what cannot
// be proved orphan is never deleted.
QSet<QString> ClavesConRegistro(db::Connection& c, const QString& tabla, const QStringList& campos,
                                const QStringList& claves);

// The primary-key fields of a table in key order; empty when the table does
// not exist, has no primary key or its name is not a plain table name.
QStringList CamposClavePrimaria(db::Connection& c, const QString& tabla);

// Runs the chosen searches in their order (documents, stored files, series)
// and answers the report: its heading line and one block per search. A
// table a search reads that is missing is made through `tablas`; when it
// cannot be, that search's block says so and the others run. A key text
// `registros` says names a record is no orphan. The progress text is
// cleared at the end, also when a search fails. Per table searched it runs
// a bounded number of statements, and one more per hundred stored keys that
// name no record (neither as the server writes a record's key nor by
// `registros`).
QString Buscar(db::Connection& c, const Opciones& opciones, Progreso* progreso = nullptr,
               CreacionTablas* tablas = nullptr, RegistrosNombrados* registros = nullptr);

}  // namespace irregularidades
