// Table and index names.
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/StartupSettings.h"

#include <QRegularExpression>

namespace {

// Adds the "dbo." qualifier to table names, strips qualifiers again, and finds the main table of a
// statement with regular expressions. A name counts as temporary when its part after the first
// point starts with TEMP in any case and has more than 8 characters, so "TEMPLATE" with exactly 8
// does not. NombreTablaReal uses this test to leave some names unqualified.
bool esTablaTemporalNombre(const QString& tabla)  // PENDING-SQLHELPERS
{
    const QString n = tabla.contains(QLatin1Char('.')) ? tabla.section(QLatin1Char('.'), 1) : tabla;
    return n.left(4).toUpper() == QLatin1String("TEMP") && n.size() > 8;
}

}  // namespace

QString TModuloDatos::NombreTablaReal(const QString& NombreTabla)
{
    if (NombreTabla.contains(QLatin1String("dbo.")))
        return NombreTabla;
    // Temporary tables of a general database given as a folder keep their name.
    const QString general = StartupSettings().AliasBaseDatosGeneral;
    if (esTablaTemporalNombre(NombreTabla) && (general.contains(QLatin1Char('\\')) || general.contains(QLatin1Char(':'))))
        return NombreTabla;
    return QStringLiteral("dbo.") + NombreTabla;
}

QString TModuloDatos::NombreTablaOriginal(const QString& NombreTabla)
{
    return NombreTabla.section(QLatin1Char('.'), -1);
}

QString TModuloDatos::GetMainSQLTable(const QString& SentenciaSQL)
{
    const QString sentencia = QLatin1Char(' ') + SentenciaSQL + QLatin1Char(' ');
    static const QRegularExpression subconsulta(QStringLiteral("\\(\\s*SELECT.*?\\sFROM\\s.*?\\)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression from(QStringLiteral("\\s*FROM\\s*(\\w*)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression palabra(QStringLiteral("^\\s*(\\w+)"));
    // First collects the tables of the subqueries in parentheses, then returns the first FROM
    // table that is not among them. For "SELECT * FROM A WHERE x IN (SELECT y FROM B)" the list
    // holds B and the result is A. Everything is compared and returned in upper case.
    QStringList subtablas;
    for (auto it = subconsulta.globalMatch(sentencia); it.hasNext();) {
        const QString m = it.next().captured(0);
        const int p = m.indexOf(QLatin1String(" FROM "), 0, Qt::CaseInsensitive);
        const QString resto = p < 0 ? QString() : m.mid(p + 6);
        const auto w = palabra.match(resto);
        subtablas << (w.hasMatch() ? w.captured(1) : resto.section(QLatin1Char(')'), 0, 0).trimmed()).toUpper();
    }
    for (auto it = from.globalMatch(sentencia); it.hasNext();) {
        const QString t = it.next().captured(1).toUpper();
        if (!t.isEmpty() && !subtablas.contains(t))
            return t;
    }
    return QString();
}
