// Translated texts (TXIDIOMA of the general database, the Spanish text being
// the key) with their cache, and the search table of the edit fields.
#include "components/QZLDatabase.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/db/SqlValues.h"

#include <QHash>
#include <QPointer>
#include <QSet>

namespace {

// The translation cache: lines of a key, "=" and its translation, in the
// order they came, kept by the service form for the whole run. Indexed both
// ways, because every caption of every window is looked up here.
class TCacheTraducciones : public QObject {
public:
    explicit TCacheTraducciones(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("CacheTraducciones")); }

    int Count() const { return int(m_lineas.size()); }

    // The translation of a key (names compared without regard to case, the
    // first line wins); false when the key is not a name in the cache.
    bool Buscar(const QString& clave, QString& texto) const
    {
        const auto it = m_nombres.constFind(clave.toCaseFolded());
        if (it == m_nombres.constEnd())
            return false;
        texto = m_lineas[it.value() - m_base].second;
        return true;
    }
    // True when some line ends in "=" + texto: the text is itself a known
    // translation.
    bool EsTraduccion(const QString& texto) const
    {
        if (m_valores.contains(texto))
            return true;
        for (const auto& l : m_lineas)
            if (l.second.contains(QLatin1Char('=')) && l.second.endsWith(QLatin1Char('=') + texto))
                return true;
        return false;
    }
    void Agregar(const QString& clave, const QString& texto)
    {
        // A line holding "=" in its key is named by the text before it.
        const int igual = clave.indexOf(QLatin1Char('='));
        const QString nombre = igual < 0 ? clave : clave.left(igual);
        const QString valor = igual < 0 ? texto : clave.mid(igual + 1) + QLatin1Char('=') + texto;
        const qint64 indice = m_base + m_lineas.size();
        m_lineas.append({nombre, valor});
        if (!m_nombres.contains(nombre.toCaseFolded()))  // the first line of a name wins
            m_nombres.insert(nombre.toCaseFolded(), indice);
        m_valores.insert(valor);
    }
    bool Contiene(const QString& clave, const QString& texto) const
    {
        QString t;
        return Buscar(clave, t) && t == texto;
    }
    // Past 10000 lines the oldest 1001 go.
    void Recortar()
    {
        if (m_lineas.size() <= 10000)
            return;
        m_lineas.remove(0, 1001);
        m_base += 1001;
        m_nombres.clear();
        m_valores.clear();
        for (qsizetype i = 0; i < m_lineas.size(); ++i) {
            const QString n = m_lineas[i].first.toCaseFolded();
            if (!m_nombres.contains(n))
                m_nombres.insert(n, m_base + i);
            m_valores.insert(m_lineas[i].second);
        }
    }

private:
    QList<QPair<QString, QString>> m_lineas;
    QHash<QString, qint64> m_nombres;  // folded name -> index of its first line (m_base counts lines dropped)
    QSet<QString> m_valores;
    qint64 m_base = 0;
};

TCacheTraducciones* cache()
{
    static QPointer<TCacheTraducciones> c;
    if (!fGENEINIC)
        return nullptr;
    if (!c || c->parent() != fGENEINIC)
        c = new TCacheTraducciones(fGENEINIC);
    return c;
}

bool generalConectadaTextos()
{
    return fGENEINIC && fGENEINIC->DatabaseGeneral && fGENEINIC->DatabaseGeneral->Connected();
}

// " COLLATE " and the collation of TXIDIOMA's texts, made accent-blind;
// empty when none was read at start-up.
QString clausulaCollate()
{
    QString c = fGENEINIC ? fGENEINIC->IntercalacionTextos.trimmed() : QString();
    if (c.isEmpty() || c.startsWith(QLatin1String("Error.")))
        return QString();
    const int p = c.indexOf(QLatin1String("_AS"));
    if (p >= 0)
        c.replace(p, 3, QStringLiteral("_AI"));
    return QStringLiteral(" COLLATE ") + c;
}

