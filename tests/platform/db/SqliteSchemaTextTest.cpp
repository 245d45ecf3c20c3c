// A table's declaration as an older data file's schema holds it, given the
// date-time columns' collation: after the named columns' declared types and
// nowhere else, or not at all where the text does not read as expected.
#include "platform/db/SqliteSchemaText.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(SqliteSchemaText, TheCollationFollowsTheDeclaredTypeOfTheNamedDateTimeColumns)
{
    struct Caso {
        QSet<QString> columns;
        const char* create;
        const char* expected;  // "" when the table is left as it is
    };
    const Caso casos[] = {
        // as the program declared them, the key among the table's constraints
        {{"fecha", "alta"},
         "CREATE TABLE \"FICHAJE\" (\"Id\" INT DEFAULT 0, \"Fecha\" DATETIME NOT NULL, \"Alta\" SMALLDATETIME NULL, "
         "\"Nombre\" VARCHAR(20) NULL COLLATE VKCI, CONSTRAINT \"FICHAJE_Clave1\" PRIMARY KEY (\"Fecha\"))",
         "CREATE TABLE \"FICHAJE\" (\"Id\" INT DEFAULT 0, \"Fecha\" DATETIME COLLATE VKDT NOT NULL, \"Alta\" SMALLDATETIME "
         "COLLATE VKDT NULL, \"Nombre\" VARCHAR(20) NULL COLLATE VKCI, CONSTRAINT \"FICHAJE_Clave1\" PRIMARY KEY "
         "(\"Fecha\"))"},
        // other quotes, a type with its size, commas and parentheses in
        // comments and texts, the name in another case
        {{"fecha"},
         "CREATE TABLE [X] ( -- punches, (kept)\n [FECHA] datetime2(3) /* , ) */ CHECK (Fecha > 'a,b)'), `Otro` TEXT)",
         "CREATE TABLE [X] ( -- punches, (kept)\n [FECHA] datetime2(3) COLLATE VKDT /* , ) */ CHECK (Fecha > 'a,b)'), "
         "`Otro` TEXT)"},
        {{"fecha"}, "CREATE TABLE X (Fecha DATE)", "CREATE TABLE X (Fecha DATE COLLATE VKDT)"},
        // a name with a quote in it
        {{"la \"fecha\""}, "CREATE TABLE X (\"la \"\"fecha\"\"\" TIME)", "CREATE TABLE X (\"la \"\"fecha\"\"\" TIME COLLATE VKDT)"},
        // a collation of its own, chosen by whoever made the table
        {{"fecha"}, "CREATE TABLE X (Fecha DATETIME COLLATE BINARY)", ""},
        // not a date-time, or not there
        {{"fecha"}, "CREATE TABLE X (Fecha TEXT)", ""},
        {{"fecha", "alta"}, "CREATE TABLE X (Fecha DATETIME)", ""},
        {{"fecha"}, "CREATE TABLE X (Id INT, CONSTRAINT fecha PRIMARY KEY (Id))", ""},
        // unfinished
        {{"fecha"}, "CREATE TABLE X (Fecha DATETIME", ""},
        {{"fecha"}, "CREATE TABLE X (\"Fecha", ""},
        {{"fecha"}, "", ""},
    };
    for (const Caso& c : casos) {
        const QString got = db::CollateDateTimeColumns(QString::fromUtf8(c.create), c.columns);
        EXPECT_EQ(s(got), c.expected) << c.create;
    }
}

// The CHECK constraints of a declaration, of its columns and of the table,
// as written; none where a word or a text only looks like one.
TEST(SqliteSchemaText, TheCheckConstraintsAreReadAsWritten)
{
    struct Caso {
        const char* create;
        QStringList expected;
    };
    const Caso casos[] = {
        {"CREATE TABLE TURNO (Id INTEGER PRIMARY KEY, Fin DATETIME CHECK (Fin > '2024-03-16 09:00'), Nota TEXT)",
         {"Fin > '2024-03-16 09:00'"}},
        // of the table, named, in another case, nested parentheses and a
        // parenthesis in a text
        {"CREATE TABLE T (A DATE, B DATE, CONSTRAINT orden check((A < B) OR B = ')'), Chk INT CHECK(Chk IN (1, 2)))",
         {"(A < B) OR B = ')'", "Chk IN (1, 2)"}},
        // a column, a text and a comment that only name it
        {"CREATE TABLE T (\"check\" INT, Checked INT DEFAULT 'CHECK (x)' /* CHECK (y) */, -- check (z)\n C INT)", {}},
        // unfinished
        {"CREATE TABLE T (A INT CHECK (A > 0", {}},
        {"", {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(db::CheckExpressions(QString::fromUtf8(c.create)), c.expected) << c.create;
}

}  // namespace
