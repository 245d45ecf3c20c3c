/*
 * Checks a connection string's way from text to parsed value and back: reading its parts under
 * several key names, writing it out again, changing one entry and comparing two values. The tests
 * work on literal texts through db::ConnectionString::parse, so they need no database. What parse
 * keeps beyond the named parts, such as key spelling, order and quoting, shows in toString(),
 * while operator== looks past those details.
 */
#include "platform/db/ConnectionString.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {


}  // namespace

TEST(ConnectionString, ReadsEveryPartByItsAliases)
{
    // A part the text does not give is expected as an empty text, and a missing port as 0, so a
    // row states the whole outcome and not just the keys it sets.
    struct Case {
        const char* text;
        const char* provider;
        const char* database;
        const char* dataSource;
        const char* user;
        const char* password;
        int port;
    };
    const Case cases[] = {
        {"Provider=SQLite;Initial Catalog=KDAT7;Data Source=/srv/data", "SQLite", "KDAT7", "/srv/data", "", "", 0},
        {"provider=PostgreSQL;DATABASE=KGEN;Server=h:5433/voskelt;UID=ana;PWD=x;Port=5433", "PostgreSQL", "KGEN",
         "h:5433/voskelt", "ana", "x", 5433},
        // Blanks around keys and plain values go; quoted values keep them,
        // with separators and doubled quotes inside.
        {" Provider = SQLite ; User ID = sa ; Password=\" a;b \"\"c\"\" \"", "SQLite", "", "", "sa", " a;b \"c\" ", 0},
        {"Password='it''s';User=u", "", "", "", "u", "it's", 0},
        // The last of a key given twice counts, whatever alias it uses.
        {"Initial Catalog=A;Database=B", "", "B", "", "", "", 0},
        {"", "", "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        // A server text such as "h:5433/voskelt" must come out of dataSource() whole, with its
        // port and path still in it, even when a Port key stands beside it.
        const auto cs = db::ConnectionString::parse(c.text);
        EXPECT_EQ(s(cs.provider()), c.provider) << c.text;
        EXPECT_EQ(s(cs.database()), c.database) << c.text;
        EXPECT_EQ(s(cs.dataSource()), c.dataSource) << c.text;
        EXPECT_EQ(s(cs.user()), c.user) << c.text;
        EXPECT_EQ(s(cs.password()), c.password) << c.text;
        EXPECT_EQ(cs.port(), c.port) << c.text;
    }
}

TEST(ConnectionString, GivesTheTextBackAsWritten)
{
    // The program's own forms, quoted values and the form the suite writes
    // for a password with ";" (not quoted: it reads back cut, as it always
    // did, and is written back the same).
    const char* texts[] = {
        "Provider=SQLOLEDB;Persist Security Info=False;User ID=sa;Password=clave;Connect Timeout=0;"
        "Initial Catalog=KDAT1;Data Source=srv1;Application Name=KessarERP.exe|ADMIN",
        "Provider=MSOLEDBSQL19.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=KGEN;"
        "Data Source=srv2;Application Name=x|ana;Use Encryption for Data=Optional;DataTypeCompatibility=80;"
        "MARS Connection=True",
        "Provider=PostgreSQL;User ID=u;Password=\"p;w\"\"d\";Data Source=127.0.0.1:5432/t;Initial Catalog=",
        "Password='a''b';Data Source=x",
        "Provider=SQLOLEDB;User ID=sa;Password=x;y;Connect Timeout=0;Initial Catalog=K",
    };
    // The comparison is exact: an empty last entry ("Initial Catalog=") and the stray "y" left by
    // the unquoted password x;y must both survive the round trip.
    for (const char* t : texts)
        EXPECT_EQ(s(db::ConnectionString::parse(t).toString()), t);
}

TEST(ConnectionString, ChangesOneEntryAndKeepsTheRest)
{
    struct Case {
        const char* text;
        const char* database;
        const char* expected;
    };
    const Case cases[] = {
        {"Provider=SQLite;Persist Security Info=False;User ID=sa;Password=\"a;b\";Connect Timeout=0;"
         "Initial Catalog=KDAT1;Data Source=srv1;Application Name=A",
         "KDAT9",
         "Provider=SQLite;Persist Security Info=False;User ID=sa;Password=\"a;b\";Connect Timeout=0;"
         "Initial Catalog=KDAT9;Data Source=srv1;Application Name=A"},
        // Written under its alias: replaced there.
        {"Server=s;Database=A;User=u", "B", "Server=s;Database=B;User=u"},
        // Missing: added at the end.
        {"Provider=SQLite;Data Source=/d", "KGEN", "Provider=SQLite;Data Source=/d;Initial Catalog=KGEN"},
        // A value that needs them gets quotes.
        {"Data Source=/d", "a;b", "Data Source=/d;Initial Catalog=\"a;b\""},
    };
    for (const Case& c : cases) {
        const auto before = db::ConnectionString::parse(c.text);
        // withDatabase must find the entry under whichever alias the text used.
        // "Server=s;Database=A;User=u" with B keeps the key Database in its place and gains no
        // second Initial Catalog entry.
        const auto after = before.withDatabase(c.database);
        EXPECT_EQ(s(after.toString()), c.expected) << c.text;
        EXPECT_EQ(s(after.database()), c.database);
        // Reading the written text again proves that the quotes put around a value like a;b are
        // ones parse understands; unquoted, the value would end at the ";".
        EXPECT_EQ(db::ConnectionString::parse(after.toString()), after) << c.text;
        EXPECT_EQ(s(before.toString()), c.text) << "the original is a value of its own";
    }
    const auto cs = db::ConnectionString::parse("Data Source=/d");
    // Keys match whatever their case, and the first spelling stays: the second call replaces x
    // with y under "password" and adds no PASSWORD entry.
    EXPECT_EQ(s(cs.withValue("password", "x").withValue("PASSWORD", "y").toString()), "Data Source=/d;password=y");
}

TEST(ConnectionString, EqualityIgnoresOrderCaseOfKeysAndQuoting)
{
    using db::ConnectionString;
    // The two texts differ in order, key case, quotes and a blank after the separator, and still
    // count as equal.
    EXPECT_EQ(ConnectionString::parse("Provider=SQLite;Data Source=/d"),
              ConnectionString::parse("data source='/d'; PROVIDER=SQLite"));
    EXPECT_EQ(ConnectionString::parse("Database=A"), ConnectionString::parse("Initial Catalog=A"));
    // Only keys ignore case. Values are compared exactly, since /d and /D can be two different
    // paths.
    EXPECT_NE(ConnectionString::parse("Provider=SQLite;Data Source=/d"),
              ConnectionString::parse("Provider=SQLite;Data Source=/D"));
    // An entry that only one side has makes the two unequal, even when the shared ones agree.
    EXPECT_NE(ConnectionString::parse("Provider=SQLite"), ConnectionString::parse("Provider=SQLite;User ID=u"));
}