// A translation read from the database is used only while this is false:
// a message shown by a failing look-up is itself translated, and must not
// start another look-up.
bool g_leyendo = false;

// One statement on TXIDIOMA; empty for no row and for a failure (whose
// "Error." text is never taken for a translation).
QString consultaTXIDIOMA(const QString& sentencia)
{
    if (g_leyendo)
        return QString();
    g_leyendo = true;
    QString r;
    try {
        r = TModuloDatos::EjecutarSentenciaSQL(sentencia + clausulaCollate(), QStringLiteral("DatabaseGeneral"),
                                               QStringLiteral("XML"));
    } catch (...) {
        g_leyendo = false;
        throw;
    }
    g_leyendo = false;
    return r.startsWith(QLatin1String("Error.")) ? QString() : r;
}

QString seleccionIdioma(const QString& campo, const QString& idioma)
{
    return QStringLiteral("SELECT TOP 1 ") + campo + QStringLiteral(" FROM TXIDIOMA   WHERE Idioma = ")
           + db::QuoteSqlString(idioma);
}

// The key look-up of one key in one language: false when there is no
// translation.
bool buscarClave(const QString& clave, const QString& idioma, bool buscarEnBD, QString& texto)
{
    texto.clear();
    if (clave.isEmpty())
        return false;
    TCacheTraducciones* c = cache();
    QString enCache;
    const bool cacheada = c && c->Buscar(clave, enCache);
    if (!cacheada && c && c->EsTraduccion(clave)) {
        texto = clave;
        return true;
    }
    if (buscarEnBD || !cacheada || clave.contains(QLatin1Char('='))) {
        const QString r = consultaTXIDIOMA(seleccionIdioma(QStringLiteral("Texto"), idioma)
                                           + QStringLiteral("    AND ClaveTexto = ") + db::QuoteSqlString(clave));
        if (c && !r.isEmpty())
            c->Agregar(clave, r);
        if (c)
            c->Recortar();
        texto = r;
        return !r.isEmpty();
    }
    texto = enCache;
    return true;
}

// The words of a text split at blanks, every "." a word of its own; for a
// "." whether a blank stood before and after it, so that joining puts it
// back in its place.
struct Palabras {
    QStringList palabras;
    QList<bool> blancoAntes;
    QList<bool> blancoDespues;
};

Palabras separarPalabras(const QString& texto)
{
    Palabras p;
    QString actual;
    bool blanco = true;  // a blank (or the start) came last
    auto cerrar = [&] {
        if (!actual.isEmpty()) {
            p.palabras << actual;
            p.blancoAntes << true;
            p.blancoDespues << true;
            actual.clear();
        }
    };
    for (int i = 0; i < texto.size(); ++i) {
        const QChar ch = texto[i];
        if (ch == QLatin1Char(' ')) {
            cerrar();
            blanco = true;
        } else if (ch == QLatin1Char('.')) {
            const bool antes = actual.isEmpty() ? blanco : false;
            cerrar();
            p.palabras << QStringLiteral(".");
            p.blancoAntes << antes;
            p.blancoDespues << (i + 1 >= texto.size() || texto[i + 1] == QLatin1Char(' '));
            blanco = false;
        } else {
            actual += ch;
            blanco = false;
        }
    }
    cerrar();
    return p;
}

