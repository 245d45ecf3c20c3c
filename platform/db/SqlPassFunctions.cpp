/*
 * Translates SQL Server function calls into SQL that SQLite or PostgreSQL can run. rewriteFunction
 * receives a call as a name and parsed arguments, adjusts literals in place, renders the arguments
 * through the Scope and returns the new text along with the value family of the result. CAST and
 * CONVERT share the type mapping of castType and the expression building of castTo. Where the
 * backend has no equal, the output calls vk_ functions, which must exist in the database that runs
 * it. checkCallUnderLimits is a separate gate: it rewrites nothing and throws for a call that is
 * not on its list.
 */
#include "platform/db/SqlTree.h"

#include "platform/db/SqlDialect.h"
#include "platform/db/ReadLimits.h"

namespace db::translator {

// Renders argument k from its nodes as they are at this moment. An index past the end gives an
// empty string, so optional arguments can be asked for without a size check.
QString arg(const std::vector<std::vector<Node>>& args, size_t k, const Scope& sc)
{
    return k < args.size() ? renderSeq(args[k], sc) : QString();
}

// Maps a written date part or its abbreviation to the one name the vk_ date functions are given,
// so "mm", "M" and "month" all become "month". An empty argument gives an empty string; an unknown
// part is a syntax error.
QString datePartName(const std::vector<Node>& a)
{
    if (a.empty())
        return QString();
    QString p = a[0].tok.text.toLower();
    // Keys are lower case because the lookup text is lowered first; a new spelling must be added
    // in lower case or it is never found.
    static const QHash<QString, QString> map = {
        {QStringLiteral("yy"), QStringLiteral("year")},     {QStringLiteral("yyyy"), QStringLiteral("year")},
        {QStringLiteral("year"), QStringLiteral("year")},   {QStringLiteral("qq"), QStringLiteral("quarter")},
        {QStringLiteral("q"), QStringLiteral("quarter")},   {QStringLiteral("quarter"), QStringLiteral("quarter")},
        {QStringLiteral("mm"), QStringLiteral("month")},    {QStringLiteral("m"), QStringLiteral("month")},
        {QStringLiteral("month"), QStringLiteral("month")}, {QStringLiteral("dy"), QStringLiteral("day")},
        {QStringLiteral("y"), QStringLiteral("day")},       {QStringLiteral("dayofyear"), QStringLiteral("dayofyear")},
        {QStringLiteral("dd"), QStringLiteral("day")},      {QStringLiteral("d"), QStringLiteral("day")},
        {QStringLiteral("day"), QStringLiteral("day")},     {QStringLiteral("wk"), QStringLiteral("week")},
        {QStringLiteral("ww"), QStringLiteral("week")},     {QStringLiteral("week"), QStringLiteral("week")},
        {QStringLiteral("dw"), QStringLiteral("weekday")},  {QStringLiteral("weekday"), QStringLiteral("weekday")},
        {QStringLiteral("hh"), QStringLiteral("hour")},     {QStringLiteral("hour"), QStringLiteral("hour")},
        {QStringLiteral("mi"), QStringLiteral("minute")},   {QStringLiteral("n"), QStringLiteral("minute")},
        {QStringLiteral("minute"), QStringLiteral("minute")}, {QStringLiteral("ss"), QStringLiteral("second")},
        {QStringLiteral("s"), QStringLiteral("second")},    {QStringLiteral("second"), QStringLiteral("second")},
        {QStringLiteral("ms"), QStringLiteral("millisecond")}, {QStringLiteral("millisecond"), QStringLiteral("millisecond")},
    };
    if (a[0].is(Tok::String))
        p = a[0].tok.text.toLower();
    const auto it = map.constFind(p);
    // Relies on syntax() not returning: the line after this check dereferences the iterator.
    if (it == map.cend())
        syntax(QStringLiteral("unknown date part '%1'").arg(p));
    return *it;
}

// The backend type of a written SQL Server type for CAST; ty receives its family.
QString castType(const std::vector<Node>& t, const Scope& sc, Node::Ty& ty, int& charLen)
{
    // Zero stands for "no length given", and callers cut the text only when the length is above
    // zero.
    charLen = 0;
    if (t.empty() || !t[0].is(Tok::Word))
        syntax(QStringLiteral("CAST without a type"));
    const QString name = t[0].tok.text.toLower();
    QString args;
    if (t.size() > 1 && t[1].group) {
        args = renderSeq(t[1].kids, sc);
        // toInt() gives 0 for anything but a single whole number. varchar(20) yields 20, while
        // varchar(max) and decimal(10, 2) yield 0 and so cause no cut.
        charLen = args.toInt();
    }
    if (name == u"varchar" || name == u"nvarchar" || name == u"char" || name == u"nchar" || name == u"text" ||
        name == u"ntext" || name == u"sysname") {
        ty = Node::TText;
        return sc.sqlite() ? QStringLiteral("TEXT") : QStringLiteral("text");
    }
    if (name == u"datetime" || name == u"smalldatetime" || name == u"date" || name == u"datetime2") {
        // The same backend name is returned for SQLite too, but castTo does not write it there:
        // its date branch for SQLite uses the bare value or vk_todatetime.
        ty = Node::TDate;
        return QStringLiteral("timestamp(3)");
    }
    // Number is assumed for the groups below and taken back to unknown at the end if none of them
    // matches.
    ty = Node::TNumber;
    if (name == u"int" || name == u"integer" || name == u"smallint" || name == u"tinyint" || name == u"bigint" ||
        name == u"bit")
        return sc.sqlite() ? QStringLiteral("INTEGER") : (name == u"bigint" ? QStringLiteral("bigint") : QStringLiteral("integer"));
    // On PostgreSQL decimal(10, 2) keeps its arguments as numeric(10, 2). A bare decimal is
    // written out as numeric(18,0), SQL Server's default, because PostgreSQL's plain numeric has
    // no fixed scale and would keep the fraction. SQLite has only REAL, so its rounding to a scale
    // comes from decimalCast, which CAST and CONVERT try before castTo.
    if (name == u"decimal" || name == u"numeric" || name == u"money")
        return sc.sqlite() ? QStringLiteral("REAL")
                           : name == u"money" ? QStringLiteral("numeric(19,4)")
                           : (args.isEmpty() ? QStringLiteral("numeric(18,0)") : QStringLiteral("numeric(%1)").arg(args));
    if (name == u"float" || name == u"real")
        return sc.sqlite() ? QStringLiteral("REAL") : QStringLiteral("double precision");
    // A type not listed passes through under its own lower-cased name, with an unknown family, and
    // ends up in castTo's plain CAST.
    ty = Node::TUnknown;
    return name;
}

// The collation clause appended to text made by a cast or a date style, so that comparing the
// result follows the named collation instead of the backend's default. It must come after the
// complete expression.
const char* textCollation(const Scope& sc)
{
    return sc.sqlite() ? "COLLATE VKCI" : "COLLATE public.vk_ci_ai";
}

// Builds the cast once castType has supplied the family and backend type. Set literal only when x
// is a quoted string; for dates the caller must already have tried to bring its text to canonical
// form, because that branch does no parsing of its own.
QString castTo(const QString& x, Node::Ty ty, const QString& backendType, const Scope& sc, bool literal)
{
    if (ty == Node::TText)
        return QStringLiteral("CAST(%1 AS %2) %3").arg(x, backendType, QLatin1String(textCollation(sc)));
    if (ty == Node::TDate) {
        // A literal needs no vk_todatetime. SQLite takes the canonical text as its date value, and
        // PostgreSQL only needs the type attached.
        if (literal)
            return sc.sqlite() ? x : QStringLiteral("CAST(%1 AS timestamp(3))").arg(x);
        return sc.sqlite() ? QStringLiteral("vk_todatetime(%1)").arg(x)
                           : QStringLiteral("vk_todatetime(CAST(%1 AS text))").arg(x);
    }
    // PostgreSQL's own cast to integer rounds 1.7 to 2 where SQL Server gives 1, so integer casts
    // go through vk_int, which takes text. A bigint has another backend name and uses the plain
    // CAST below.
    if (sc.pg() && backendType == u"integer")
        return QStringLiteral("vk_int(CAST(%1 AS text))").arg(x);
    return QStringLiteral("CAST(%1 AS %2)").arg(x, backendType);
}

namespace {

// The scale of a written DECIMAL, NUMERIC or MONEY type; -1 for other types.
int decimalScale(const std::vector<Node>& t)
{
    // The result doubles as a test: -1 sends the caller on to the ordinary cast, while 0 is a real
    // scale. So decimal(10, 2) gives 2, decimal(10) and a bare decimal give 0, and int gives -1.
    if (t.empty() || !t[0].is(Tok::Word))
        return -1;
    const QString name = t[0].tok.text.toLower();
    if (name == u"money" || name == u"smallmoney")
        return 4;
    if (name != u"decimal" && name != u"numeric")
        return -1;
    if (t.size() > 1 && t[1].group) {
        const auto parts = splitCommas(t[1].kids);
        if (parts.size() > 1 && parts[1].size() == 1)
            return parts[1][0].tok.text.toInt();
    }
    return 0;
}

// CAST(x AS DECIMAL(p, s)) on SQLite: rounded half away from zero to s places.
QString decimalCast(const QString& x, int scale) { return QStringLiteral("vk_decround(%1, %2)").arg(x).arg(scale); }

// CAST(<date-time> AS VARCHAR): SQL Server's default text ("Mar 15 2024 12:00AM").
QString dateAsText(const QString& x, int len, const Scope& sc, const QString& style = QStringLiteral("0"))
{
    // PostgreSQL gets an explicit timestamp so that the argument has one known type; SQLite passes
    // the value as it is.
    QString f = sc.sqlite() ? QStringLiteral("vk_datestyle(%1, %2)").arg(x, style)
                            : QStringLiteral("vk_datestyle(CAST(%1 AS timestamp(3)), %2)").arg(x, style);
    // The cut comes before the collation is appended. With length 11, "Mar 15 2024 12:00AM"
    // becomes "Mar 15 2024".
    if (len > 0)
        f = QStringLiteral("substr(%1, 1, %2)").arg(f).arg(len);
    return f + u' ' + QLatin1String(textCollation(sc));
}

// A number type of SQL Server (not binary, GUID ... which the type families
// count with the numbers).
bool numericType(const QString& t)
{
    return t == u"int" || t == u"integer" || t == u"smallint" || t == u"tinyint" || t == u"bigint" || t == u"bit" ||
           isDecimalType(t) || t == u"smallmoney" || t == u"float" || t == u"real";
}

Node::Ty familyType(SqlValueFamily f)
{
    // There is no default label, so a compiler can warn when a new family is added without a case
    // here.
    switch (f) {
    case SqlValueFamily::Text: return Node::TText;
    case SqlValueFamily::Number: return Node::TNumber;
    case SqlValueFamily::Date: return Node::TDate;
    case SqlValueFamily::Unknown: break;
    }
    return Node::TUnknown;
}
}  // namespace

// Returns quietly if the call is allowed and throws ReadDenied with the full dotted name if not.
// parts must not be empty, and i must be the position of the name in seq, since the tokens after
// it are inspected. A name with a qualifier, such as dbo.f, skips every exemption and is refused.
void checkCallUnderLimits(const QStringList& parts, const std::vector<Node>& seq, size_t i, const Scope& sc)
{
    // SQL Server's scalar, aggregate and window functions that compute from
    // their arguments alone, and the types written with a length
    static const QSet<QString> known = [] {
        // Built once, on the first call. Entries must be upper case, because the name is raised to
        // upper case before the lookup.
        QSet<QString> s;
        for (const char* f :
             {"ABS", "ACOS", "ASIN", "ATAN", "ATN2", "CEILING", "COS", "COT", "DEGREES", "EXP", "FLOOR", "LOG",
              "LOG10", "PI", "POWER", "RADIANS", "RAND", "ROUND", "SIGN", "SIN", "SQRT", "SQUARE", "TAN", "ASCII",
              "CHAR", "CHARINDEX", "CONCAT", "CONCAT_WS", "DIFFERENCE", "FORMAT", "LEFT", "LEN", "LOWER", "LTRIM",
              "NCHAR", "PATINDEX", "REPLACE", "REPLICATE", "REVERSE", "RIGHT", "RTRIM", "SOUNDEX", "SPACE", "STR",
              "STRING_AGG", "STUFF", "SUBSTRING", "TRANSLATE", "TRIM", "UNICODE", "UPPER", "DATEADD", "DATEDIFF",
              "DATEFROMPARTS", "DATENAME", "DATEPART", "DAY", "EOMONTH", "GETDATE", "GETUTCDATE", "ISDATE", "MONTH",
              "SYSDATETIME", "YEAR", "CURRENT_TIMESTAMP", "CAST", "CONVERT", "TRY_CAST", "TRY_CONVERT", "COALESCE",
              "ISNULL", "NULLIF", "IIF", "CHOOSE", "GREATEST", "LEAST", "ISNUMERIC", "AVG", "COUNT", "COUNT_BIG",
              "MAX", "MIN", "SUM", "STDEV", "STDEVP", "VAR", "VARP", "GROUPING", "ROW_NUMBER", "RANK", "DENSE_RANK",
              "NTILE", "LAG", "LEAD", "FIRST_VALUE", "LAST_VALUE", "PERCENT_RANK", "CUME_DIST", "NEWID",
              "DATALENGTH", "OBJECT_ID", "DB_ID", "DB_NAME", "VARCHAR", "NVARCHAR", "DECIMAL", "NUMERIC",
              "VARBINARY", "BINARY", "FLOAT", "DATETIME2", "TIME", "ANY", "SOME",
              // the layer's own that the program's database functions call
              "VK_GETTOKEN", "VK_INT", "VK_NUM", "VK_ISNUMERIC", "VK_DATEADD", "VK_DATEDIFF", "VK_DATEPART",
              "VK_DATESTYLE", "VK_TODATETIME", "VK_CHARINDEX", "VK_LEFT", "VK_RIGHT", "VK_REPLICATE",
              "VK_GETDATE"})
            s.insert(QString::fromLatin1(f));
        return s;
    }();
    const QString name = parts.last().toUpper();
    if (parts.size() == 1) {
        // A keyword followed by parentheses, or a function the dialect's table knows, passes
        // without being listed above. Adding a function to that table therefore also permits it
        // here.
        if (known.contains(name) || isKeyword(seq[i]) || SqlDialect::of(sc.ctx.dialect).function(name))
            return;
        // WITH name (columns) AS (...): a common table expression's columns
        const size_t end = i + 1;
        // In WITH t (a, b) AS (SELECT ...) the name t looks like a call. It is let through only if
        // a group, AS and a second group follow and t is a known common table expression. The size
        // test comes first and covers all three positions; cteNames is searched in lower case.
        const bool definition = end + 2 < seq.size() && seq[end].group && seq[end + 1].isWord("AS") &&
                                seq[end + 2].group && sc.cteNames.contains(name.toLower());
        if (definition)
            return;
    }
    throw ReadDenied(ReadDenied::Function, parts.join(u'.'));
}

// Rewrites the call of a known function; false to leave it as written.
bool rewriteFunction(const QString& nameUpper, std::vector<std::vector<Node>>& args, const Scope& sc, QString& out,
                     Node::Ty& ty)
{
    // The name must arrive in upper case, as the comparisons are case-sensitive. The order of the
    // branches matters: ISNULL and COALESCE come first because their result depends on argument
    // types, then the dialect's table, then the hand-written forms, which are reached only by
    // names the table lacks. A false result does not mean that ty is untouched.
    const bool lite = sc.sqlite();
    // Each call renders the nodes afresh, so changes made by literalAs or canonicalizeDate must
    // come before it to show up in the output.
    auto a = [&](size_t k) { return arg(args, k, sc); };
    // Checks a minimum only; extra arguments are not rejected here.
    auto need = [&](size_t n) {
        if (args.size() < n)
            syntax(QStringLiteral("%1 needs %2 arguments").arg(nameUpper).arg(n));
    };
    if (nameUpper == u"ISNULL" && args.size() == 2) {
        // the result has the type of the first argument: ISNULL(<varchar(1)>,
        // 'XYZ') is 'X', ISNULL(<int>, 1.7) is 1, ISNULL(<datetime>, 0) a
        // date, and so for any first argument whose type is known (a scalar
        // subquery, date arithmetic ...): a literal second argument becomes
        // a value of that type
        const auto c = columnOf(args[0], sc);
        // A column gives its declared type, which also tells integers and text lengths apart;
        // other expressions give only a family. If that is unknown, control falls through to the
        // dialect's table.
        ty = c ? (c->isText() ? Node::TText : c->isDateTime() ? Node::TDate : Node::TNumber)
               : typeOfExpression(args[0], 0, args[0].size(), sc);
        if (ty != Node::TUnknown) {
            const QString t = c ? c->type : QString();
            // Integers are kept out of the literal conversion below, since their second argument
            // is wrapped in an integer cast instead, and that is what turns 1.7 into 1.
            const bool integer = t == u"int" || t == u"integer" || t == u"smallint" || t == u"tinyint" ||
                                 t == u"bigint" || t == u"bit";
            // (a column of another kind, binary say, takes the literal as written)
            if (args[1].size() == 1 && !integer && (!c || c->isText() || c->isDateTime() || numericType(t)))
                literalAs(args[1], 0, ty, sc);
            const QString x = a(0), y = a(1);
            // The replacement is cut to the column's length: for a varchar(1) column and 'XYZ' the
            // second argument becomes substr('XYZ', 1, 1), which is 'X'. PostgreSQL first casts to
            // text because substr needs a text there.
            if (c && c->isText() && c->length > 0 && t != u"text" && t != u"ntext") {
                out = lite ? QStringLiteral("COALESCE(%1, substr(%2, 1, %3))").arg(x, y).arg(c->length)
                           : QStringLiteral("COALESCE(%1, substr(CAST(%2 AS text), 1, %3))").arg(x, y).arg(c->length);
            } else if (integer) {
                out = lite ? QStringLiteral("COALESCE(%1, CAST(%2 AS INTEGER))").arg(x, y)
                           : QStringLiteral("COALESCE(%1, vk_int(CAST(%2 AS text)))").arg(x, y);
            } else {
                out = QStringLiteral("COALESCE(%1, %2)").arg(x, y);
            }
            return true;
        }
    }
    if (nameUpper == u"COALESCE" && args.size() >= 2) {
        // SQL Server gives COALESCE the type of highest precedence among its
        // arguments (a date over a number over a text): the literals become
        // values of it, and a text among numbers a number
        // (only when every argument's type is known: an unknown one might be
        // of a higher type)
        std::vector<Node::Ty> types;
        // This pass only reads the arguments, so a return of false leaves them as written;
        // literals are changed in the second loop, once the common type is settled.
        for (const auto& x : args) {
            types.push_back(x.empty() ? Node::TUnknown : typeOfExpression(x, 0, x.size(), sc));
            // A bare NULL may stay unknown because it adds nothing to the precedence. An empty
            // argument also counts as unknown and ends the rewrite.
            if (types.back() == Node::TUnknown && !(x.size() == 1 && x[0].isWord("NULL")))
                return false;
            if (const auto c = columnOf(x, sc); c && !c->isText() && !c->isDateTime() && !numericType(c->type))
                return false;
            // The result builds on the value ty had on entry, so the caller has to pass TUnknown
            // or it would count as one more argument.
            ty = higherType(ty, types.back());
        }
        // Reached with no type when all arguments are NULL.
        if (ty == Node::TUnknown)
            return false;
        QStringList rendered;
        for (size_t k = 0; k < args.size(); ++k) {
            const bool literal = args[k].size() == 1 && (args[k][0].is(Tok::String) || args[k][0].is(Tok::Number));
            if (literal)
                literalAs(args[k], 0, ty, sc);
            QString x = a(k);
            // Literals are left out because literalAs has already converted them. With a varchar
            // column v, COALESCE(v, 0) becomes COALESCE(vk_num(v), 0) on SQLite.
            if (ty == Node::TNumber && types[k] == Node::TText && !literal)
                x = lite ? QStringLiteral("vk_num(%1)").arg(x) : QStringLiteral("vk_num(CAST(%1 AS text))").arg(x);
            rendered << x;
        }
        out = QStringLiteral("COALESCE(%1)").arg(rendered.join(QStringLiteral(", ")));
        return true;
    }
    if (const FunctionRewrite* f = SqlDialect::of(sc.ctx.dialect).function(nameUpper)) {
        const char* form = SqlDialect::of(sc.ctx.dialect).form(*f);
        const bool native = !form && (f->sqlite || f->postgresql);  // the backend's own function of that name
        if (native)
            return false;
        need(size_t(f->arguments));
        // Some functions return the type of one of their arguments, named by index; a negative
        // index means the table states a fixed family.
        if (f->typeOfArgument >= 0) {
            const size_t k = size_t(f->typeOfArgument);
            size_t e;
            ty = k < args.size() && !args[k].empty() ? operandType(args[k], 0, e, sc) : Node::TUnknown;
        } else {
            ty = familyType(f->result);
        }
        // Without a form the call stays as written, but ty has been set by now, so the caller
        // still learns the result type.
        if (!form)
            return false;
        QStringList rendered;
        for (size_t k = 0; k < size_t(f->arguments); ++k)
            rendered << a(k);
        out = ApplyFunctionForm(form, rendered);
        return true;
    }
    if (nameUpper == u"DATEADD") {
        // The count is checked before args[2] is touched, which would otherwise be out of range.
        need(3);
        for (Node& n : args[2])
            canonicalizeDate(n, sc);
        ty = Node::TDate;
        // DATEADD(mm, 1, d) becomes vk_dateadd('month', 1, d) on SQLite. The part is passed as a
        // quoted string, since a bare month would be read as a column name.
        out = lite ? QStringLiteral("vk_dateadd('%1', %2, %3)").arg(datePartName(args[0]), a(1), a(2))
                   : QStringLiteral("vk_dateadd('%1', %2, CAST(%3 AS timestamp(3)))").arg(datePartName(args[0]), a(1), a(2));
        return true;
    }
    if (nameUpper == u"DATEDIFF") {
        need(3);
        // Both dates are put in canonical form before rendering, so that literals written in
        // another format reach the backend in one form.
        for (Node& n : args[1])
            canonicalizeDate(n, sc);
        for (Node& n : args[2])
            canonicalizeDate(n, sc);
        ty = Node::TNumber;
        out = lite ? QStringLiteral("vk_datediff('%1', %2, %3)").arg(datePartName(args[0]), a(1), a(2))
                   : QStringLiteral("vk_datediff('%1', CAST(%2 AS timestamp(3)), CAST(%3 AS timestamp(3)))")
                         .arg(datePartName(args[0]), a(1), a(2));
        return true;
    }
    if (nameUpper == u"DATEPART" || nameUpper == u"YEAR" || nameUpper == u"MONTH" || nameUpper == u"DAY") {
        QString part;
        size_t k = 0;
        if (nameUpper == u"DATEPART") {
            need(2);
            part = datePartName(args[0]);
            k = 1;
        } else {
            need(1);
            // YEAR(d) is treated as DATEPART(year, d): the lower-cased function name is already
            // the part name, and the date is argument 0 instead of 1.
            part = nameUpper.toLower();
        }
        for (Node& n : args[k])
            canonicalizeDate(n, sc);
        ty = Node::TNumber;
        out = lite ? QStringLiteral("vk_datepart('%1', %2)").arg(part, a(k))
                   : QStringLiteral("vk_datepart('%1', CAST(%2 AS timestamp(3)))").arg(part, a(k));
        return true;
    }
    if (nameUpper == u"CAST") {
        // x AS type
        if (args.size() != 1)
            syntax(QStringLiteral("CAST without AS"));
        std::vector<Node>& in = args[0];
        size_t asAt = in.size();
        // Searches from the end because the type follows the last AS. An inner CAST keeps its AS
        // inside its own group, so it is not seen at this level.
        for (size_t k = in.size(); k-- > 0;)
            if (in[k].isWord("AS")) {
                asAt = k;
                break;
            }
        if (asAt == in.size())
            syntax(QStringLiteral("CAST without AS"));
        std::vector<Node> x(in.begin(), in.begin() + qsizetype(asAt));
        std::vector<Node> t(in.begin() + qsizetype(asAt) + 1, in.end());
        int len = 0;
        const QString bt = castType(t, sc, ty, len);
        const bool literal = x.size() == 1 && x[0].is(Tok::String);
        if (ty == Node::TDate && literal)
            canonicalizeDate(x[0], sc);
        if (ty == Node::TText && !x.empty()) {
            size_t e;
            // The date must span the whole operand. operandType reports where the operand ends,
            // and if more nodes follow, as in a sum, the type of the first part says nothing
            // certain about the whole.
            if (operandType(x, 0, e, sc) == Node::TDate && e == x.size()) {
                out = dateAsText(renderSeq(x, sc), len, sc);
                return true;
            }
        }
        // CAST(2.345 AS DECIMAL(10, 2)) becomes vk_decround(2.345, 2) on SQLite, whose REAL would
        // keep all the digits. PostgreSQL goes on to castTo, where numeric(10, 2) does the
        // rounding.
        if (const int scale = decimalScale(t); lite && scale >= 0) {
            out = decimalCast(renderSeq(x, sc), scale);
            return true;
        }
        out = castTo(renderSeq(x, sc), ty, bt, sc, literal);
        return true;
    }
    if (nameUpper == u"CONVERT") {
        // The order is the reverse of CAST: the type is argument 0, the value argument 1 and the
        // optional style argument 2.
        need(2);
        int len = 0;
        const QString bt = castType(args[0], sc, ty, len);
        const bool literal = args[1].size() == 1 && args[1][0].is(Tok::String);
        const QString style = args.size() > 2 ? a(2) : QString();
        if (ty == Node::TText) {
            size_t e;
            const Node::Ty xt = args[1].empty() ? Node::TUnknown : operandType(args[1], 0, e, sc);
            if (!style.isEmpty() || xt == Node::TDate) {
                const QString s = style.isEmpty() ? QStringLiteral("0") : style;
                QString f = lite ? QStringLiteral("vk_datestyle(%1, %2)").arg(a(1), s)
                                 : QStringLiteral("vk_datestyle(CAST(%1 AS timestamp(3)), %2)").arg(a(1), s);
                if (len > 0)
                    f = QStringLiteral("substr(%1, 1, %2)").arg(f).arg(len);
                out = f + u' ' + QLatin1String(textCollation(sc));
                return true;
            }
            out = castTo(a(1), ty, bt, sc, literal);
            return true;
        }
        if (ty == Node::TDate) {
            if (literal) {
                // The style decides how an ambiguous literal is read: '03/04/2024' is 3 April with
                // style 103 and 4 March with style 101. A missing style converts to 0 and, like
                // the other styles, keeps the date order of the context.
                SqlDateOrder order = sc.ctx.dateOrder;
                const int st = style.toInt();
                if (st == 103 || st == 3 || st == 104 || st == 105)
                    order = SqlDateOrder::DMY;
                else if (st == 101 || st == 1)
                    order = SqlDateOrder::MDY;
                // The node is changed before a(1) renders it. Text that cannot be parsed stays as
                // written.
                if (auto dt = ParseSqlDateTime(args[1][0].tok.text, order))
                    args[1][0].tok.text = CanonicalDateTime(*dt);
                out = castTo(a(1), ty, bt, sc, true);
                return true;
            }
            out = lite ? QStringLiteral("vk_todatetime(%1)").arg(a(1))
                       : QStringLiteral("vk_todatetime(CAST(%1 AS text))").arg(a(1));
            return true;
        }
        if (const int scale = decimalScale(args[0]); lite && scale >= 0) {
            out = decimalCast(a(1), scale);
            return true;
        }
        out = castTo(a(1), ty, bt, sc, literal);
        return true;
    }
    if (nameUpper == u"CHARINDEX") {
        need(2);
        ty = Node::TNumber;
        // For SQLite the arguments are joined again with comma nodes and rendered as one sequence,
        // so an optional start position is carried along. PostgreSQL spells out the two forms and
        // casts only the two texts.
        if (lite)
            out = QStringLiteral("vk_charindex(%1)").arg(renderSeq([&] {
                std::vector<Node> all;
                for (size_t k = 0; k < args.size(); ++k) {
                    if (k)
                        all.push_back(rawNode(QStringLiteral(","), QString()));
                    all.insert(all.end(), args[k].begin(), args[k].end());
                }
                return all;
            }(), sc));
        else
            out = args.size() > 2 ? QStringLiteral("vk_charindex(CAST(%1 AS text), CAST(%2 AS text), %3)").arg(a(0), a(1), a(2))
                                  : QStringLiteral("vk_charindex(CAST(%1 AS text), CAST(%2 AS text))").arg(a(0), a(1));
        return true;
    }
    if (nameUpper == u"OBJECT_ID") {
        need(1);
        // The name must be a literal, because it is resolved to a table while translating, not
        // when the query runs.
        if (args[0].size() != 1 || !args[0][0].is(Tok::String))
            syntax(QStringLiteral("OBJECT_ID needs a quoted name"));
        const QString written = args[0][0].tok.text;
        const auto toks = TokenizeSql(written);
        // The text inside the quotes is itself SQL, possibly qualified or bracketed, so it goes
        // through the same tokenizer and name reader as a table name in a query.
        std::vector<Tok> tv(toks.begin(), toks.end());
        size_t p = 0;
        const std::vector<Node> nameSeq = buildTree(tv, p, false);
        QStringList parts;
        size_t end;
        if (!readName(nameSeq, 0, parts, end))
            syntax(QStringLiteral("OBJECT_ID of '%1'").arg(written));
        const TableRef r = resolveTable(parts, sc.ctx.database);
        ty = Node::TNumber;
        // Both forms give NULL for an object that does not exist, so the usual test OBJECT_ID('t')
        // IS NULL keeps working. The number is the backend's own: a rowid in sqlite_master or a
        // PostgreSQL oid.
        if (lite)
            out = QStringLiteral("(SELECT rowid FROM %1.sqlite_master WHERE name = %2 COLLATE NOCASE AND type IN "
                                 "('table','view','trigger','index'))")
                      .arg(schemaRef(sc, r.db), QuoteSqlString(r.table));
        else
            out = QStringLiteral("CAST(CAST(to_regclass(%1) AS oid) AS bigint)")
                      .arg(QuoteSqlString(qualifiedTable(sc, r.db, r.table)));
        return true;
    }
    if (nameUpper == u"DB_ID") {
        ty = Node::TNumber;
        // Without an argument the current database is looked up by its exact name; a given name is
        // compared without regard to case. No matching row gives NULL.
        out = args.empty() ? QStringLiteral("(SELECT dbid FROM %1 WHERE name = %2)")
                                 .arg(lite ? QStringLiteral("\"master\".vk_databases") : QStringLiteral("master.vk_databases"),
                                      QuoteSqlString(sc.ctx.database))
                           : QStringLiteral("(SELECT dbid FROM %1 WHERE lower(name) = lower(%2))")
                                 .arg(lite ? QStringLiteral("\"master\".vk_databases") : QStringLiteral("master.vk_databases"),
                                      a(0));
        return true;
    }
    // The name is known while translating and becomes a constant. DB_NAME with an argument is left
    // as written.
    if (nameUpper == u"DB_NAME" && args.empty()) {
        ty = Node::TText;
        out = QuoteSqlString(sc.ctx.database);
        return true;
    }
    return false;
}

}  // namespace db::translator
