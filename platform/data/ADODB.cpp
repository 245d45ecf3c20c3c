/*
 * Opens database connections, reads a statement's rows into memory as a record set and writes
 * edits back to one base table by key. An open or refresh goes from the statement text and its
 * named values through ReadRecords, which streams the rows from the backend and then builds the
 * field definitions. A post or delete first needs the update target: table, key fields and
 * writable fields, worked out on first use and kept until the dataset is next opened or closed.
 * Connection and datasets know each other: a dataset registers with its connection, which closes
 * its datasets before it lets go of the database handle.
 */
#include "platform/data/ADODB.h"

#include "platform/core/Variant.h"
#include "platform/data/ValueCompare.h"
#include "platform/db/Connection.h"
#include "platform/db/Physical.h"
#include "platform/db/SqlTokenizer.h"

#include <QDateTime>
#include <QSet>

// ====================================================================== TADOConnection

TADOConnection::TADOConnection(QObject* owner) : QObject(owner) {}

TADOConnection::~TADOConnection()
{
    // The loop runs over a copy because closing a dataset can run code that detaches it, which
    // would change m_dataSets during the iteration. Unlike Close, the destructor raises neither
    // disconnect event.
    const auto sets = m_dataSets;
    for (TCustomADODataSet* ds : sets)
        ds->connectionClosing();
    m_dataSets.clear();
    // the connection rolls back its part of a transaction as it goes
}

void TADOConnection::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

// Does nothing on an open connection, so BeginTrans, Execute and ActiveConnection can call it each
// time. If the database layer throws, m_connection stays empty and AfterConnect does not run.
void TADOConnection::Open()
{
    if (m_connection)
        return;
    // Runs before m_connectionString is read, so a handler can still set the string this Open
    // uses.
    if (BeforeConnect)
        BeforeConnect(this);
    m_connection = db::Connection::open(m_connectionString);
    m_connection->setName(objectName());
    if (!m_dateFormat.isEmpty())
        m_connection->setDateFormat(m_dateFormat);
    // Date format and isolation level may have been set while closed; they are applied here,
    // before AfterConnect, so that its handler already works under them.
    applyIsolation();
    if (AfterConnect)
        AfterConnect(this);
}

void TADOConnection::Close()
{
    if (!m_connection)
        return;
    if (BeforeDisconnect)
        BeforeDisconnect(this);
    // Datasets close while the handle still exists, and only then is it released. As in the
    // destructor, the copy keeps the loop valid when a dataset leaves the list.
    const auto sets = m_dataSets;
    for (TCustomADODataSet* ds : sets)
        ds->connectionClosing();
    m_connection.reset();  // rolls back its part of a transaction
    if (AfterDisconnect)
        AfterDisconnect(this);
}

// While closed, the level is only remembered; Open sends it.
void TADOConnection::SetIsolationLevel(TIsolationLevel level)
{
    m_isolation = level;
    applyIsolation();
}

void TADOConnection::applyIsolation()
{
    if (!m_connection)
        return;
    // Levels without a name of their own in SQL map to a neighbour: ilChaos and ilBrowse become
    // READ UNCOMMITTED, and ilCursorStability falls to the default, READ COMMITTED. ilUnspecified
    // sends nothing, so the session keeps the level it has.
    const char* text = nullptr;
    switch (m_isolation) {
    case ilChaos:
    case ilReadUncommitted:
    case ilBrowse: text = "READ UNCOMMITTED"; break;
    case ilRepeatableRead: text = "REPEATABLE READ"; break;
    case ilSerializable:
    case ilIsolated: text = "SERIALIZABLE"; break;
    case ilUnspecified: return;
    default: text = "READ COMMITTED"; break;
    }
    m_connection->exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + QLatin1String(text));
}

// An empty format is stored but not sent: an open connection goes on with its present one, and the
// next Open leaves the database layer's default.
void TADOConnection::SetSqlDateFormat(const QString& format)
{
    m_dateFormat = format;
    if (m_connection && !format.isEmpty())
        m_connection->setDateFormat(format);
}

// The transaction's state is the database layer's: a connection takes part
// once (a second begin joins), so the level is 1.
int TADOConnection::BeginTrans()
{
    // Beginning a transaction opens a closed connection, whereas commit and rollback raise an
    // error on one, since there can be no transaction to end.
    Open();
    m_connection->beginTransaction();
    return 1;
}