// Words joined by single blanks, each "." without the blanks it did not have.
QString unirPalabras(const QStringList& palabras, const Palabras& forma)
{
    QString out;
    for (int i = 0; i < palabras.size(); ++i) {
        if (i > 0) {
            const bool sinBlanco = (forma.palabras.value(i) == QLatin1String(".") && !forma.blancoAntes.value(i))
                                   || (forma.palabras.value(i - 1) == QLatin1String(".") && !forma.blancoDespues.value(i - 1));
            if (!sinBlanco)
                out += QLatin1Char(' ');
        }
        out += palabras[i];
    }
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QString patronLike(const QStringList& palabras, int i)
{
    const QString p = palabras[i];
    if (palabras.size() == 1 || i == 0)
        return p + QLatin1Char('%');
    if (i == palabras.size() - 1)
        return QLatin1Char('%') + p;
    return QLatin1Char('%') + p + QLatin1Char('%');
}

bool esNumeroOFecha(const QString& texto)
{
    return ValidarEntero(texto, QString()) || ValidarFecha(texto, QString());
}

// The look-up of a text whose stored key has numbered gaps ("\X1", "\X2" ...)
// standing for variable words; empty when there is none.
QString buscarConHuecos(const QString& clave, const QString& idioma)
{
    const Palabras trabajo = separarPalabras(clave);
    const QStringList& palabras = trabajo.palabras;
    QString condiciones;
    QString guardada;
    for (int i = 0; i < palabras.size(); ++i) {
        const QString extendidas =
            condiciones + QStringLiteral(" AND ClaveTexto LIKE ") + db::QuoteSqlString(patronLike(palabras, i)) + QLatin1Char(' ');
        const QString r = consultaTXIDIOMA(seleccionIdioma(QStringLiteral("ClaveTexto"), idioma) + extendidas);
        if (!r.isEmpty()) {
            condiciones = extendidas;
            guardada = r;
        }
    }
    if (!guardada.contains(QLatin1String("\\X")))
        return QString();

    // Pair the words of both texts; the runs left unpaired in the working key
    // are the values of the gaps.
    const QStringList almacenadas = separarPalabras(guardada).palabras;
    QList<bool> usada(almacenadas.size(), false);
    QList<bool> emparejada(palabras.size(), false);
    for (int i = 0; i < palabras.size(); ++i)
        for (int j = 0; j < almacenadas.size(); ++j)
            if (!usada[j] && almacenadas[j] == palabras[i]) {
                usada[j] = true;
                emparejada[i] = true;
                break;
            }
    QStringList valores;
    for (int i = 0; i < palabras.size();) {
        if (emparejada[i]) {
            ++i;
            continue;
        }
        QStringList tramo;
        Palabras forma;
        while (i < palabras.size() && !emparejada[i]) {
            tramo << palabras[i];
            forma.palabras << palabras[i];
            forma.blancoAntes << trabajo.blancoAntes[i];
            forma.blancoDespues << trabajo.blancoDespues[i];
            ++i;
        }
        const QString valor = unirPalabras(tramo, forma).trimmed();
        if (valor.isEmpty())
            continue;
        if (esNumeroOFecha(valor) || valor == clave)
            valores << valor;
        else
            valores << TModuloDatos::GetMsgIdiomaRecursivo(valor, QString(), QString());
    }

    QString plantilla = consultaTXIDIOMA(seleccionIdioma(QStringLiteral("Texto"), idioma) + condiciones);
    plantilla.replace(QLatin1String("\\ X"), QLatin1String("\\X"));
    const Palabras forma = separarPalabras(plantilla);
    QStringList resultado = forma.palabras;
    for (int n = 0; n < valores.size(); ++n) {
        const QString hueco = QStringLiteral("\\X") + QString::number(n + 1);
        for (QString& w : resultado)
            if (w.contains(hueco)) {
                w = valores[n];
                break;
            }
    }
    return unirPalabras(resultado, forma);
}

}  // namespace

