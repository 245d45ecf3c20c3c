#include "genew/dialogs/BusquedaIrregularidades.h"

#include "genew/datamodule/SentenciasSQL.h"
#include "genew/framework/ClaveAdjuntos.h"

#include <QDateTime>
#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <exception>

namespace irregularidades {

namespace {

QString Rojo(const QString& texto) { return QStringLiteral("<font color=\"red\">") + texto + QStringLiteral("</font>"); }

void Aviso(Progreso* p, const QString& texto)
{
    if (!p)
        return;
    try {
        p->Mensaje(texto);
    } catch (...) {
        // a status bar that cannot show a text stops nothing
    }
}

// A table name as DOCUTRON or BLOBTAB hold it, without its owner; empty when
// it is not a plain name (it is written into the statement).
QString NombreTablaSimple(const QString& tabla)
{
    QString t = tabla.trimmed();
    if (t.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        t = t.mid(4);
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return nombre.match(t).hasMatch() ? t : QString();
}

int LimiteSerie(const QString& codigo, int digitos, QChar relleno)
{
    if (digitos <= 0)
        return 0;
    bool ok = false;
    const int n = (codigo + QString(9, relleno)).left(digitos).toInt(&ok);
    return ok ? n : 0;
}

// A date of a key as the program files attachments under it: with the
// fractions of a second of a date-time that has them.
QVariant LeerFecha(const QString& texto)
{
    static const char* const formatos[] = {"dd/MM/yyyy hh:mm:ss", "dd/MM/yyyy hh:mm:ss.zzz", "dd/MM/yyyy hh:mm",
                                           "dd/MM/yyyy", "d/M/yyyy",
                                           "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"};
    for (const char* f : formatos) {
        const QDateTime dt = QDateTime::fromString(texto, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    return QVariant();
}

struct Busqueda {
    QString tabla;          // DOCUTRON or BLOBTAB
    QString alias;          // D or B
    QString nombre;         // "Documentación Electrónica" or "Objetos Binarios"
    bool desdeFecha = false;
};

// A key text as the server compares it (UTF-8): trailing blanks do not count.
QByteArray TextoClave(const QByteArray& texto)
{
    qsizetype n = texto.size();
    while (n > 0 && texto.at(n - 1) == ' ')
        --n;
    return n == texto.size() ? texto : texto.left(n);
}

// The records' key texts as they are read, each struck off the links' keys
// it matches. A NULL key value makes the whole text NULL, which matches
// nothing.
class ClavesLeidas : public db::RowSink {
public:
    explicit ClavesLeidas(QHash<QByteArray, QStringList>& pendientes) : m_pendientes(pendientes) {}
    // The last row read is struck off when the answer ends.
    void terminar()
    {
        if (m_fila && !m_nulo && !m_pendientes.isEmpty())
            m_pendientes.remove(TextoClave(m_texto));
        m_fila = false;
    }
    void start(const QList<db::Column>&) override { terminar(); }
    void startRow() override
    {
        terminar();
        m_fila = true;
        m_nulo = false;
        m_columna = 0;
        m_texto.truncate(0);  // keeps its buffer for the next row
    }
    void null(int) override
    {
        m_nulo = true;
        ++m_columna;
    }
    void integer(int v) override { valor(QByteArray::number(v)); }
    void longInteger(qint64 v) override { valor(QByteArray::number(v)); }
    void real(double v) override { valor(QVariant(v).toString().toUtf8()); }
    void utf8(const char* texto, qsizetype n) override { valor(QByteArray::fromRawData(texto, n)); }
    void variant(const QVariant& v) override
    {
        if (v.isNull())
            null(0);
        else
            valor(v.toString().toUtf8());
    }

private:
    void valor(const QByteArray& texto)
    {
        if (m_columna++ > 0)
            m_texto += '|';
        m_texto += texto;
    }
    QHash<QByteArray, QStringList>& m_pendientes;
    QByteArray m_texto;
    int m_columna = 0;
    bool m_fila = false;
    bool m_nulo = false;
};

// The stored keys of the links to tabla whose text matches no record's key
// written as the server writes its values (each field cast to text, joined
// by "|"; the stored ";" read as "|"), compared exactly: the candidates the
// records' own texts and the typed look-up then judge. A case-insensitive comparison would have to
// search for the separators, which no server does alike; records keyed by
// dates or decimals are written differently by each server, and the typed
// look-up keeps them.
// The record keys are read once and struck off a hash of the links' keys: a
// join on the computed texts is served by no index, and compares every link
// with every record where the server does not hash it.
QStringList ClavesSinRegistro(db::Connection& c, const Busqueda& b, const QString& nombreTabla, const QString& tabla,
                              const QStringList& campos)
{
    const db::Result enlaces = c.exec(QStringLiteral("SELECT DISTINCT ") + b.alias + QStringLiteral(".ClaveTabla   FROM ") +
                                          b.tabla + QLatin1Char(' ') + b.alias + QStringLiteral("   WHERE ") + b.alias +
                                          QStringLiteral(".NombreTabla = ?"),
                                      {nombreTabla});
    QHash<QByteArray, QStringList> pendientes;  // the key text and the stored keys that read as it
    for (qsizetype k = 0; k < enlaces.rows.size(); ++k) {
        const QString clave = enlaces.rows[k].value(0).toString();
        pendientes[TextoClave(QString(clave).replace(QLatin1Char(';'), QLatin1Char('|')).toUtf8())] << clave;
    }
    if (pendientes.isEmpty())
        return {};

    QStringList columnas;
    for (const QString& campo : campos)
        columnas << QStringLiteral("CAST(X.") + campo + QStringLiteral(" AS VARCHAR(255))");
    ClavesLeidas leidas(pendientes);
    c.exec(QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + QStringLiteral("   FROM ") + tabla +
               QStringLiteral(" X"),
           {}, leidas);
    leidas.terminar();

    QStringList candidatos;
    for (auto it = pendientes.cbegin(); it != pendientes.cend(); ++it)
        candidatos << it.value();
    candidatos.sort();
    return candidatos;
}

QString BuscarHuerfanos(db::Connection& c, const Busqueda& b, const Opciones& o, Progreso* p,
                        RegistrosNombrados* registros)
{
    Aviso(p, QStringLiteral("Buscando Registros de ") + b.nombre + QStringLiteral(" Huérfanos..."));
    db::Result tablas;
    if (b.desdeFecha)
        tablas = c.exec(QStringLiteral("SELECT DISTINCT NombreTabla   FROM ") + b.tabla +
                            QStringLiteral("   WHERE FechaCreacion >= ?"),
                        {QDateTime(o.desdeFecha, QTime(0, 0))});
    else
        tablas = c.exec(QStringLiteral("SELECT DISTINCT NombreTabla FROM ") + b.tabla);
    if (tablas.rows.isEmpty())
        return QStringLiteral("No hay registros de ") + b.nombre + QLatin1Char('.');

    QList<QPair<QString, QString>> huerfanos;  // table and key as stored
    for (qsizetype i = 0; i < tablas.rows.size(); ++i) {
        const QString nombreTabla = tablas.rows[i].value(0).toString();
        const QString tabla = NombreTablaSimple(nombreTabla);
        const QStringList campos = CamposClavePrimaria(c, tabla);
        if (campos.isEmpty())
            continue;
        QStringList candidatos = ClavesSinRegistro(c, b, nombreTabla, tabla, campos);
        if (candidatos.isEmpty())
            continue;
        if (registros) {
            const QSet<QString> nombrados = registros->Nombran(tabla, candidatos);
            candidatos.removeIf([&](const QString& k) { return nombrados.contains(k); });
        }
        const QSet<QString> existentes = ClavesConRegistro(c, tabla, campos, candidatos);
        candidatos.removeIf([&](const QString& k) { return existentes.contains(k); });
        for (const QString& clave : candidatos)
            huerfanos.append({nombreTabla, clave});
    }

    QStringList lista;
    for (const auto& h : huerfanos) {
        const QString fila = (h.first + QLatin1Char('|') + h.second).trimmed();
        if (!fila.isEmpty())
            lista << QString(fila).replace(QLatin1Char('|'), QLatin1Char('/'));
    }
    if (lista.isEmpty())
        return QStringLiteral("No hay registros de ") + b.nombre + QStringLiteral(" huérfanos.");

    QString bloque = Rojo(QStringLiteral("Los siguientes registros de ") + b.nombre + QStringLiteral(" son huérfanos: ") +
                          lista.join(QStringLiteral(", ")));
    if (!o.corregir)
        return bloque;
    QStringList errores;
    for (const auto& h : huerfanos) {
        Aviso(p, QStringLiteral("Corrigiendo Registros de ") + b.nombre + QStringLiteral(" Huérfanos...") + h.first +
                     QLatin1Char('|') + h.second);
        try {
            c.exec(QStringLiteral("DELETE FROM ") + b.tabla + QStringLiteral("   WHERE NombreTabla = ? AND ClaveTabla = ?"),
                   {h.first, h.second});
        } catch (const std::exception& e) {
            errores << QString::fromUtf8(e.what());
        }
    }
    bloque += QStringLiteral("<br><br>");
    if (errores.isEmpty()) {
        bloque += Rojo(QStringLiteral("Todos los registros de ") + b.nombre + QStringLiteral(" huérfanos han sido corregidos."));
    } else {
        QString motivo = QStringLiteral("No ha sido posible corregir la irregularidad. Motivo: ");
        for (const QString& e : errores)
            motivo += e + QStringLiteral("<br>");
        bloque += Rojo(motivo);
    }
    return bloque;
}

QString BuscarSeries(db::Connection& c, Progreso* p)
{
    Aviso(p, QStringLiteral("Buscando Series Solapadas..."));
    const db::Result r = c.exec(QStringLiteral("SELECT Codigo, NumeroDigitos FROM SERIE"));
    QList<Serie> series;
    for (qsizetype i = 0; i < r.rows.size(); ++i)
        series.append({r.rows[i].value(0).toString(), r.rows[i].value(1).toInt()});
    QStringList items;
    for (const Serie& s : series) {
        const QStringList otras = SeriesSolapadas(series, s);
        if (!otras.isEmpty())
            items << s.codigo + QStringLiteral(" con ") + otras.join(QLatin1Char(' '));
    }
    if (items.isEmpty())
        return QStringLiteral("No hay series solapadas.");
    return Rojo(QStringLiteral("Las siguientes series están solapadas: ") + items.join(QStringLiteral(", ")));
}

QString Seccion(const QString& titulo, const QString& bloque)
{
    return QStringLiteral("<hr>") + titulo + QStringLiteral("<br><br>") + bloque + QStringLiteral("<br>");
}

}  // namespace

QSet<QString> RegistrosDelPrograma::Nombran(const QString& tabla, const QStringList& claves)
{
    try {
        return ClavesAdjuntos::Nombran(tabla, claves);
    } catch (const std::exception& e) {
        bd::RegistrarFallo(QStringLiteral("Claves de adjuntos de ") + tabla, e);
        return QSet<QString>(claves.cbegin(), claves.cend());
    }
}

QStringList SeriesSolapadas(const QList<Serie>& todas, const Serie& propia)
{
    QStringList solapadas;
    if (propia.digitos <= 0)
        return solapadas;
    const int bajo = LimiteSerie(propia.codigo, propia.digitos, QLatin1Char('0'));
    const int alto = LimiteSerie(propia.codigo, propia.digitos, QLatin1Char('9'));
    for (const Serie& s : todas) {
        if (s.codigo == propia.codigo)
            continue;
        const int suBajo = LimiteSerie(s.codigo, s.digitos, QLatin1Char('0'));
        const int suAlto = LimiteSerie(s.codigo, s.digitos, QLatin1Char('9'));
        if ((suBajo >= bajo || suAlto >= bajo) && (alto >= suBajo || alto >= suAlto))
            solapadas << s.codigo;
    }
    return solapadas;
}

QStringList ItemsClave(const QString& claveTabla)
{
    const QChar separador = claveTabla.contains(QLatin1Char('|')) ? QLatin1Char('|') : QLatin1Char(';');
    QStringList items = claveTabla.split(separador);
    if (items.size() > 1 && items.last().isEmpty())
        items.removeLast();
    return items;
}

QVariantList ValoresClave(const QStringList& items, const QList<db::Column>& columnas)
{
    QVariantList valores;
    if (items.size() != columnas.size())
        return {};
    for (int i = 0; i < items.size(); ++i) {
        const QString tipo = columnas[i].typeName.toLower();
        const QString texto = items[i].trimmed();
        bool ok = true;
        QVariant v;
        if (tipo == QLatin1String("int") || tipo == QLatin1String("smallint") || tipo == QLatin1String("bigint") ||
            tipo == QLatin1String("tinyint") || tipo == QLatin1String("bit")) {
            v = texto.toLongLong(&ok);
        } else if (tipo == QLatin1String("decimal") || tipo == QLatin1String("numeric") ||
                   tipo == QLatin1String("float") || tipo == QLatin1String("real") || tipo == QLatin1String("money")) {
            v = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        } else if (tipo.contains(QLatin1String("date")) || tipo.contains(QLatin1String("time"))) {
            v = LeerFecha(texto);
            ok = v.isValid();
        } else {
            v = items[i];
        }
        if (!ok)
            return {};
        valores << v;
    }
    return valores;
}

QStringList CamposClavePrimaria(db::Connection& c, const QString& tabla)
{
    const QString t = NombreTablaSimple(tabla);
    if (t.isEmpty())
        return {};
    const QList<db::IndexInfo> indices = c.indexes(t);
    for (const db::IndexInfo& i : indices)
        if (i.name.compare(t + QStringLiteral("_Clave1"), Qt::CaseInsensitive) == 0)
            return i.fields;
    return {};
}

QSet<QString> ClavesConRegistro(db::Connection& c, const QString& tabla, const QStringList& campos,
                                const QStringList& claves)
{
    const QSet<QString> todas(claves.cbegin(), claves.cend());
    const QString t = NombreTablaSimple(tabla);
    if (t.isEmpty() || campos.isEmpty())
        return todas;
    QSet<QString> existentes;
    try {
        const db::Result tipos =
            c.exec(QStringLiteral("SELECT ") + campos.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t +
                   QStringLiteral(" WHERE 1=0"));
        QList<QPair<QString, QVariantList>> legibles;
        for (const QString& clave : claves) {
            const QVariantList valores = ValoresClave(ItemsClave(clave), tipos.columns);
            if (valores.isEmpty())
                existentes.insert(clave);
            else
                legibles.append({clave, valores});
        }
        QStringList condiciones;
        for (const QString& campo : campos)
            condiciones << campo + QStringLiteral(" = ?");
        const QString condicion = condiciones.join(QStringLiteral(" AND "));
        // Each part answers its place in the statement when its record is
        // there; the statements of a table read alike, and the server plans
        // them once (SQLite takes up to 500 parts in one statement).
        constexpr qsizetype kPorSentencia = 100;
        for (qsizetype desde = 0; desde < legibles.size(); desde += kPorSentencia) {
            QStringList partes;
            QVariantList valores;
            for (qsizetype k = desde; k < std::min(legibles.size(), desde + kPorSentencia); ++k) {
                partes << QStringLiteral("SELECT %1 AS n FROM %2 WHERE %3").arg(k - desde).arg(t, condicion);
                valores << legibles[k].second;
            }
            const db::Result r = c.exec(partes.join(QStringLiteral(" UNION ALL ")), valores);
            for (qsizetype i = 0; i < r.rows.size(); ++i)
                existentes.insert(legibles.value(desde + r.rows[i].value(0).toLongLong()).first);
        }
    } catch (const std::exception&) {
        return todas;  // unknown: kept
    }
    return existentes;
}

QString Buscar(db::Connection& c, const Opciones& o, Progreso* p, CreacionTablas* tablas, RegistrosNombrados* registros)
{
    // A failing search must not leave its progress text behind as if it
    // still ran.
    struct Limpieza {
        Progreso* p;
        ~Limpieza() { Aviso(p, QString()); }
    } limpieza{p};
    // A table not made yet is made as every reader of the program makes it;
    // the search that needs it is left out when it cannot be.
    const auto existe = [&](const QString& tabla) {
        if (c.tableExists(tabla))
            return true;
        if (!tablas)
            return false;
        try {
            if (!tablas->CrearTabla(tabla))
                return false;
        } catch (const std::exception&) {
            return false;
        }
        c.refreshSchema();
        return c.tableExists(tabla);
    };
    const auto sinTabla = [](const QString& tabla) {
        return Rojo(QStringLiteral("No existe la tabla ") + tabla +
                    QStringLiteral(" y no ha sido posible crearla: la búsqueda no se ha realizado."));
    };

    QString informe = QStringLiteral(
        "<center><b><font color=\"blue\">INFORME DE BUSQUEDA DE IRREGULARIDADES</font></b></center>");
    if (o.documentos) {
        const Busqueda b{QStringLiteral("DOCUTRON"), QStringLiteral("D"), QStringLiteral("Documentación Electrónica"),
                         false};
        informe += Seccion(QStringLiteral("<b>Informe de Registros de Documentación Electrónica Huérfanos:</b>"),
                           existe(b.tabla) ? BuscarHuerfanos(c, b, o, p, registros) : sinTabla(b.tabla));
        Aviso(p, QString());
    }
    if (o.objetos) {
        const Busqueda b{QStringLiteral("BLOBTAB"), QStringLiteral("B"), QStringLiteral("Objetos Binarios"), true};
        informe += Seccion(QStringLiteral("<b>Informe de Registros de Objetos Binarios Huérfanos:</b>"),
                           existe(b.tabla) ? BuscarHuerfanos(c, b, o, p, registros) : sinTabla(b.tabla));
        Aviso(p, QString());
    }
    if (o.series) {
        informe += Seccion(QStringLiteral("<b>Informe de Series Solapadas:</b>"),
                           existe(QStringLiteral("SERIE")) ? BuscarSeries(c, p) : sinTabla(QStringLiteral("SERIE")));
        Aviso(p, QString());
    }
    return informe;
}

}  // namespace irregularidades
