/*
 * Lets the user pick a record and hands back its key values. The entries fill one parameter block
 * shared by the whole program, MostrarBusqueda shows the classic or the general window on it, and
 * ListaResultado turns the window's text into a list. The table and query entries then move their
 * dataset to the choice. BuscarDatosPorDefecto and BuscarDatosFiltrados only leave presets in the
 * block and call BuscarDatos, which uses them up and asks through ResponderPregunta.
 */
#include "genew/records/EntradasBusqueda.h"

#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "components/Respuestas.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/records/Ventanas.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"

namespace {

const QString NoEncontrado = QStringLiteral("¡No ha sido posible encontrar el dato solicitado!");

// The value of "CamposVisibles=" in an option text: the rest of its line.
QString CamposVisiblesDe(const QString& Opciones)
{
    const int i = Opciones.indexOf(QLatin1String("CamposVisibles="));
    if (i < 0)
        return QString();
    // The 15 is the length of "CamposVisibles=". Commas do not end the value, only a line end
    // does: "Simplificada,CamposVisibles=a,b" gives "a,b".
    return Opciones.mid(i + 15).section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0);
}

// The window's lines as the entries answer them: one text per line; "NULL"
// stands for an empty value (inside a multi-selection line it is dropped).
QVariant ListaResultado(const QString& Lineas, bool Multiseleccion)
{
    // No lines means nothing was chosen. The entries test for this Null before they read the list.
    if (Lineas.isEmpty())
        return QVariant();
    QVariantList lista;
    for (const QString& l : Lineas.split(CRLF))
        lista << (Multiseleccion ? QString(l).remove(QStringLiteral("NULL"))
                  : l == QLatin1String("NULL") ? QString()
                                               : l);
    return lista;
}

// Shows the installation's search window on the parameters of the entry and
// empties the one-search presets; the chosen record's lines, empty when
// nothing was chosen.
QString MostrarBusqueda(const QString& NombreTabla, const QString& Opciones)
{
    TParamBuscar& p = ParamBuscar();
    // The destructor runs after the return value is worked out, and also when the window raises,
    // so the presets never reach the next search.
    struct Vaciar {
        TParamBuscar& p;
        ~Vaciar()
        {
            p.Filtro.clear();
            p.CamposVisibles.clear();
        }
    } vaciar{p};
    // Each window is created on first use and kept. The classic one is given the index and search
    // text but not Opciones; the general one is given Opciones but neither of those two.
    if (StartupSettings().BusquedaClasicaActivada) {
        if (!fGENEBUSQ)
            fGENEBUSQ = new TfGENEBUSQ;
        fGENEBUSQ->CamposVisibles = p.CamposVisibles;
        fGENEBUSQ->IndiceBusqueda = p.IndiceBusqueda;
        return fGENEBUSQ->Buscar(NombreTabla, p.Filtro, p.PosicionActual);
    }
    if (!fGENEBUSG)
        fGENEBUSG = new TfGENEBUSG;
    fGENEBUSG->CamposVisibles = p.CamposVisibles;
    return fGENEBUSG->BusquedaGeneral(NombreTabla, p.Filtro, Opciones);
}

}  // namespace

TParamBuscar& ParamBuscar()
{
    // One instance for the whole program, so values stay from one search to the next unless an
    // entry resets them.
    static TParamBuscar parametros;
    return parametros;
}

