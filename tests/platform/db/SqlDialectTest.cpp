// The function rewrites each backend's dialect holds as data.
#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

struct FunctionCase {
    const char* tsql;
    const char* sqlite;
    const char* postgresql;
};

const FunctionCase kFunctionCases[] = {
    // a form over the arguments
    {"SELECT LEN(Nombre) FROM X", R"(SELECT length(rtrim(Nombre)) FROM "KDAT1"."X")",
     "SELECT length(rtrim(CAST(Nombre AS text))) FROM kdat1.x"},
    {"SELECT SUBSTRING(Nombre, ?, 2) FROM X", R"(SELECT substr(Nombre, ?, 2) FROM "KDAT1"."X")",
     "SELECT substr(CAST(Nombre AS text), ?, 2) FROM kdat1.x"},
    // the result's family decides + between texts (the other operand is untyped)
    {"SELECT SPACE(3) + Nombre FROM X", R"(SELECT vk_replicate(' ', 3) || Nombre FROM "KDAT1"."X")",
     "SELECT repeat(' ', 3) || Nombre FROM kdat1.x"},
    {"SELECT UPPER(Nombre) + Nombre FROM X", R"(SELECT UPPER(Nombre) || Nombre FROM "KDAT1"."X")",
     "SELECT UPPER(Nombre) || Nombre FROM kdat1.x"},
    {"SELECT ISNULL('a', Nombre) + Nombre FROM X", R"(SELECT COALESCE('a', Nombre) || Nombre FROM "KDAT1"."X")",
     "SELECT COALESCE('a', Nombre) || Nombre FROM kdat1.x"},
    // the backend's own function on one, a rewrite on the other
    {"SELECT ROUND(Importe, 2) + Nombre FROM X", R"(SELECT ROUND(Importe, 2) + Nombre FROM "KDAT1"."X")",
     "SELECT round(CAST(Importe AS numeric), 2) + Nombre FROM kdat1.x"},
};

}  // namespace

TEST(SqlDialectTest, RewritesTheFunctionsOfItsTablePerBackend)
{
    for (const FunctionCase& c : kFunctionCases) {
        for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            SCOPED_TRACE(std::string(c.tsql) + (d == Dialect::SQLite ? " / SQLite" : " / PostgreSQL"));
            TranslateContext ctx;
            ctx.dialect = d;
            ctx.database = QStringLiteral("KDAT1");
            const Translation t = TranslateSql(QString::fromUtf8(c.tsql), ctx);
            ASSERT_EQ(t.statements.size(), 1);
            EXPECT_EQ(t.statements[0].sql, QString::fromUtf8(d == Dialect::SQLite ? c.sqlite : c.postgresql));
        }
    }
}

TEST(SqlDialectTest, RefusesACallWithTooFewArguments)
{
    TranslateContext ctx;
    ctx.database = QStringLiteral("KDAT1");
    try {
        TranslateSql(QStringLiteral("SELECT SUBSTRING(Nombre, 1) FROM X"), ctx);
        FAIL() << "translated";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Syntax);
        EXPECT_TRUE(e.Message.contains(QStringLiteral("SUBSTRING needs 3 arguments"))) << e.Message.toStdString();
    }
}
