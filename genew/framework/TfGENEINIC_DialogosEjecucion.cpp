// The run-time dialogs of the service form: lists, ranges, options, texts,
// list exchange, option search and the calculator. The windows are the
// dialogs library's (Seam<VentanasDialogos>); this side reads the option
// text, builds and fills the list window's temporary table and turns what
// the window leaves into the caller's text.
#include "components/QZLTable.h"
#include "components/Respuestas.h"
#include "genew/helpers/CursorEspera.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/TextosSQL.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DBGrid.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <cmath>
#include <memory>

namespace {


// The geometry the option list, the text editor, the list exchanger and the
// option search keep for the rest of the run.
TGeometriaDialogo g_geometriaOpciones;
TGeometriaDialogo g_geometriaTexto;
// This one and the next hold just a width and a height: their dialogs read Formato through
// ActualizarTamano.
TGeometriaDialogo g_tamanoListas;
TGeometriaDialogo g_tamanoBusqueda;

// Reads a whole number, allowing spaces around it. On failure v is not left alone but set to 0, so
// a caller that wants to keep an earlier value must pass a separate variable.
bool EsEntero(const QString& t, int& v)
{
    bool ok = false;
    v = t.trimmed().toInt(&ok);
    return ok;
}

// Lines of a text; the line break after the last line makes no line of its own.
QStringList LineasDatos(const QString& texto)
{
    if (texto.isEmpty())
        return {};
    QStringList l = texto.split(CRLF);
    // One trailing break is dropped and no more: "a", break, break gives "a" and an empty line, so
    // a blank last row survives.
    if (l.last().isEmpty())
        l.removeLast();
    return l;
}

// Takes off one line break at the end, the one that closes the last row of a result; further
// breaks belong to empty rows and stay.
QString QuitarCRLF(QString t)
{
    if (t.endsWith(CRLF))
        t.chop(2);
    return t;
}

// The temporary table of the list window: created from a structure text,
// closed and dropped when it goes, whatever happened.
class TablaTemporalLista {
public:
    TablaTemporalLista()
    {
        // The owner's name is set before any creation because the name of the temporary table is
        // derived from the table's owner.
        m_owner.setObjectName(QStringLiteral("fGENEMLIS"));
        tabla = new TQZLTable(&m_owner);
        tabla->setObjectName(QStringLiteral("Temporal"));
        tabla->Mostrar100Percent = true;
    }
    // An exception must not leave a destructor, or the program would end, so errors of closing or
    // dropping are swallowed. That also covers a table whose creation failed and which has nothing
    // to drop. The component itself goes afterwards with m_owner, its parent.
    ~TablaTemporalLista()
    {
        try {
            tabla->Close();
            tabla->DeleteTable();
        } catch (...) {
        }
    }
    // A copy would share the same table and drop it a second time.
    TablaTemporalLista(const TablaTemporalLista&) = delete;
    TablaTemporalLista& operator=(const TablaTemporalLista&) = delete;
    // CreacionTablaOK can return true for a temporary table that could not be opened, so Active()
    // is tested as well.
    bool Crear(const QString& estructura) { return fGENEINIC->CreacionTablaOK(tabla, estructura, -1) && tabla->Active(); }
    // Owned by m_owner; valid for as long as this object lives and not to be deleted by its users.
    TQZLTable* tabla;

private:
    QObject m_owner;
};


// The memo types, whose text may hold line breaks.
bool EsMemoDialogo(const TField* f)
{
    return f->DataType() == ftMemo || f->DataType() == ftFmtMemo || f->DataType() == ftWideMemo;
}

// The values of the current row after the line number, joined by "|".
QString TextoFila(TQZLTable* t)
{
    QStringList valores;
    for (TField* f : t->FieldList())
        if (f->FieldName() != QLatin1String("GENEMLISLinea"))
            valores << f->AsString();
    return valores.join(QLatin1Char('|'));
}

}  // namespace

// ------------------------------------------------------------------ option text

QString ValorOpcionDialogo(const QString& Parametros, const QString& Clave)
{
    // Parametros holds one "Key=Value" per line. The first line with the key wins, whatever its
    // case, and a key that is not there gives an empty text, the same as a key with no value.
    for (const QString& linea : Parametros.split(QLatin1Char('\n'))) {
        QString l = linea;
        // Splitting at the line feed and cutting the carriage return accepts texts with either
        // kind of line break.
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        const int igual = l.indexOf(QLatin1Char('='));
        // The first "=" separates, so the value may contain others, and its spaces are kept. A
        // line that starts with "=" has no key and is passed over.
        if (igual > 0 && l.left(igual).trimmed().compare(Clave, Qt::CaseInsensitive) == 0)
            return l.mid(igual + 1);
    }
    return QString();
}

