#pragma once
// The program's text rules as SQLite functions: the collation "VKCI" that
// every text column of the program's databases is declared with, "VKDT" of
// every date-time column, like() and upper()/lower() on whole Unicode rather
// than ASCII. One definition for the
// backend and for the loadable extension that lets other SQLite tools open
// the data files: include it after <sqlite3.h> (the backend) or after
// <sqlite3ext.h> and SQLITE_EXTENSION_INIT1 (the extension), so that each
// reaches SQLite its own way.
#include "platform/db/DateTimeText.h"
#include "platform/db/TextCollation.h"

#include <QString>

namespace db::sqlitetext {
namespace {

QString valueText(sqlite3_value* v)
{
    const void* p = sqlite3_value_text16(v);
    const int n = sqlite3_value_bytes16(v);
    return QString(reinterpret_cast<const QChar*>(p), n / 2);
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// SQL Server compares texts as if the shorter were padded with blanks:
// trailing blanks never count.
QStringView withoutTrailingBlanks(const void* p, int bytes)
{
    const QChar* c = static_cast<const QChar*>(p);
    qsizetype n = bytes / 2;
    while (n > 0 && c[n - 1] == u' ')
        --n;
    return QStringView(c, n);
}

int collate(void*, int n1, const void* a, int n2, const void* b)
{
    return CompareText(withoutTrailingBlanks(a, n1), withoutTrailingBlanks(b, n2));
}

// like(pattern, text [, escape])
void like(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QChar esc;
    if (argc == 3) {
        const QString e = valueText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e[0];
    }
    // The value's trailing blanks do not count ('abc ' LIKE 'abc'); the pattern's do.
    const QString value = valueText(argv[1]);
    const QString pattern = valueText(argv[0]);
    bool match = LikeMatch(value, pattern, esc);
    if (!match && value.endsWith(u' ')) {
        qsizetype n = value.size();
        while (n > 0 && value[n - 1] == u' ')
            --n;
        match = LikeMatch(value.left(n), pattern, esc);
    }
    sqlite3_result_int(ctx, match ? 1 : 0);
}

// SQLite's own upper() and lower() change ASCII letters only ("ñ" stays "ñ").
void upper(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, valueText(a[0]).toUpper());
}

void lower(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (sqlite3_value_type(a[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        resultText(ctx, valueText(a[0]).toLower());
}

// The date-time columns' collation: by the instant each text names.
int collateDateTime(void*, int n1, const void* a, int n2, const void* b)
{
    return CompareDateTimeTexts(QStringView(static_cast<const QChar*>(a), n1 / 2),
                                QStringView(static_cast<const QChar*>(b), n2 / 2));
}

// The same, over the texts of a UTF-8 database as they are stored: no
// conversion to UTF-16 for every comparison of a sort or an index seek.
int collateDateTimeUtf8(void*, int n1, const void* a, int n2, const void* b)
{
    return CompareDateTimeTextsUtf8(static_cast<const char*>(a), n1, static_cast<const char*>(b), n2);
}

// SQLITE_OK, or the first error code.
int registerTextFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_collation(db, "VKCI", SQLITE_UTF16_ALIGNED, nullptr, collate);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation(db, "VKDT", SQLITE_UTF16_ALIGNED, nullptr, collateDateTime);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation(db, "VKDT", SQLITE_UTF8, nullptr, collateDateTimeUtf8);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "like", 2, flags, nullptr, like, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "like", 3, flags, nullptr, like, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "upper", 1, flags, nullptr, upper, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "lower", 1, flags, nullptr, lower, nullptr, nullptr);
    return rc;
}

}  // namespace
}  // namespace db::sqlitetext