void BuscarRegistro(TQZLTable* Tabla, int IndiceBusqueda, const QString& Opciones, QVariant& Resultado)
{
    Resultado = QVariant();
    if (!Tabla)
        return;
    TParamBuscar& p = ParamBuscar();
    p.NombreTabla = Tabla->TableName();
    p.IndiceMaestro.clear();
    const int indiceUsuario = ModuloDatos ? ModuloDatos->IndiceBusquedaUsuario(p.NombreTabla) : -1;
    // A result of -1 means no index of the user's own, and the caller's is kept. Filtro and
    // CamposVisibles are not touched here, so what the caller preset applies.
    p.IndiceBusqueda = indiceUsuario == -1 ? IndiceBusqueda : indiceUsuario;
    p.PosicionActual = ModuloDatos ? ModuloDatos->PosicionActual(Tabla) : QString();
    p.PosicionActual.chop(1);
    const bool multiple = Opciones.contains(QLatin1String("Multiseleccion"));
    // The classic window has no multiple selection: there the option is ignored and the table is
    // positioned as usual.
    Resultado = ListaResultado(MostrarBusqueda(p.NombreTabla, Opciones), multiple && !StartupSettings().BusquedaClasicaActivada);
    if (Resultado.isNull() || (multiple && !StartupSettings().BusquedaClasicaActivada))
        return;
    QVariantList valores = Resultado.toList();
    if (Tabla->MasterSource() && !valores.isEmpty())
        valores.removeLast();
    // The last remaining value is matched with the field at the same position, so the key must be
    // the table's leading fields. A detail table given four values keeps three; if Fields(2) is a
    // time, two are left for FindKey. The size test keeps the index within the fields.
    if (!valores.isEmpty() && valores.size() <= Tabla->FieldCount() &&
        TModuloDatos::EsCampoHora(Tabla->Fields(int(valores.size()) - 1)))
        valores.removeLast();
    try {
        // Not finding the record only warns: Resultado still holds the chosen values.
        if (!Tabla->FindKey(valores))
            MensajeAdvertencia(NoEncontrado);
    } catch (const std::exception&) {
        MensajeAdvertencia(NoEncontrado);
    }
}

void BuscarRegistroQuery(TQZLQuery* Query, int IndiceBusqueda, const QString& Opciones, QVariant& Resultado)
{
    Q_UNUSED(IndiceBusqueda);
    Resultado = QVariant();
    if (!Query)
        return;
    const QString tabla = TablaDeSentenciaSQL(Query->SQL.Text());
    TParamBuscar& p = ParamBuscar();
    p.NombreTabla = tabla;
    p.IndiceMaestro.clear();
    p.IndiceBusqueda = 0;
    p.PosicionActual.clear();
    // Unlike the table entry, this one drops presets, so the search runs without an extra
    // condition or column choice.
    p.Filtro.clear();
    p.CamposVisibles.clear();
    Resultado = ListaResultado(MostrarBusqueda(tabla, Opciones), Opciones.contains(QLatin1String("Multiseleccion")));
    if (Resultado.isNull())
        return;
    const QVariantList valores = Resultado.toList();
    // Lists of more than four values are returned without moving the query.
    if (valores.isEmpty() || valores.size() > 4)
        return;
    const QString campos = TModuloDatos::NombreCamposIndice(tabla, QString());
    try {
        // A single value is passed bare and several as a list, to match the number of field names
        // in campos.
        const QVariant clave = valores.size() == 1 ? valores.first() : QVariant(valores);
        if (!Query->Locate(campos, clave))
            MensajeAdvertencia(NoEncontrado);
    } catch (const std::exception&) {
        MensajeAdvertencia(NoEncontrado);
    }
}