// "Codigo,ftInteger,0;Nombre,ftString,40" gives two definitions of three parts each. A
// definition's place in the list is also the place of its value in a data row. Blank pieces are
// skipped, so a closing ";" adds no field. Parts are read later with value(), which gives an empty
// text for those left out.
QList<QStringList> DefinicionesCampos(const QString& Parametros)
{
    QList<QStringList> r;
    for (const QString& d : ValorOpcionDialogo(Parametros, QStringLiteral("DefinicionCampos")).split(QLatin1Char(';')))
        if (!d.trimmed().isEmpty())
            r << d.split(QLatin1Char(','));
    return r;
}

// Reads "Left,Top,Width,Height" from scratch: a part that is absent or no number becomes 0.
// "10,20,400;" gives 10, 20, 400 and 0.
TGeometriaDialogo TGeometriaDialogo::Leer(const QString& Formato)
{
    TGeometriaDialogo g;
    QString f = Formato.trimmed();
    if (f.endsWith(QLatin1Char(';')))
        f.chop(1);
    const QStringList i = f.split(QLatin1Char(','));
    int* destino[] = {&g.Left, &g.Top, &g.Width, &g.Height};
    for (int k = 0; k < 4; ++k)
        if (!EsEntero(i.value(k), *destino[k]))
            *destino[k] = 0;
    return g;
}

// Takes over just the numbers that Formato gives and keeps the rest, which is how a dialog's
// geometry lasts from one call to the next. With 5,5,300,200 stored, "10,,400," leaves
// 10,5,400,200.
void TGeometriaDialogo::Actualizar(const QString& Formato)
{
    QString f = Formato.trimmed();
    if (f.endsWith(QLatin1Char(';')))
        f.chop(1);
    const QStringList i = f.split(QLatin1Char(','));
    int* destino[] = {&Left, &Top, &Width, &Height};
    // A separate variable is needed because EsEntero writes 0 on failure and would wipe the stored
    // value.
    int v = 0;
    for (int k = 0; k < 4; ++k)
        if (EsEntero(i.value(k), v))
            *destino[k] = v;
}

// The short form for dialogs with a size but no position: "600,400" is width and height. A part
// that is no number leaves its value as it was.
void TGeometriaDialogo::ActualizarTamano(const QString& Formato)
{
    const QStringList i = Formato.trimmed().split(QLatin1Char(','));
    int v = 0;
    if (EsEntero(i.value(0), v))
        Width = v;
    if (EsEntero(i.value(1), v))
        Height = v;
}

// ------------------------------------------------------------------ list window

namespace {

// A value of a typed row as the list's text answers write it.
QString TextoValorLista(const QVariant& v)
{
    // A null gives the empty text, the same that a missing value has in a text row.
    if (v.isNull())
        return QString();
    // Numbers and dates go through the platform's conversions; QVariant::toString would write a
    // date in Qt's ISO form instead.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return FloatToStr(v.toDouble());
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return DateTimeToStr(VarToDateTime(v));
    return v.toString();
}

// Tells the fields that take their value as text whatever its type was. The cast also accepts
// classes derived from TStringField.
bool EsTextoCampo(const TField* f)
{
    return qobject_cast<const TStringField*>(f) != nullptr || EsMemoDialogo(f);
}

}  // namespace

// List window for rows that come as text, one per line with "|" between values. It supplies the
// loader that fills one row, and MantenimientoListaCargada does the rest.
QString TfGENEINIC::MantenimientoLista(const QString& Parametros, const QString& Datos)
{
    // A list is a question: answered from the answers of the unit of work
    // that runs, or shown when none holds the database.
    const QString parametros = Parametros;
    return ResponderPregunta(QStringLiteral("L"), parametros, Datos, [this, parametros](const QString& datos) {
        // The rows are split from the text handed to the callback. The loader refers to them by
        // reference, which holds because it is called before MantenimientoListaCargada returns.
        const QStringList filas = LineasDatos(datos);
        return MantenimientoListaCargada(parametros, datos, int(filas.size()), [&](int i, const QList<TField*>& campos) {
            const QStringList valores = filas[i].split(QLatin1Char('|'));
            // Values match fields by position. A row that is too short gives empty texts for the
            // rest, and values beyond the last definition are ignored.
            for (int n = 0; n < campos.size(); ++n) {
                TField* f = campos[n];
                if (!f)
                    continue;
                QString v = valores.value(n);
                // A line break ends a row in the text form, so inside a memo value it is written
                // as "·" and turned back here.
                if (EsMemoDialogo(f))
                    v.replace(QStringLiteral("·"), CRLF);
                try {
                    f->SetAsString(v);
                } catch (const std::exception&) {
                    // a value that does not fit its field is left out
                }
            }
        });
    });
}

