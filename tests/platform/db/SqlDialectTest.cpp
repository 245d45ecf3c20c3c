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

// Calls without the arguments they need, and a number of days no date has,
// are refused with the error SQL Server gives, never translated half.
TEST(SqlDialectTest, RefusesWhatItCannotTranslate)
{
    const struct {
        const char* tsql;
        DbError::Kind kind;
        const char* message;
    } cases[] = {
        {"SELECT SUBSTRING(Nombre, 1) FROM X", DbError::Syntax, "SUBSTRING needs 3 arguments"},
        {"SELECT CAST() FROM X", DbError::Syntax, "CAST without AS"},
        {"SELECT CAST(Nombre) FROM X", DbError::Syntax, "CAST without AS"},
        {"SELECT 1 FROM X WHERE DATEADD(day, -7, GETDATE()) < 999999999999999999999", DbError::Other,
         "Arithmetic overflow error converting expression to data type datetime"},
    };
    for (const auto& c : cases) {
        TranslateContext ctx;
        ctx.database = QStringLiteral("KDAT1");
        try {
            TranslateSql(QString::fromUtf8(c.tsql), ctx);
            ADD_FAILURE() << "translated: " << c.tsql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.tsql;
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << e.Message.toStdString();
        }
    }
}
