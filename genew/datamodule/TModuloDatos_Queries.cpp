// Queries, parameters and inserts.
#include "genew/datamodule/TModuloDatos.h"
#include "platform/db/SqlValues.h"

namespace {
// Builds INSERT statements from lines of "column=value" text and lists the parameter names found
// in a SQL text. Both methods work on text alone and run nothing against a database. Their option
// texts are searched for words, so several can be joined in one string.
const QString CRLF = QStringLiteral("\r\n");
}

// The first line is the table, the others "column=value"; lines without '=' are skipped.
QString TModuloDatos::SentenciaInsertSQL(const QString& ListaParametros, const QString& Opciones)
{
    const QStringList lineas = SplitLines(ListaParametros);
    const QString tabla = lineas.value(0);
    QString columnas = QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (");
    QString valores = QStringLiteral(" VALUES (");
    for (int i = 1; i < lineas.size(); ++i) {
        const int igual = lineas[i].indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString columna = lineas[i].left(igual);
        QString valor = lineas[i].mid(igual + 1);
        // Apostrophes go first, since the next step turns each double quote into two apostrophes
        // that must stay.
        if (!Opciones.contains(QLatin1String("NoSustituirComillaSimple")))
            valor.remove(QLatin1Char('\''));
        if (!Opciones.contains(QLatin1String("NoSustituirComillaDoble")))
            valor.replace(QLatin1Char('"'), QLatin1String("''"));
        // A column without a value is left out of the statement, so the database gives it its
        // default.
        if (columna.isEmpty() || valor.isEmpty())
            continue;
        if (Opciones.contains(QLatin1String("SustituirCRLF")))
            valor.replace(QStringLiteral("·"), CRLF);
        columnas += columna + QStringLiteral(", ");
        valores += db::QuoteSqlString(valor) + QStringLiteral(", ");
    }
    QString sentencia = columnas;
    sentencia.chop(2);
    sentencia += QStringLiteral(") ") + valores;
    if (Opciones.contains(QLatin1String("SustituirSubCRLF")))
        sentencia.replace(QLatin1Char(';'), QStringLiteral("·"));
    sentencia.chop(2);
    return sentencia + QStringLiteral(") ");
}

// Cuts the SQL at each ':' and keeps the pieces that begin with $, #, & or *, up to the first
// space. An empty piece, as from "::", ends the search.
QString TModuloDatos::GetParametrosSentenciaSQL(const QString& SentenciaSQL, const QString& Opciones)
{
    QStringList nombres;
    const QStringList piezas = SentenciaSQL.split(QLatin1Char(':'));
    for (int i = 1; i < piezas.size(); ++i) {
        QString pieza = piezas[i];
        if (pieza.isEmpty())
            break;
        if (!QStringLiteral("$#&*").contains(pieza.at(0)))
            continue;
        pieza.replace(CRLF, QStringLiteral(" "));
        QString nombre = pieza.section(QLatin1Char(' '), 0, 0);
        // Without this option a default is cut off: "$FECHA(HOY)" becomes "$FECHA".
        if (!Opciones.contains(QLatin1String("ConValoresPorDefecto")))
            nombre = nombre.section(QLatin1Char('('), 0, 0);
        // A repeated name gets a number from the count so far: $A, $A, $A gives $A, $A_0, $A_1.
        nombres << (nombres.contains(nombre) ? nombre + QLatin1Char('_') + QString::number(nombres.size() - 1) : nombre);
    }
    return TStringList(nombres).Text();
}