// List window for rows that come as typed values. The rows go into the table from Filas, not from
// a text, so a "|" or a line break inside a value does no harm; a text form is built beside them
// to be given back as incoming data.
QString TfGENEINIC::MantenimientoLista(const QString& Parametros, const QList<QVariantList>& Filas)
{
    // the rows as the text form would have had them, for the answers that
    // give the incoming data back
    QStringList lineas;
    for (const QVariantList& fila : Filas) {
        QStringList valores;
        for (const QVariant& v : fila)
            valores << TextoValorLista(v);
        lineas << valores.join(QLatin1Char('|'));
    }
    const QString parametros = Parametros;
    // Copied so that the callback owns its rows and does not depend on the caller's list.
    const QList<QVariantList> filas = Filas;
    // Each row ends in a line break, the last one included, while no rows at all give an empty
    // text and not a blank row.
    const QString texto = lineas.isEmpty() ? QString() : lineas.join(CRLF) + CRLF;
    return ResponderPregunta(QStringLiteral("L"), parametros, texto, [this, parametros, filas](const QString& datos) {
        return MantenimientoListaCargada(parametros, datos, int(filas.size()), [&](int i, const QList<TField*>& campos) {
            const QVariantList& valores = filas[i];
            for (int n = 0; n < campos.size(); ++n) {
                TField* f = campos[n];
                // A row shorter than the definitions gives an invalid value here, which counts as
                // null and loads as an empty text.
                const QVariant v = valores.value(n);
                if (!f)
                    continue;
                try {
                    // each value goes in as it is: no separator or line break in it
                    // can move it to another column; no value is the text form's
                    // empty one
                    if (v.isNull() || EsTextoCampo(f) || v.typeId() == QMetaType::QString)
                        f->SetAsString(TextoValorLista(v));
                    else
                        f->SetAsVariant(v);
                } catch (const std::exception&) {
                    // a value that does not fit its field is left out
                }
            }
        });
    });
}