void BuscarDatos(const QString& NombreTabla, int IndiceBusqueda, const QString& Opciones, QVariant& Resultado)
{
    Resultado = QVariant();
    TParamBuscar& p = ParamBuscar();
    // A preset is for one search, however it is answered.
    struct Vaciar {
        // Declared before the first return, so the presets are emptied even when the table name is
        // empty.
        TParamBuscar& p;
        ~Vaciar()
        {
            p.Filtro.clear();
            p.CamposVisibles.clear();
            p.PosicionActual.clear();
        }
    } vaciar{p};
    if (NombreTabla.isEmpty())
        return;
    p.NombreTabla = TModuloDatos::NombreTablaReal(NombreTabla);
    p.IndiceMaestro.clear();
    p.IndiceBusqueda = IndiceBusqueda;
    // The user's own index takes precedence over the caller's unless the installation setting
    // turns this off.
    if (!StartupSettings().DesactivarIndicesPorUsuarioEnBusquedas && ModuloDatos) {
        const int indiceUsuario = ModuloDatos->IndiceBusquedaUsuario(p.NombreTabla);
        if (indiceUsuario != -1)
            p.IndiceBusqueda = indiceUsuario;
    }
    // Only a text marked with the 11 characters "PorDefecto=" is a preset: "PorDefecto=ABC"
    // becomes "ABC". Anything else is left from an earlier search and is dropped.
    p.PosicionActual = p.PosicionActual.startsWith(QLatin1String("PorDefecto=")) ? p.PosicionActual.mid(11) : QString();
    p.CamposVisibles = CamposVisiblesDe(Opciones);
    QString opciones = Opciones;
    // The general window is not given PosicionActual, so the search text travels to it as an
    // option.
    if (!p.PosicionActual.isEmpty())
        opciones += QStringLiteral(",DatoABuscar=") + p.PosicionActual;
    // A search is a question whose answer is the chosen record: inside a unit
    // of work it is answered from the unit's answers, or goes up to be shown
    // once the unit's transaction is undone (components/Respuestas.h). Asked
    // later, it shows what it would have shown now. Everything it is opened
    // on is its text, so that another search is another question; the answer
    // is the window's lines.
    const TParamBuscar busqueda = p;
    const QString texto = QStringLiteral("Búsqueda en ") + busqueda.NombreTabla + QStringLiteral(" (índice ") +
                          QString::number(busqueda.IndiceBusqueda) + QStringLiteral(", filtro: ") + busqueda.Filtro +
                          QStringLiteral(", columnas: ") + busqueda.CamposVisibles + QStringLiteral(", opciones: ") +
                          opciones + QStringLiteral(")");
    const QString lineas = ResponderPregunta(QStringLiteral("B"), texto, QString(), [busqueda, opciones](const QString&) {
        // The shared block may have been emptied or reused by the time this runs, so it is filled
        // again from the captured copy.
        ParamBuscar() = busqueda;
        const QString elegidas = MostrarBusqueda(busqueda.NombreTabla, opciones);
        // MostrarBusqueda empties the filter and the columns but not this text.
        ParamBuscar().PosicionActual.clear();
        return elegidas;
    });
    Resultado = ListaResultado(lineas, Opciones.contains(QLatin1String("Multiseleccion")) &&
                                           !StartupSettings().BusquedaClasicaActivada);
}

void BuscarDatosPorDefecto(const QString& NombreTabla, int IndiceBusqueda, const QString& Filtro,
                           const QString& PorDefecto, const QString& Opciones, QVariant& Resultado)
{
    TParamBuscar& p = ParamBuscar();
    p.Filtro = Filtro;
    p.CamposVisibles = CamposVisiblesDe(Opciones);
    // The mark must be present, or BuscarDatos takes the text for a leftover and discards it.
    p.PosicionActual = QStringLiteral("PorDefecto=") + PorDefecto;
    BuscarDatos(NombreTabla, IndiceBusqueda, Opciones, Resultado);
}

void BuscarDatosFiltrados(const QString& NombreTabla, int IndiceBusqueda, const QString& Filtro,
                          const QString& Opciones, QVariant& Resultado)
{
    TParamBuscar& p = ParamBuscar();
    p.Filtro = Filtro;
    p.CamposVisibles = CamposVisiblesDe(Opciones);
    BuscarDatos(NombreTabla, IndiceBusqueda, Opciones, Resultado);
}

QVariant BuscarDatos(const QString& NombreTabla, const QString& Opciones, const QString& Filtro)
{
    QVariant resultado;
    // The filter goes before the options in this call, the reverse of this function's own
    // parameters; both are strings, so a swap would compile.
    BuscarDatosFiltrados(NombreTabla, 0, Filtro, Opciones, resultado);
    return resultado;
}