void TADOConnection::CommitTrans()
{
    if (!m_connection)
        DatabaseError(QStringLiteral("Connection is not open"));
    m_connection->commit();
}

void TADOConnection::RollbackTrans()
{
    if (!m_connection)
        DatabaseError(QStringLiteral("Connection is not open"));
    m_connection->rollback();
}

bool TADOConnection::InTransaction() const { return m_connection && m_connection->inTransaction(); }

qint64 TADOConnection::Execute(const QString& sql, const QVariantList& params)
{
    Open();
    return m_connection->exec(sql, params).rowsAffected;
}

QList<TCustomADODataSet*> TADOConnection::DataSets() const { return m_dataSets; }

// A dataset is listed once however often it registers, so closing the connection reaches it once.
void TADOConnection::registerDataSet(TCustomADODataSet* ds)
{
    if (!m_dataSets.contains(ds))
        m_dataSets.append(ds);
}

void TADOConnection::unregisterDataSet(TCustomADODataSet* ds) { m_dataSets.removeAll(ds); }

// ====================================================================== TParameters

namespace {

// The :name parameters of a statement in order of appearance (literals,
// names in brackets and comments are skipped by the tokenizer).
QStringList parameterNames(const QString& sql)
{
    // Repeats are kept, because each occurrence needs its own bound value. Plain "?" marks have no
    // name and are left out.
    QStringList names;
    for (const db::SqlToken& t : db::TokenizeSql(sql))
        if (t.kind == db::SqlToken::Param && t.text != QLatin1String("?"))
            names << t.text;
    return names;
}

}  // namespace