// Common part of both list forms: builds a temporary table from DefinicionCampos, has Cargar fill
// it row by row, shows the window and turns the table back into text. A plain query gives the
// chosen rows or nothing. The other modes give the whole table as the window leaves it, or the
// incoming data when it is cancelled.
QString TfGENEINIC::MantenimientoListaCargada(const QString& Parametros, const QString& Datos, int NumeroFilas,
                                              const std::function<void(int, const QList<TField*>&)>& Cargar)
{
    // Modo is searched for words, so they can be combined: "Consulta Eliminar" is a query whose
    // rows may be deleted and which answers with the rows that are left.
    const QString modo = ValorOpcionDialogo(Parametros, QStringLiteral("Modo"));
    const bool consulta = modo.contains(QLatin1String("Consulta"));
    const bool eliminar = modo.contains(QLatin1String("Eliminar"));
    const bool sinSeleccion = modo.contains(QLatin1String("Sin Seleccion"));
    // The answer for each way out without an accepted window: nothing for a plain query, the
    // incoming data for the rest, so that a failure does not lose the caller's list.
    QString resultado = consulta && !eliminar ? QString() : Datos;
    int numeroCampos = 0;
    // Without a whole number in NumeroCampos no window is shown. The columns themselves come from
    // DefinicionCampos.
    if (!EsEntero(ValorOpcionDialogo(Parametros, QStringLiteral("NumeroCampos")), numeroCampos))
        return resultado;

    TDialogoLista d;
    d.Geometria = TGeometriaDialogo::Leer(ValorOpcionDialogo(Parametros, QStringLiteral("Formato")));
    d.Titulo = ValorOpcionDialogo(Parametros, QStringLiteral("Titulo"));
    if (consulta) {
        d.SoloLectura = !eliminar;
        d.OcultarRestablecer = true;
        d.CaptionAceptar = QStringLiteral("&Conforme");
        if (sinSeleccion) {
            d.HintAceptar = QLatin1String("");
            d.HintCancelar = QStringLiteral("Abandonar");
        } else {
            d.HintAceptar = QStringLiteral("Aceptar los datos seleccionados");
            d.HintCancelar = QStringLiteral("Abandonar sin seleccionar ningún dato");
            d.SeleccionFilas = true;
        }
    } else {
        d.HintCancelar = QStringLiteral("Rechazar los datos y Abandonar");
    }

    const QList<QStringList> definiciones = DefinicionesCampos(Parametros);
    // The heading makes CreacionTablaOK take this text as the definition itself. GENEMLISLinea is
    // column 1 and the key, and numbers the rows, so two rows with equal data can stand side by
    // side.
    QString estructura = QStringLiteral("Tabla Temporal") + CRLF + QStringLiteral("/C/1/GENEMLISLinea/ftInteger/0/*/") + CRLF;
    for (int n = 0; n < definiciones.size(); ++n) {
        const QStringList& def = definiciones[n];
        const QString tipo = def.value(1).trimmed();
        int tamano = 0;
        EsEntero(def.value(2), tamano);
        // A negative width is a sign for the grid, such as -1 for a hidden column, and no use as a
        // field size. Strings and memos get 30 in its place, other types 0.
        if (tamano < 0)
            tamano = tipo == QLatin1String("ftString") || tipo == QLatin1String("ftMemo") ? 30 : 0;
        // Numbering starts at 2, after the line number: a first definition "Nombre,ftString,40"
        // gives "/C/2/Nombre/ftString/40/".
        estructura += QStringLiteral("/C/%1/%2/%3/%4/").arg(n + 2).arg(def.value(0).trimmed(), tipo).arg(tamano) + CRLF;
    }
    estructura += QStringLiteral("/I/1/<Primary>/GENEMLISLinea");

    // Lives until the method returns and then drops the table, so every row of the answer must
    // have been read into resultado by then.
    TablaTemporalLista temporal;
    if (!temporal.Crear(estructura))
        return QuitarCRLF(resultado);
    TQZLTable* t = temporal.tabla;
    {
        // The block ends the wait cursor before the window opens.
        CursorEspera espera;
        MensajeProgreso(QStringLiteral("ON"), QStringLiteral("Carga de datos"), QStringLiteral("Cargando..."));
        // The fields are looked up once for all rows. One that is not found stays in the list as
        // null, so the fields after it keep their positions.
        QList<TField*> campos;
        for (const QStringList& def : definiciones)
            campos << t->FindField(def.value(0).trimmed());
        for (int i = 0; i < NumeroFilas; ++i) {
            MensajeProgreso(QString(), QString(), QStringLiteral("Cargando...%1/%2").arg(i + 1).arg(NumeroFilas));
            t->Append();
            // The key is written here and the row is posted here; Cargar just fills in the defined
            // fields of the row being appended.
            t->FieldByName(QStringLiteral("GENEMLISLinea"))->SetAsInteger(i + 1);
            Cargar(i, campos);
            t->Post();
        }
        MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    }

    // Runs after the load on purpose: with a field already read-only, the loader could not have
    // written its values.
    for (const QStringList& def : definiciones) {
        const QString nombre = def.value(0).trimmed();
        if (def.value(3).contains(QLatin1String("ReadOnly")))
            if (TField* f = t->FindField(nombre))
                f->SetReadOnly(true);
        // Part 4 of a definition is a calculation rule, passed on as "field:rule"; part 6 is a
        // table connection, passed on as "connection>field".
        if (!def.value(4).trimmed().isEmpty())
            d.ListaReglasCalculo << nombre + QLatin1Char(':') + def.value(4).trimmed();
        if (!def.value(6).trimmed().isEmpty())
            d.ListaTablasConexion << def.value(6).trimmed() + QLatin1Char('>') + nombre;
        int ancho = 0;
        // Width -1 hides the column, 0 or no number leaves the width open, and any other number is
        // set as the column's width.
        if (EsEntero(def.value(2), ancho)) {
            if (ancho == -1)
                d.ColumnasOcultas << nombre;
            else if (ancho != 0)
                d.AnchosColumna[nombre] = ancho;
        }
    }
    // Internal columns, hidden whatever the definitions say.
    d.ColumnasOcultas << QStringLiteral("EstiloLinea") << QStringLiteral("GENEMLISLinea");
    // Opciones is searched for words like Modo. Insertion is the one that is on unless a word
    // forbids it.
    const QString opciones = ValorOpcionDialogo(Parametros, QStringLiteral("Opciones"));
    d.CamposTotalizadores = ValorOpcionDialogo(Parametros, QStringLiteral("CamposTotalizadores"));
    d.OpcionNoRedimensionarDBGrid = opciones.contains(QLatin1String("NoRedimensionarGrid"));
    d.MultiSeleccion = opciones.contains(QLatin1String("Multiseleccion"));
    d.ActivarKeyPad = opciones.contains(QLatin1String("ActivarKeyPadEnPantalla"));
    d.PermitirInsercion = !opciones.contains(QLatin1String("NoPermitirInsercion"));
    d.Temporal = t;
    t->First();

    // The window works on the temporary table itself, so its changes are read from there. The rows
    // marked by the user come back in d.
    const int r = Seam<VentanasDialogos>::get().MantenimientoLista(d);
    if (r == mrOkDialogo) {
        resultado.clear();
        if (consulta && !eliminar) {
            // With several rows marked, each is visited through its bookmark and gives one line.
            // With none marked, or without multiple selection, the answer is the row the cursor
            // was left on; an empty table gives nothing.
            if (d.MultiSeleccion && !d.FilasElegidas.isEmpty()) {
                for (const TBookmark& b : d.FilasElegidas) {
                    t->GotoBookmark(b);
                    resultado += TextoFila(t) + CRLF;
                }
            } else if (!t->IsEmpty()) {
                resultado = TextoFila(t) + CRLF;
            }
        } else {
            // After editing or deleting, the table as it stands is the answer, so all its rows are
            // written again.
            for (t->First(); !t->Eof(); t->Next())
                resultado += TextoFila(t) + CRLF;
        }
    } else if (!consulta) {
        QString respuesta;
        // Cancelling an edit has two outcomes: "SI" empties the list, anything else keeps the
        // incoming data. The answer proposed is "NO". A cancelled query, with or without deletion,
        // does not ask.
        MensajeConfirmacion(QStringLiteral("¿Desea dejar en blanco la lista de datos?"), QStringLiteral("NO"), respuesta);
        if (respuesta == QLatin1String("SI"))
            resultado.clear();
    }
    return QuitarCRLF(resultado);
}