QString TModuloDatos::GetMsgIdiomaRecursivo(const QString& ClaveTexto, const QString& Valores, const QString& Idioma,
                                            const QString& Opciones)
{
    QString resultado = ClaveTexto;
    if (ClaveTexto.isEmpty() || ClaveTexto.startsWith(QLatin1String("QR")) || ClaveTexto.startsWith(QLatin1String("LB"))
        || !generalConectadaTextos() || g_leyendo)
        return resultado;
    const QString idioma = Idioma.isEmpty() ? fGENEINIC->CodigoIdiomaActual : Idioma;
    if (!idioma.isEmpty()) {
        QString trabajo = ClaveTexto;
        trabajo.remove(QLatin1Char('&'));
        trabajo = trabajo.trimmed();
        if (trabajo.size() < 2)
            return ClaveTexto;
        const bool buscarEnBD = Opciones.contains(QLatin1String("BuscarEnBD"));
        QString texto;
        if (buscarClave(trabajo, idioma, buscarEnBD, texto)) {
            resultado = texto;
        } else if (const QString conHuecos = buscarConHuecos(trabajo, idioma); !conHuecos.isEmpty()) {
            resultado = conHuecos;
        } else if (trabajo.contains(QLatin1Char(' '))) {
            QStringList piezas;
            for (const QString& palabra : trabajo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                QString t;
                piezas << (buscarClave(palabra, idioma, buscarEnBD, t) ? t.left(palabra.size()) : palabra);
            }
            resultado = piezas.join(QLatin1Char(' '));
        } else {
            resultado = trabajo;  // one word: the key look-up has answered for it
        }
    }
    if (!Valores.isEmpty()) {
        for (const QString& linea : SplitLines(Valores)) {
            const int igual = linea.indexOf(QLatin1Char('='));
            if (igual < 0)
                continue;
            const QString nombre = linea.left(igual);
            const QString valor = linea.mid(igual + 1);
            QString traducido;
            if (idioma.isEmpty() || !buscarClave(valor, idioma, false, traducido))
                traducido = valor;
            resultado.replace(QLatin1Char('$') + nombre, traducido);
        }
    }
    return resultado;
}

QString TModuloDatos::GetMsgIdioma(const QString& ClaveTexto, const QString& Valores, const QString& Idioma)
{
    const QString resultado = GetMsgIdiomaRecursivo(ClaveTexto, Valores, Idioma, QString());
    if (g_leyendo)
        return resultado;
    // An untranslated key is remembered as its own translation, so that it is
    // not looked up again; so is its form without "&" (a caption's), which
    // answers the same.
    TCacheTraducciones* c = cache();
    if (!c || resultado.isEmpty())
        return resultado;
    QString trabajo = ClaveTexto;
    trabajo = trabajo.remove(QLatin1Char('&')).trimmed();
    for (const QString& clave : {ClaveTexto, trabajo})
        if (resultado == clave && !c->Contiene(clave, clave)) {
            c->Agregar(clave, clave);
            c->Recortar();
        }
    return resultado;
}

QString TModuloDatos::GetCamposIdioma(const QString& Campos, const QString& Idioma)
{
    QStringList traducidos;
    for (const QString& c : Campos.split(QLatin1Char(';')))
        traducidos << GetMsgIdioma(c, QString(), Idioma);
    const QString resultado = traducidos.join(QLatin1Char(';'));
    return resultado.isEmpty() ? Campos : resultado;
}

namespace {

QString archivoBusqueda()
{
    QString carpeta = StartupSettings().DirectorioTrabajo;
    if (!carpeta.isEmpty() && !carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    return carpeta + QStringLiteral("BUSQUEDA.TXT");
}

TStringList leerBusqueda()
{
    TStringList l;
    try {
        l.LoadFromFile(archivoBusqueda());
    } catch (const std::exception&) {
        l.Clear();
    }
    return l;
}

}  // namespace

QString TModuloDatos::GetTablaBusqueda(const QString& NombreControl)
{
    return GetValorLista(NombreControl, leerBusqueda());
}

QString TModuloDatos::SetTablaBusqueda(const QString& NombreControl, const QString& NombreTabla)
{
    TStringList l = leerBusqueda();
    SetValorLista(NombreControl, NombreTabla, l);
    try {
        l.SaveToFile(archivoBusqueda());
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("No ha sido posible grabar los datos en la tabla de búsquedas. Motivo: ")
                           + ExceptionMessage(e));
    }
    return QString();
}