// The reference points into the list and is no longer valid once ParseSQL or Clear replaces the
// items; the same goes for FindParam and ParamByName.
TParameter& TParameters::Items(int index)
{
    if (index < 0 || index >= m_items.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[index];
}

TParameter* TParameters::FindParam(const QString& name)
{
    for (TParameter& p : m_items)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParameter& TParameters::ParamByName(const QString& name)
{
    TParameter* p = FindParam(name);
    if (!p)
        DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

void TParameters::ParseSQL(const QString& sql)
{
    // The new list is built aside because FindParam still has to look up old values in m_items.
    // With X = 5 known, "A = :X AND B = :x AND C = :Y" gives X = 5 and an unassigned Y: the first
    // spelling stays, and parameters the text no longer names are dropped.
    QList<TParameter> items;
    for (const QString& n : parameterNames(sql)) {
        bool seen = false;
        for (const TParameter& p : items)
            seen = seen || p.Name.compare(n, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        TParameter* old = FindParam(n);
        items << TParameter{n, old ? old->Value : QVariant()};
    }
    m_items = items;
}

// Matches names without regard to letter case and gives one value per occurrence: for "A = :X AND
// B = :x" with X = 5 the result is 5, 5. A name missing from the list raises no error here; it
// yields an unassigned value.
QVariantList TParameters::ValuesFor(const QString& sql) const
{
    QVariantList values;
    const QStringList names = parameterNames(sql);
    for (const QString& n : names) {
        QVariant v;
        for (const TParameter& p : m_items)
            if (p.Name.compare(n, Qt::CaseInsensitive) == 0)
                v = p.Value;
        values << v;
    }
    return values;
}

// ====================================================================== update target

namespace {

bool isEmptyValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A value as the statements bind it.
QVariant bindValue(const QVariant& v)
{
    // Unassigned values and typed NULLs are both bound as an invalid QVariant, and Booleans as the
    // integers 1 and 0.
    if (isEmptyValue(v))
        return QVariant();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

// The one table a SELECT reads, when it reads only one and could be written
// back (no join, union, grouping or DISTINCT); empty otherwise.
QString mainTableOf(const QString& sql)
{
    // Text the tokenizer rejects counts as having no base table, so the caller gets an empty name
    // instead of an exception.
    std::vector<db::SqlToken> t;
    try {
        t = db::TokenizeSql(sql);
    } catch (...) {
        return QString();
    }
    // Only words outside parentheses count, so a GROUP or UNION inside a subquery of the WHERE
    // does not rule the table out. The variable from holds the index after the first outer FROM; 0
    // can mean "not found" because a FROM at index 0 would already give 1.
    int depth = 0;
    size_t from = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].is(db::SqlToken::LParen))
            ++depth;
        else if (t[i].is(db::SqlToken::RParen))
            --depth;
        else if (depth == 0 && (t[i].isWord("UNION") || t[i].isWord("DISTINCT") || t[i].isWord("GROUP")))
            return QString();
        else if (depth == 0 && from == 0 && t[i].isWord("FROM"))
            from = i + 1;
    }
    if (t.empty() || !t[0].isWord("SELECT") || from == 0 || from >= t.size())
        return QString();
    // Joins the parts of a qualified name: "dbo.T C WHERE ..." gives "dbo.T", and the alias C ends
    // the name because no dot comes before it. Successive dots are kept, as in "base..T".
    QString name;
    size_t i = from;
    while (i < t.size()) {
        const db::SqlToken& k = t[i];
        if (k.is(db::SqlToken::Dot)) {
            name += QLatin1Char('.');
            ++i;
            continue;
        }
        if (!k.is(db::SqlToken::Word) && !k.is(db::SqlToken::Quoted))
            break;
        name += k.text;
        ++i;
        if (i >= t.size() || !t[i].is(db::SqlToken::Dot))
            break;
    }
    // After the name: an alias, a table hint, WHERE or ORDER BY; a join or a
    // second table makes it a statement of several tables.
    for (; i < t.size(); ++i) {
        const db::SqlToken& k = t[i];
        if (k.is(db::SqlToken::Comma) || k.isWord("JOIN") || k.isWord("INNER") || k.isWord("LEFT") ||
            k.isWord("RIGHT") || k.isWord("FULL") || k.isWord("CROSS") || k.isWord("OUTER"))
            return QString();
        // The scan ends here, so the commas of an ORDER BY list are not taken for a second table.
        if (k.isWord("WHERE") || k.isWord("ORDER"))
            break;
    }
    return name;
}

}  // namespace

// What write-back needs to know about the open statement. The TField pointers refer to the
// dataset's own fields, so the structure is dropped on open and close. A non-empty error means
// that changes cannot be written.
struct TCustomADODataSet::UpdateTarget {
    QString table;
    QStringList keyColumns;
    QList<TField*> keyFields;
    QList<TField*> writable;   // data fields that are columns of the table
    TField* identity = nullptr;
    QString error;
};

// Works the target out once and keeps it, including a failure recorded in error. If a query
// throws, m_target is still unset, as it is assigned only at the end, and the next call tries
// again.
void TCustomADODataSet::resolveUpdateTarget()
{
    if (m_target)
        return;
    auto target = std::make_unique<UpdateTarget>();
    target->table = UpdateTableName.isEmpty() ? mainTableOf(StatementText()) : UpdateTableName;
    if (target->table.isEmpty()) {
        target->error = QString::fromLatin1(dbmsg::NoBaseTable);
        m_target = std::move(target);
        return;
    }
    db::Connection& conn = ActiveConnection();
    // The table's columns, as the table declares them.
    const db::Result cols = conn.exec(QStringLiteral("SELECT * FROM ") + target->table + QStringLiteral(" WHERE 1 = 0"));
    QSet<QString> columns;
    QString identity;
    for (const db::Column& c : cols.columns) {
        columns.insert(c.name.toLower());
        if (c.identity)
            identity = c.name;
    }
    // Its key: the one given, else the primary key (the program's "_Clave1"
    // index), else the unique index with the fewest columns.
    if (!UpdateKeyFields.isEmpty()) {
        for (const QString& k : UpdateKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            target->keyColumns << k.trimmed();
    } else {
        // For "dbo.T" the index looked for is "T_Clave1", without the qualifier. Among unique
        // indexes the comparison is strict, so the first of several equally short ones wins. The
        // chosen pointer refers into indexes, hence the key columns are copied before that list
        // goes out of scope.
        const QString name = target->table.split(QLatin1Char('.')).last();
        const QList<db::IndexInfo> indexes = conn.indexes(target->table);
        const db::IndexInfo* chosen = nullptr;
        for (const db::IndexInfo& i : indexes)
            if (i.name.compare(name + QStringLiteral("_Clave1"), Qt::CaseInsensitive) == 0)
                chosen = &i;
        if (!chosen)
            for (const db::IndexInfo& i : indexes)
                if (i.unique && !i.name.isEmpty() && (!chosen || i.fields.size() < chosen->fields.size()))
                    chosen = &i;
        // last, the row-id key SQLite keeps outside its catalogue views
        if (!chosen)
            for (const db::IndexInfo& i : indexes)
                if (i.name.isEmpty())
                    chosen = &i;
        if (chosen)
            target->keyColumns = chosen->fields;
    }
    for (TField* f : FieldList()) {
        if (f->FieldKind() != fkData)
            continue;
        // Flags are cleared first, so that a field that is no column of the base table, such as an
        // expression, ends up neither writable nor part of the key.
        f->ProviderFlags &= ~(pfInUpdate | pfInKey);
        if (!columns.contains(f->FieldName().toLower()))
            continue;
        f->Origin = target->table + QLatin1Char('.') + f->FieldName();
        // The identity field stays out of writable: the database assigns its value, so INSERT and
        // UPDATE must not name it.
        if (f->FieldName().compare(identity, Qt::CaseInsensitive) == 0) {
            target->identity = f;
        } else {
            f->ProviderFlags |= pfInUpdate;
            target->writable << f;
        }
    }
    for (const QString& k : target->keyColumns) {
        TField* f = FindField(k);
        if (!f || f->FieldKind() != fkData) {
            // The key is used whole or not at all. With key A;B and a SELECT that returns only A,
            // a WHERE on A alone could hit several rows, so the target gets an error instead.
            target->keyFields.clear();
            break;
        }
        f->ProviderFlags |= pfInKey;
        target->keyFields << f;
    }
    if (target->keyFields.isEmpty())
        target->error = QString::fromLatin1(dbmsg::NoUpdateKey);
    m_target = std::move(target);
}

// Builds the key condition and appends its values to params in the order of the marks, so a caller
// must already have added the values of earlier marks. For A = 7 and B empty it gives "A = ? AND B
// IS NULL" with the single value 7, because "B = NULL" matches no row in SQL. PrepareModify must
// have succeeded before, which ensures there is at least one key field.
QString TCustomADODataSet::whereKey(const QVariantList& values, QVariantList& params) const
{
    QStringList parts;
    for (TField* k : m_target->keyFields) {
        const QVariant v = values.value(k->slot());
        if (isEmptyValue(v)) {
            parts << k->FieldName() + QStringLiteral(" IS NULL");
        } else {
            parts << k->FieldName() + QStringLiteral(" = ?");
            params << bindValue(v);
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// ====================================================================== TCustomADODataSet

TCustomADODataSet::TCustomADODataSet(QObject* owner) : TDataSet(owner) {}

TCustomADODataSet::~TCustomADODataSet()
{
    // The pointer is a QPointer, which is null if the connection was destroyed first. Otherwise
    // the dataset must leave the list, or the connection would later call a destroyed object.
    if (m_connection)
        m_connection->unregisterDataSet(this);
}

void TCustomADODataSet::SetConnection(TADOConnection* connection)
{
    if (m_connection == connection)
        return;
    // Closes while the old connection is still assigned, and only then moves from one list to the
    // other.
    if (Active())
        Close();
    if (m_connection)
        m_connection->unregisterDataSet(this);
    m_connection = connection;
    if (m_connection)
        m_connection->registerDataSet(this);
}

void TCustomADODataSet::SetConnectionString(const QString& text)
{
    if (text == m_ownConnectionString)
        return;
    if (Active())
        Close();
    m_ownConnectionString = text;
    // Drops the dataset's own connection, so the next ActiveConnection opens one with the new
    // text. Setting the same text again returns earlier and keeps it.
    m_own.reset();
}

void TCustomADODataSet::SetLockType(TADOLockType lockType)
{
    m_lockType = lockType;
    // GetCanModify depends on the lock type, so those who watch the dataset are told that its
    // state may have changed.
    DataEvent(dePropertyChange);
}

void TCustomADODataSet::connectionClosing()
{
    if (Active())
        Close();
}

// An assigned connection component takes precedence over the dataset's own string, and is reopened
// here if it was closed. The reference is valid only while that connection stays open.
db::Connection& TCustomADODataSet::ActiveConnection()
{
    if (m_connection) {
        m_connection->Open();
        return *m_connection->Handle();
    }
    if (m_ownConnectionString.isEmpty())
        DatabaseError(QString::fromLatin1(dbmsg::MissingConnection), this);
    if (!m_own)
        m_own = db::Connection::open(m_ownConnectionString);
    return *m_own;
}

namespace {

// Reads the rows of a statement straight into a record set: the backend
// hands its values over one by one, with no QVariant for the common types.
class RecordSetReader : public db::RowSink {
public:
    explicit RecordSetReader(TRecordRows& rows) : m_rows(rows) {}
    void start(const QList<db::Column>& columns) override
    {
        m_rows.clear();
        m_rows.setColumns(int(columns.size()));
    }
    // Each row read gets a new id, so a re-read row does not carry the id it had before.
    void startRow() override { m_rows.startRow(TRecordSet::newId()); }
    void null(int metaType) override { m_rows.putNull(metaType); }
    void integer(int v) override { m_rows.putInt(v); }
    void longInteger(qint64 v) override { m_rows.putLongLong(v); }
    void real(double v) override { m_rows.putDouble(v); }
    void utf8(const char* text, qsizetype length) override { m_rows.putUtf8(text, length); }
    void variant(const QVariant& v) override { m_rows.put(v); }

private:
    TRecordRows& m_rows;
};

// The type of a column the backend could not name (an aggregate or an
// expression on the embedded database) from its values, as the server would
// have named it: numbers only make a number (a whole one while no value has
// a fraction); anything else, or no value at all, stays a variant.
TFieldType TipoPorValores(const TRecordRows& rows, int columna)
{
    // One value that is no number settles the column as a variant; NULLs are skipped. A 64-bit
    // value widens the column only when it does not fit an int: 5 stays ftInteger, 3000000000
    // gives ftLargeint. A double outweighs both, so 1, NULL, 2.5 gives ftFloat.
    bool alguno = false, real = false, largo = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QVariant v = rows.value(i, columna);
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Int:
            break;
        case QMetaType::LongLong:
            largo = largo || v.toLongLong() != qint64(int(v.toLongLong()));
            break;
        case QMetaType::Double:
            real = true;
            break;
        default:
            return ftVariant;
        }
        alguno = true;
    }
    if (!alguno)
        return ftVariant;
    return real ? ftFloat : largo ? ftLargeint : ftInteger;
}

}  // namespace

// The statement runs first and fills the rows; the definitions follow from the columns it reports.
// The result is a separate record set, so the dataset's present rows are untouched until a caller
// hands it over.
TRecordSetPtr TCustomADODataSet::ReadRecords(const QString& sql, const QVariantList& params)
{
    auto rs = std::make_shared<TRecordSet>();
    RecordSetReader reader(rs->rows);
    db::Result r = ReadOnlyRun ? ActiveConnection().execReadOnly(sql, params, reader)
                               : ActiveConnection().exec(sql, params, reader);
    rs->defs.reserve(r.columns.size());
    for (const db::Column& c : r.columns) {
        TFieldDef d;
        d.Name = c.name;
        // Fields are bound by name: a repeated column name ("SELECT I.Name,
        // C.Name") gets a suffix, as the class library numbers them.
        if (!d.Name.isEmpty() && rs->columnIndex(d.Name) >= 0) {
            // Takes the first free number: three columns called Name become Name, Name_1 and
            // Name_2.
            int n = 1;
            while (rs->columnIndex(c.name + QStringLiteral("_%1").arg(n)) >= 0)
                ++n;
            d.Name = c.name + QStringLiteral("_%1").arg(n);
        }
        d.SqlTypeName = c.typeName;
        d.DataType = FieldTypeOfSqlType(c.typeName, c.size, c.identity);
        if (d.DataType == ftBCD && !EnableBCD)
            d.DataType = ftFloat;
        const auto cls = dataimpl::ClassOf(d.DataType);
        // Size has a meaning for text and binary fields only, and a negative size from the backend
        // becomes 0. Memos and blobs are set to 0 as well, whatever the column reports.
        d.Size = cls == dataimpl::ValueClass::Text || cls == dataimpl::ValueClass::Binary ? std::max(0, c.size) : 0;
        if (d.DataType == ftMemo || d.DataType == ftWideMemo || d.DataType == ftBlob)
            d.Size = 0;
        d.Precision = c.precision;
        d.Scale = c.scale;
        // An identity column is not required although it takes no NULL: the database fills it, and
        // the user could not.
        d.Required = !c.nullable && !c.identity;
        d.ReadOnly = c.identity;
        rs->defs.append(d);
    }
    rs->rows.setColumns(int(rs->defs.size()));
    // Must come after the rows are read, as the type is taken from their values. A column for
    // which the backend did name a type keeps the type derived from that name.
    for (int i = 0; i < rs->defs.size(); ++i)
        if (rs->defs[i].DataType == ftVariant && rs->defs[i].SqlTypeName.isEmpty())
            rs->defs[i].DataType = TipoPorValores(rs->rows, i);
    return rs;
}

void TCustomADODataSet::InternalOpen()
{
    const QString sql = StatementText();
    if (sql.trimmed().isEmpty())
        DatabaseError(QString::fromLatin1(dbmsg::NoSQLStatement), this);
    // The statement, and with it the table and fields, may differ from the last open, so the old
    // target is dropped and found again on demand.
    m_target.reset();
    SetRecordset(ReadRecords(sql, m_parameters.ValuesFor(sql)));
}

void TCustomADODataSet::InternalClose()
{
    m_target.reset();
    SetRecordset(nullptr);
}

void TCustomADODataSet::InternalRefresh()
{
    const QString sql = StatementText();
    // The new rows are read in full before SetRecordset, so a failing statement leaves the present
    // ones in place. The update target is kept, since the dataset is not reopened.
    SetRecordset(ReadRecords(sql, m_parameters.ValuesFor(sql)));
}

void TCustomADODataSet::Requery()
{
    CheckBrowseMode();
    InternalRefresh();
    RefreshView();
    First();
}

// Tells nothing about the key: a dataset without a usable one can still answer true here, and the
// error then comes from PrepareModify.
bool TCustomADODataSet::GetCanModify() const { return TDataSet::GetCanModify() && m_lockType != ltReadOnly; }

// A database error during the search only gives false and leaves the target unset, so the search
// is repeated on the next call. A missing table or key is remembered instead, and PrepareModify
// raises it.
bool TCustomADODataSet::FindUpdateKey()
{
    if (!Active())
        return false;
    try {
        resolveUpdateTarget();
    } catch (const Exception&) {
        return false;
    }
    return m_target && m_target->error.isEmpty();
}

void TCustomADODataSet::PrepareModify()
{
    resolveUpdateTarget();
    if (!m_target->error.isEmpty())
        DatabaseError(m_target->error);
}

void TCustomADODataSet::InternalPost()
{
    PrepareModify();
    db::Connection& conn = ActiveConnection();
    const QVariantList& values = EditValues();
    if (State() == dsInsert) {
        QStringList cols, marks;
        QVariantList params;
        for (TField* f : m_target->writable) {
            const QVariant v = values.value(f->slot());
            // An empty field the program never set is left out, so the column's default applies;
            // one explicitly set to empty is sent as NULL.
            if (!ValueAssigned(f->slot()) && isEmptyValue(v))
                continue;
            cols << f->FieldName();
            marks << QStringLiteral("?");
            params << bindValue(v);
        }
        // SQL has no INSERT with an empty column list, hence the DEFAULT VALUES form. The
        // arguments go into a single arg call, so a "%" sequence inside a name is not taken for a
        // placeholder.
        const QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_target->table)
                                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(m_target->table, cols.join(QStringLiteral(", ")),
                                                      marks.join(QStringLiteral(", ")));
        conn.exec(sql, params);
        QVariantList& buf = MutableEditValues();
        // The new identity must be in the buffer before the key is checked, because it is often
        // the key by which the row is read back.
        if (m_target->identity)
            buf[m_target->identity->slot()] = conn.lastIdentity();
        // The row as stored: the server's defaults and conversions.
        QVariantList keyParams;
        // When a key value is still empty, for example one the database filled by a default, the
        // row cannot be found again; the read is skipped and the buffer keeps what was entered.
        bool keyKnown = true;
        for (TField* k : m_target->keyFields)
            keyKnown = keyKnown && !isEmptyValue(buf.value(k->slot()));
        if (keyKnown) {
            QStringList names;
            QList<TField*> fields = m_target->writable;
            if (m_target->identity)
                fields << m_target->identity;
            for (TField* f : fields)
                names << f->FieldName();
            const QString where = whereKey(buf, keyParams);
            const db::Result r = conn.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                               .arg(names.join(QStringLiteral(", ")), m_target->table, where),
                                           keyParams);
            // Values are assigned by position, so the SELECT list and fields must keep the same
            // order. Any count other than one row leaves the buffer as it is.
            if (r.rows.size() == 1)
                for (int i = 0; i < fields.size(); ++i)
                    buf[fields[i]->slot()] = r.rows[0].value(i);
        }
        return;
    }
    // Update: the changed columns, where the key and the compared columns
    // still hold what was read.
    const QVariantList& old = OriginalValues();
    QStringList sets;
    QVariantList params;
    QList<TField*> changed;
    for (TField* f : m_target->writable) {
        if (dataimpl::SameStoredValue(values.value(f->slot()), old.value(f->slot())))
            continue;
        changed << f;
        sets << f->FieldName() + QStringLiteral(" = ?");
        params << bindValue(values.value(f->slot()));
    }
    // Nothing differs from what was read, so no statement runs and no conflict check takes place.
    if (sets.isEmpty())
        return;
    // The old key finds the row even when the edit changes a key column. The values follow the
    // marks: SET, key, compared columns. Changing Name from "A" to "B" in row Id 7 with
    // ucChangedColumns gives "SET Name = ? WHERE Id = ? AND Name = ?" with "B", 7, "A".
    QString where = whereKey(old, params);
    QList<TField*> compared;
    if (UpdateCriteria == ucChangedColumns)
        compared = changed;
    else if (UpdateCriteria == ucAllColumns)
        compared = m_target->writable;
    for (TField* f : compared) {
        // Blobs are not compared, so another user's change to one goes unnoticed here. Key fields
        // are already in the condition with their old values.
        if (f->IsBlob() || (f->ProviderFlags & pfInKey))
            continue;
        const QVariant v = old.value(f->slot());
        if (isEmptyValue(v)) {
            where += QStringLiteral(" AND ") + f->FieldName() + QStringLiteral(" IS NULL");
        } else {
            where += QStringLiteral(" AND ") + f->FieldName() + QStringLiteral(" = ?");
            params << bindValue(v);
        }
    }
    const db::Result r = conn.exec(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_target->table, sets.join(QStringLiteral(", ")), where), params);
    // No row matched: it was deleted, or its key or a compared column no longer holds the value
    // read.
    if (r.rowsAffected == 0)
        DatabaseError(QString::fromLatin1(dbmsg::RecordChanged));
}

void TCustomADODataSet::InternalDelete()
{
    PrepareModify();
    const int row = CurrentRowIndex();
    if (row < 0)
        return;
    // The key comes from the row as stored in the record set, not from the edit buffer. Only the
    // key is compared; UpdateCriteria plays no part in a delete.
    const QVariantList values = Recordset()->rows.values(size_t(row));
    QVariantList params;
    const QString where = whereKey(values, params);
    const db::Result r =
        ActiveConnection().exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_target->table, where), params);
    if (r.rowsAffected == 0)
        DatabaseError(QString::fromLatin1(dbmsg::RecordChanged));
}

// ====================================================================== TADOQuery

TADOQuery::TADOQuery(QObject* owner) : TCustomADODataSet(owner) {}

void TADOQuery::InternalOpen()
{
    // Must run before the base class asks for the values, since a name unknown to the list would
    // be bound as empty. With ParamCheck off, the program fills the list itself.
    if (ParamCheck)
        Parameters().ParseSQL(SQL.Text());
    TCustomADODataSet::InternalOpen();
}

qint64 TADOQuery::ExecSQL()
{
    const QString sql = SQL.Text();
    if (sql.trimmed().isEmpty())
        DatabaseError(QString::fromLatin1(dbmsg::NoSQLStatement), this);
    if (ParamCheck)
        Parameters().ParseSQL(sql);
    const QVariantList values = Parameters().ValuesFor(sql);
    // Assigned only after the statement succeeds; when it throws, RowsAffected still gives the
    // previous count, or -1 if none has run.
    m_rowsAffected = (ReadOnlyRun ? ActiveConnection().execReadOnly(sql, values) : ActiveConnection().exec(sql, values))
                         .rowsAffected;
    return m_rowsAffected;
}