// Asks for a range per defined field in the same list window, one row per field. The answer has a
// line "from|to|limit|limit" for each row, in the order of the definitions. Cancelling gives
// "Cancelar" on a line of its own, followed by the incoming data.
QString TfGENEINIC::SeleccionDesdeHasta(const QString& Parametros, const QString& Datos)
{
    const QList<QStringList> definiciones = DefinicionesCampos(Parametros);
    const QStringList datos = LineasDatos(Datos);
    TDialogoLista d;
    d.TipoInterfaz = QStringLiteral("SeleccionDesdeHasta");
    d.Geometria = TGeometriaDialogo::Leer(ValorOpcionDialogo(Parametros, QStringLiteral("Formato")));
    d.Titulo = ValorOpcionDialogo(Parametros, QStringLiteral("Titulo"));
    // No rows may be added, because the limits are matched to the rows by position when the answer
    // is put together.
    d.PermitirInsercion = false;
    d.ColumnasOcultas << QStringLiteral("GENEMLISLinea");

    TablaTemporalLista temporal;
    const QString estructura = QStringLiteral(
        "Tabla Temporal\r\n/C/1/GENEMLISLinea/ftInteger/0/*/\r\n/C/2/Campo/ftString/100/\r\n"
        "/C/3/ValorDesde/ftString/100/\r\n/C/4/ValorHasta/ftString/100/\r\n/I/1/<Primary>/GENEMLISLinea");
    // The first line lets the caller tell a cancelled window from an accepted one; the data after
    // it is unchanged. The same text answers when the table cannot be created.
    const QString cancelado = QStringLiteral("Cancelar") + CRLF + Datos;
    if (!temporal.Crear(estructura))
        return cancelado;
    TQZLTable* t = temporal.tabla;
    for (int i = 0; i < definiciones.size(); ++i) {
        const QStringList& def = definiciones[i];
        // Line i of the data belongs to definition i. Where the data has fewer lines, the range
        // starts out empty.
        const QStringList valores = datos.value(i).split(QLatin1Char('|'));
        t->Append();
        t->FieldByName(QStringLiteral("GENEMLISLinea"))->SetAsInteger(i + 1);
        t->FieldByName(QStringLiteral("Campo"))->SetAsString(AbreviarTexto(def.value(0).trimmed(), 1));
        t->FieldByName(QStringLiteral("ValorDesde"))->SetAsString(valores.value(0));
        t->FieldByName(QStringLiteral("ValorHasta"))->SetAsString(valores.value(1));
        t->Post();
        d.ListaCampos << def.join(QLatin1Char(','));
        // The limits are not columns of the table and travel in a list beside it: "10|20|0|99"
        // puts 10 and 20 in the row and "0|99" here.
        d.ListaValoresLimite << valores.value(2) + QLatin1Char('|') + valores.value(3);
        // A search that already names its target with ">" is used as it is; otherwise ">" and the
        // field's name are added to it.
        const QString busqueda = def.value(4).trimmed();
        if (!busqueda.isEmpty())
            d.ListaTablasConexion << (busqueda.contains(QLatin1Char('>')) ? busqueda
                                                                          : busqueda + QLatin1Char('>') + def.value(0).trimmed());
    }
    // The name column is locked once the rows are filled, leaving the two values to be edited.
    t->FieldByName(QStringLiteral("Campo"))->SetReadOnly(true);
    d.Temporal = t;
    t->First();
    if (Seam<VentanasDialogos>::get().MantenimientoLista(d) != mrOkDialogo)
        return cancelado;
    QStringList lineas;
    int i = 0;
    for (t->First(); !t->Eof(); t->Next(), ++i) {
        // Takes the limits of the same row from the list, so that each line goes back with the
        // four parts it came with.
        const QStringList limites = d.ListaValoresLimite.value(i).split(QLatin1Char('|'));
        lineas << t->FieldByName(QStringLiteral("ValorDesde"))->AsString() + QLatin1Char('|') +
                      t->FieldByName(QStringLiteral("ValorHasta"))->AsString() + QLatin1Char('|') + limites.value(0) +
                      QLatin1Char('|') + limites.value(1);
    }
    return lineas.join(CRLF);
}

// ------------------------------------------------------------------ small dialogs

