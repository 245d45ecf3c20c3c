// The schemas, tables and views read from a backup's statements before it is
// restored: names whole whatever they hold, and nothing read from strings,
// comments, function bodies or psql's own commands.
#include "platform/db/PgDumpScript.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// "schema|schema.table|…|view schema.view|…" of a script, tables after
// schemas, views last.
QString leido(const QString& script)
{
    const db::DumpObjects o = db::ReadDumpObjects(script);
    // Starts as a copy of the schemas, so the order of the three groups is fixed here and a name
    // filed under the wrong kind changes the text.
    QStringList r = o.schemas;
    for (const db::DumpTable& t : o.tables)
        r << t.schema + "." + t.name;
    // Views come as the same type as tables; the prefix alone tells them apart in the expected
    // text.
    for (const db::DumpTable& v : o.views)
        r << "view " + v.schema + "." + v.name;
    // An object written without its schema keeps the dot, as in ".u". The separator is not
    // escaped, so a case's names must not hold "|".
    return r.join('|');
}

}  // namespace

// Each case compares the whole list, so an object read by mistake fails it just as a missing one
// does. The names "no" and "no.t" stand where nothing may be read.
TEST(PgDumpScript, ReadsNamesWholeAndOnlyFromStatements)
{
    struct Case {
        const char* que;
        QString script;
        const char* leido;
    };
    // In a quoted name "" stands for one quote. A quote never closed takes the rest of the script:
    // the last case yields one schema, "a;" and all that follows, and no table b.c.
    const Case cases[] = {
        {"bare and quoted names", "CREATE SCHEMA kdat7;\nCREATE TABLE kdat7.bono (a integer);\nCREATE TABLE kdat7.\"Tab Le\" ();",
         "kdat7|kdat7.bono|kdat7.Tab Le"},
        {"blank, quotes, brackets, semicolon and line break in a name",
         "CREATE SCHEMA \"gen x o'n \"\"q\"\" [k]]; \nz\";\nCREATE UNLOGGED TABLE \"gen x o'n \"\"q\"\" [k]]; \nz\".t ();",
         "gen x o'n \"q\" [k]]; \nz|gen x o'n \"q\" [k]]; \nz.t"},
        {"psql's commands, comments",
         "\\restrict abc CREATE SCHEMA no;\nSET x = 1;\n-- CREATE SCHEMA no;\n/* a /* nested */ CREATE SCHEMA no; */\n"
         "CREATE SCHEMA si;\n\\unrestrict abc",
         "si"},
        {"words of statements inside literals and bodies",
         "CREATE SCHEMA s;\nCREATE TABLE s.t (b varchar(60) DEFAULT 'x;\nCREATE SCHEMA no;'::text, "
         "c text DEFAULT E'it\\'s;\nCREATE TABLE no.t ()');\n"
         "CREATE FUNCTION s.f() RETURNS integer LANGUAGE sql AS $_$SELECT 1;\nCREATE SCHEMA no$_$;\n"
         "CREATE FUNCTION s.g() RETURNS integer LANGUAGE sql AS $$SELECT $1;\nCREATE SCHEMA no$$;",
         "s|s.t"},
        {"IF NOT EXISTS, and a table named without its schema",
         "CREATE SCHEMA IF NOT EXISTS s;\nCREATE TABLE IF NOT EXISTS s.t ();\nCREATE TABLE u ();", "s|s.t|.u"},
        {"views of every kind, and a table's word inside one",
         "CREATE SCHEMA s;\nCREATE TABLE s.t (a integer);\nCREATE VIEW s.v AS SELECT 'CREATE TABLE s.no ()' AS a;\n"
         "CREATE OR REPLACE VIEW s.\"V w\" AS SELECT a FROM s.t;\nCREATE MATERIALIZED VIEW s.m AS SELECT 1;\n"
         "CREATE RECURSIVE VIEW r (n) AS SELECT 1;",
         "s|s.t|view s.v|view s.V w|view s.m|view .r"},
        {"unended quote", "CREATE SCHEMA \"a;\nCREATE TABLE b.c ();", "a;\nCREATE TABLE b.c ();"},
    };
    // EXPECT rather than ASSERT, so one failing case does not hide those after it.
    for (const Case& c : cases)
        EXPECT_EQ(s(leido(c.script)), c.leido) << c.que;
}
