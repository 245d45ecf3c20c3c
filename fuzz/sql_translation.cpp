// The translation of T-SQL a user typed (a query, the SQL console) on any
// text, for both backends: a translation or the program's error (an
// Exception, whose message the user reads), nothing else.
// Two tables are known, so that the rules that read column types (+ between
// texts, date-time literals) run too.
#include "platform/core/Exceptions.h"
#include "platform/db/SqlTranslator.h"

#include <cstdint>
#include <memory>

namespace {

class FuzzSchema : public db::SchemaSource {
public:
    FuzzSchema()
    {
        auto column = [](const char* name, const char* type, int length = 0) {
            db::ColumnInfo c;
            c.name = QString::fromLatin1(name);
            c.type = QString::fromLatin1(type);
            c.length = length;
            return c;
        };
        m_operario = std::make_shared<db::TableInfo>();
        m_operario->name = QStringLiteral("OPERARIO");
        m_operario->columns = {column("Codigo", "int"), column("Nombre", "varchar", 40), column("Alta", "datetime"),
                               column("Importe", "decimal"), column("Notas", "text", -1)};
        m_bono = std::make_shared<db::TableInfo>();
        m_bono->name = QStringLiteral("BONO");
        m_bono->columns = {column("NumeroBono", "int"), column("Fecha", "datetime"), column("Texto", "nvarchar", 10)};
    }
    std::shared_ptr<const db::TableInfo> tableInfo(const QString& database, const QString& table) override
    {
        auto of = [&](const std::shared_ptr<db::TableInfo>& t) {
            auto copy = std::make_shared<db::TableInfo>(*t);
            copy->database = database;
            return copy;
        };
        if (table.compare(QLatin1String("OPERARIO"), Qt::CaseInsensitive) == 0)
            return of(m_operario);
        if (table.compare(QLatin1String("BONO"), Qt::CaseInsensitive) == 0)
            return of(m_bono);
        return nullptr;
    }

private:
    std::shared_ptr<db::TableInfo> m_operario, m_bono;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzSchema schema;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (db::Dialect dialect : {db::Dialect::SQLite, db::Dialect::PostgreSQL}) {
        db::TranslateContext ctx;
        ctx.dialect = dialect;
        ctx.database = QStringLiteral("KDAT");
        ctx.dateOrder = size % 2 ? db::SqlDateOrder::DMY : db::SqlDateOrder::YMD;
        ctx.schema = &schema;
        try {
            (void)db::TranslateSql(text, ctx);
        } catch (const Exception&) {
        }
    }
    return 0;
}