QString TfGENEINIC::SeleccionOpciones(const QString& Parametros, const QString& Datos)
{
    TDialogoOpciones d;
    // The stored geometry is changed by the parts Formato gives and then lent to the dialog, so a
    // call without Formato opens where the last one was left.
    g_geometriaOpciones.Actualizar(ValorOpcionDialogo(Parametros, QStringLiteral("Formato")));
    d.Geometria = g_geometriaOpciones;
    d.Titulo = ValorOpcionDialogo(Parametros, QStringLiteral("Titulo"));
    d.Descripcion = ValorOpcionDialogo(Parametros, QStringLiteral("Descripcion"));
    d.Multiple = ValorOpcionDialogo(Parametros, QStringLiteral("Modo")).contains(QLatin1String("Multiple"));
    const QString opciones = ValorOpcionDialogo(Parametros, QStringLiteral("Opciones"));
    d.SinMenu = opciones.contains(QLatin1String("MenuOFF"));
    d.FuenteNormal = ValorOpcionDialogo(Parametros, QStringLiteral("Font")).contains(QLatin1String("Normal"));
    // Sorting comes before the loop because Seleccionadas holds positions, which must refer to the
    // order shown.
    const QString datos = opciones.contains(QLatin1String("Ordenada")) ? OrdenarLineas(Datos) : Datos;
    for (QString linea : LineasDatos(datos)) {
        // The first "*" of a line marks it as chosen and is not shown. "A", "*B", "C" give the
        // options A, B, C and the selection 1, the size of the list before B is added.
        const int asterisco = linea.indexOf(QLatin1Char('*'));
        if (asterisco >= 0) {
            linea.remove(asterisco, 1);
            d.Seleccionadas << d.Opciones.size();
        }
        d.Opciones << linea;
    }
    const int r = Seam<VentanasDialogos>::get().SeleccionOpciones(d);
    // Taken back before the result is looked at, so a position changed in a cancelled dialog is
    // kept too.
    g_geometriaOpciones = d.Geometria;
    // Cancelling normally gives an empty text, the same as accepting with nothing chosen. A caller
    // that must tell them apart sets AccionCancelarON and gets "Cancelar".
    if (r != mrOkDialogo)
        return opciones.contains(QLatin1String("AccionCancelarON")) ? QStringLiteral("Cancelar") : QString();
    QList<int> elegidas = d.Seleccionadas;
    // Sorted so that the answer follows the order of the list and not the order in which the
    // options were picked.
    std::sort(elegidas.begin(), elegidas.end());
    QStringList r2;
    for (int i : elegidas)
        r2 << d.Opciones.value(i);
    return r2.join(CRLF);
}

// Gives back the edited text if the user accepts and the original otherwise, so a caller cannot
// tell a cancelled edit from one without changes.
QString TfGENEINIC::EditarTexto(const QString& Parametros, const QString& Texto)
{
    TDialogoTexto d;
    g_geometriaTexto.Actualizar(ValorOpcionDialogo(Parametros, QStringLiteral("Formato")));
    d.Geometria = g_geometriaTexto;
    d.Titulo = ValorOpcionDialogo(Parametros, QStringLiteral("Titulo"));
    d.Texto = Texto;
    return Seam<VentanasDialogos>::get().EditarTexto(d) == mrOkDialogo ? d.Texto : Texto;
}

// The answer comes back through ListaA and ListaB, which change only when the user accepts; the
// returned text is empty in every case. The lists are rewritten without a line break after the
// last line.
QString TfGENEINIC::IntercambiarListas(const QString& Parametros, QString& ListaA, QString& ListaB)
{
    g_tamanoListas.ActualizarTamano(ValorOpcionDialogo(Parametros, QStringLiteral("Formato")));
    TDialogoListas d;
    d.Width = g_tamanoListas.Width;
    d.Height = g_tamanoListas.Height;
    d.Titulo = ValorOpcionDialogo(Parametros, QStringLiteral("Titulo"));
    d.TituloListaA = ValorOpcionDialogo(Parametros, QStringLiteral("TituloListaA"));
    d.TituloListaB = ValorOpcionDialogo(Parametros, QStringLiteral("TituloListaB"));
    d.ListaA = LineasDatos(ListaA);
    d.ListaB = LineasDatos(ListaB);
    if (Seam<VentanasDialogos>::get().IntercambiarListas(d) == mrOkDialogo) {
        ListaA = d.ListaA.join(CRLF);
        ListaB = d.ListaB.join(CRLF);
    }
    return QString();
}

// Gives the option found, or an empty text when the user cancels. The size is kept between calls
// in g_tamanoBusqueda, as Formato gives it.
QString TfGENEINIC::BuscarYSeleccionarOpcion(const QString& Parametros, const QString& Lista)
{
    g_tamanoBusqueda.ActualizarTamano(ValorOpcionDialogo(Parametros, QStringLiteral("Formato")));
    TDialogoBusqueda d;
    d.Width = g_tamanoBusqueda.Width;
    d.Height = g_tamanoBusqueda.Height;
    d.Titulo = ValorOpcionDialogo(Parametros, QStringLiteral("Titulo"));
    d.Lista = LineasDatos(Lista);
    return Seam<VentanasDialogos>::get().BuscarYSeleccionarOpcion(d) == mrOkDialogo ? d.Resultado : QString();
}

double TfGENEINIC::Calculadora(double ValorPorDefecto) { return Seam<VentanasDialogos>::get().Calculadora(ValorPorDefecto); }

// ------------------------------------------------------------------ filter by value

bool TfGENEINIC::FiltrarRegistrosporValorClick(QObject* Sender, TDBGrid* DBGrid, const QString& Opciones)
{
    // The name of the menu item that was clicked chooses the comparison. Any other sender, or
    // none, means "up to this value".
    const QString item = Sender ? Sender->objectName() : QString();
    QString operador = QStringLiteral("<=");
    if (item == QLatin1String("FiltrarRegistrosporValorIgualA"))
        operador = QStringLiteral("=");
    else if (item == QLatin1String("FiltrarRegistrosporContieneA"))
        operador = QStringLiteral("LIKE");
    else if (item == QLatin1String("FiltrarRegistrosporValorDesde"))
        operador = QStringLiteral(">=");
    // While the dataset is being edited or is setting a search key, filtering could disturb the
    // pending row, so the call is refused.
    TDataSet* ds = DBGrid ? DBGrid->DataSet() : nullptr;
    if (!ds || ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey)
        return false;
    // A calculated field is no column of the table, so no condition can be put on it.
    if (const TField* seleccionado = DBGrid->SelectedField(); seleccionado && seleccionado->Calculated())
        return false;

    // The field comes from "Campo=" in Opciones if given, up to the next comma: "Campo=Nombre,X"
    // gives Nombre. Next, a grid that selects whole rows has the user pick one of its columns, and
    // otherwise the selected cell decides.
    TField* campo = nullptr;
    const int p = Opciones.indexOf(QLatin1String("Campo="));
    if (p >= 0 && !Opciones.mid(p + 6).section(QLatin1Char(','), 0, 0).isEmpty()) {
        campo = ds->FindField(Opciones.mid(p + 6).section(QLatin1Char(','), 0, 0).trimmed());
    } else if (DBGrid->Options() & dgRowSelect) {
        QStringList campos;
        // Columns without a field are left out, and so is the internal line number.
        for (int i = 0; i < DBGrid->Columns().Count(); ++i)
            if (TField* f = DBGrid->Columns().Items(i)->Field(); f && f->FieldName() != QLatin1String("GENEMLISLinea"))
                campos << f->FieldName();
        const QString elegido = SeleccionOpciones(
            QStringLiteral("Titulo=Seleccione el campo\r\nFormato=0,0,400,0"), campos.join(CRLF));
        if (elegido.isEmpty())
            return false;
        campo = ds->FindField(elegido);
    } else {
        campo = DBGrid->SelectedField();
    }
    if (!campo)
        return false;
    const bool texto = campo->DataType() == ftString || campo->DataType() == ftWideString ||
                       campo->DataType() == ftFixedChar || EsMemoDialogo(campo);
    // LIKE compares texts, so other field types are refused before the user is asked for a value.
    if (operador == QLatin1String("LIKE") && !texto)
        return false;

    QString pregunta = QStringLiteral("Introduzca el valor Hasta ");
    if (operador == QLatin1String("="))
        pregunta = QStringLiteral("Introduzca el valor del campo ");
    else if (operador == QLatin1String("LIKE"))
        pregunta = QStringLiteral("Introduzca un valor contenido en el campo ");
    else if (operador == QLatin1String(">="))
        pregunta = QStringLiteral("Introduzca el valor Desde ");
    // The value of the current row is offered as the answer. An empty answer ends the call without
    // touching the filter.
    QString valor = campo->AsString();
    MensajePregunta(pregunta + AbreviarTexto(campo->FieldName(), 1), valor);
    if (valor.isEmpty())
        return false;

    // A date or a time is read as its box reads it: one that does not exist
    // (31/02/2026) is refused as the box refuses it, never sent to the
    // server as a text no row can match. A keyed table's filter goes to the
    // server, which reads a date in the SQL date format, not as typed.
    const bool esFecha = campo->DataType() == ftDate || campo->DataType() == ftTime || campo->DataType() == ftDateTime;
    QString fechaSQL;
    if (esFecha) {
        TDateTime fecha;
        const QString v = valor.trimmed();
        const bool valida = campo->DataType() == ftDate   ? TryStrToDate(v, fecha)
                            : campo->DataType() == ftTime ? TryStrToTime(v, fecha)
                                                          : TryStrToDateTime(v, fecha);
        // Filled for server tables alone. Other datasets keep it empty, and their valid date goes
        // on to the quoted text form further down, as typed.
        if (valida && qobject_cast<TQZLTable*>(ds))
            fechaSQL = ValorASQL(VarFromDateTime(fecha));
        if (!valida) {
            MensajeAdvertencia(campo->DataType() == ftTime
                                   ? QStringLiteral("¡La hora introducida no es válida! Repita por favor.")
                                   : QStringLiteral("¡La fecha (u hora) introducida no es válida! Repita por favor."));
            return false;
        }
    }

    // A number is read as its box reads it, and one that is none is refused
    // as the box refuses it: compared as a text it would match no row, or
    // the wrong ones. A decimal column keeps the reading of its bounds: a
    // value with both "." and "," loses its "."; the decimal comma, else a
    // decimal point.
    const TFieldType tipo = campo->DataType();
    const bool esReal = tipo == ftFloat || tipo == ftBCD || tipo == ftCurrency;
    const bool esEnteroCampo =
        tipo == ftSmallint || tipo == ftInteger || tipo == ftWord || tipo == ftAutoInc || tipo == ftLargeint;
    double numero = 0;
    qint64 entero = 0;
    bool esNumero = true;
    if (esReal) {
        // "1.234,5" is read as "1234,5". The program's own decimal separator is tried first and
        // then the point, so "12.5" works under both settings. Infinite and undefined values are
        // refused, as they could not be written as a bound.
        QString v = valor.trimmed();
        if (v.contains(QLatin1Char('.')) && v.contains(QLatin1Char(',')))
            v.remove(QLatin1Char('.'));
        TFormatSettings punto = FormatSettings();
        punto.DecimalSeparator = QLatin1Char('.');
        esNumero = (TryStrToFloat(v, numero) || TryStrToFloat(v, numero, punto)) && std::isfinite(numero);
    } else if (esEnteroCampo) {
        // The field type's own reader decides what a valid whole number is.
        esNumero = TIntegerField::ReadText(valor, entero);
    }
    if (!esNumero) {
        MensajeAdvertencia(QStringLiteral("¡El dato introducido no es válido! Repita por favor."));
        return false;
    }

    const QString nombre = campo->FieldName();
    QString condicion;
    if (esReal) {
        // A decimal column is compared with a margin of 0.1, since stored and typed values need
        // not be exactly equal: 12.5 with "=" gives ">= (12.4) AND <= (12.6)", with ">=" the lower
        // bound alone, and with "<=" the upper one.
        QString bajo = ValorASQL(numero - 0.1), alto = ValorASQL(numero + 0.1);
        // The filter of a client dataset is given its bounds with a decimal comma, 12.4 as 12,4,
        // while the server gets the point.
        if (qobject_cast<TClientDataSet*>(ds)) {
            bajo.replace(bajo.indexOf(QLatin1Char('.')), 1, QLatin1Char(','));
            alto.replace(alto.indexOf(QLatin1Char('.')), 1, QLatin1Char(','));
        }
        const QString desde = nombre + QStringLiteral(" >= (") + bajo + QLatin1Char(')');
        const QString hasta = nombre + QStringLiteral(" <= (") + alto + QLatin1Char(')');
        condicion = operador == QLatin1String("=") ? desde + QStringLiteral(" AND ") + hasta
                    : operador == QLatin1String(">=") ? desde
                                                      : hasta;
    } else if (esEnteroCampo) {
        // A whole-number column compares with an SQL number, on the server
        // and in the dataset's own filter alike.
        condicion = QLatin1Char('(') + nombre + QLatin1Char(' ') + operador + QLatin1Char(' ') + QString::number(entero) +
                    QLatin1Char(')');
    } else if (!fechaSQL.isEmpty()) {
        condicion = QLatin1Char('(') + nombre + QLatin1Char(' ') + operador + QLatin1Char(' ') + fechaSQL + QLatin1Char(')');
    } else {
        // LIKE looks for the value anywhere in the field: abc gives (Nombre LIKE '%abc%').
        // QuotedStr doubles any quote inside the value, so it cannot end the text early.
        const QString v = operador == QLatin1String("LIKE") ? QLatin1Char('%') + valor + QLatin1Char('%') : valor;
        condicion = QLatin1Char('(') + nombre + QLatin1Char(' ') + operador + QLatin1Char(' ') + QuotedStr(v) +
                    QLatin1Char(')');
    }
    try {
        // A server table keeps the user's conditions in FiltroUsuario, other datasets in Filter.
        // Either way a new condition is joined with AND to what is there, so filtering again
        // narrows the rows already shown.
        if (auto* t = qobject_cast<TQZLTable*>(ds)) {
            const QString actual = t->FiltroUsuario();
            t->SetFiltroUsuario(actual.isEmpty() ? condicion : actual + QStringLiteral(" AND ") + condicion);
            t->SetFiltered(true);
        } else {
            const QString actual = ds->Filter();
            ds->SetFilter(actual.isEmpty() ? condicion : actual + QStringLiteral(" AND ") + condicion);
            ds->SetFiltered(true);
        }
    } catch (const std::exception& e) {
        // A condition that is rejected when the filter is applied is reported here, and the caller
        // gets false.
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible filtrar registros! Motivo: ") + ExceptionMessage(e));
        return false;
    }
    return true;
}
