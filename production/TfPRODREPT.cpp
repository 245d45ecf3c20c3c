/*
 * Splits typed working times over a grid of operators (columns) and operations (rows) and turns
 * them into posted work parts. Entering the grid builds it from two comma-ended lists; saving
 * copies the cells back into the split object, which recovers the operator and operation keys from
 * the heading texts. The parts are worked out and prepared first, then inserted and posted in one
 * transaction. The two list edits stay disabled while a built grid is shown, so lists and headings
 * cannot drift apart.
 */
#include "production/TfPRODREPT.h"

#include "components/Respuestas.h"
#include "components/Transaccion.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/db/DbError.h"
#include "production/ActualizacionPartes.h"
#include "production/ProduccionSQL.h"
#include "production/TMDProduccion.h"

#include <QCheckBox>
#include <QDate>
#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTime>

using namespace produccion;

// Asks for one item after another and stops at an empty answer, so the comma that closes "3,7,"
// does not add a third item.
QStringList TRepartoTiempos::Items(const QString& Lista)
{
    QStringList out;
    for (int k = 0;; ++k) {
        const QString item = ExtraerToken(k, Lista, QStringLiteral(","));
        if (item.isEmpty())
            return out;
        out << item;
    }
}

// Resizes in place: cells inside both the old and the new size keep their text, added ones are
// empty and cut ones are lost. Rows are padded one by one because growing the outer vector yields
// rows with no cells at all, while Celda and SetCelda index on the promise that each row holds
// m_columnas cells.
void TRepartoTiempos::Dimensionar(int Columnas, int Filas)
{
    m_columnas = Columnas;
    m_filas = Filas;
    m_celdas.resize(Filas);
    for (QStringList& f : m_celdas) {
        while (f.size() < Columnas)
            f << QString();
        while (f.size() > Columnas)
            f.removeLast();
    }
}

// A position outside the grid reads as empty text, the same as a blank cell.
QString TRepartoTiempos::Celda(int Columna, int Fila) const
{
    if (Fila < 0 || Fila >= m_filas || Columna < 0 || Columna >= m_columnas)
        return QString();
    return m_celdas[Fila][Columna];
}

// A position outside the grid is ignored; the grid does not grow to take the text.
void TRepartoTiempos::SetCelda(int Columna, int Fila, const QString& Texto)
{
    if (Fila >= 0 && Fila < m_filas && Columna >= 0 && Columna < m_columnas)
        m_celdas[Fila][Columna] = Texto;
}

void TRepartoTiempos::NuevoReparto()
{
    // Dimensionar keeps the texts that still fit, so without this clear the cells of the last
    // split would reappear in the new one.
    m_celdas.clear();
    Dimensionar(5, 5);
}

// Fills only the headings; the time cells stay empty for the user. An unknown code is warned about
// but keeps its row or column, and it is Grabar that later refuses it.
void TRepartoTiempos::ConstruirRejilla(const QString& Operarios, const QString& Operaciones)
{
    m_celdas.clear();
    Dimensionar(2, 2);
    SetCelda(1, 0, QStringLiteral("TM"));
    const QStringList operarios = Items(Operarios);
    const QStringList operaciones = Items(Operaciones);
    // Column 0 holds the operations, column 1 the "TM" times and the operators start at column 2:
    // the lists "3,7," and "100/10," give 4 columns by 2 rows. With no operations the maximum
    // still leaves one blank row under the headings.
    Dimensionar(operarios.size() + 2, std::max(2, int(operaciones.size()) + 1));
    for (int k = 0; k < operarios.size(); ++k) {
        const QString& codigo = operarios[k];
        bool numero = false;
        const int c = codigo.toInt(&numero);
        // A code that is not a whole number is not sent to the database; the empty result takes
        // the same path as an operator that is not found.
        const db::Result r = numero ? Ejecutar(QStringLiteral("SELECT Nombre FROM OPERARIO WHERE Codigo = ") + Entero(c))
                                    : db::Result();
        if (!r.rows.isEmpty()) {
            // The code must stay in front of the first dash, because Grabar cuts the heading there
            // to get it back.
            SetCelda(k + 2, 0, codigo + QStringLiteral("-") + r.rows[0][0].toString());
        } else {
            MensajeAdvertencia(QStringLiteral("¡No existe el operario ") + codigo + QStringLiteral("!"));
            SetCelda(k + 2, 0, codigo + QStringLiteral("-Indefinido"));
        }
    }
    for (int k = 0; k < operaciones.size(); ++k) {
        const QString& item = operaciones[k];
        bool okO = false, okS = false;
        // An item is order and sequence with a slash between them: "100/10" gives order 100 and
        // sequence 10. If either half is not a number, the lookup is skipped and the item counts
        // as unknown.
        const int orden = item.section(QLatin1Char('/'), 0, 0).toInt(&okO);
        const int secuencia = item.section(QLatin1Char('/'), 1).toInt(&okS);
        const db::Result r = okO && okS ? Ejecutar(QStringLiteral("SELECT Descripcion FROM OORDEN WHERE NumeroOrden = ") +
                                                   Entero(orden) + QStringLiteral(" AND NumeroSecuencia = ") +
                                                   Entero(secuencia))
                                        : db::Result();
        if (!r.rows.isEmpty()) {
            // Grabar reads this heading back by its separators: in "100/10-Cut" the text before
            // the slash is the order and the text from there to the dash is the sequence.
            SetCelda(0, k + 1, item + QStringLiteral("-") + r.rows[0][0].toString());
        } else {
            MensajeAdvertencia(QStringLiteral("¡No existe la operación ") + item + QStringLiteral("!"));
            SetCelda(0, k + 1, item + QStringLiteral("-Indefinida"));
        }
    }
}

bool TRepartoTiempos::ValidacionDatosOK(const QString& Fecha, const QString& Hora, const QString& Cantidad)
{
    return ValidarFecha(Fecha, QStringLiteral("Fecha")) && ValidarHora(Hora, QStringLiteral("Hora")) &&
           ValidarEntero(Cantidad, QStringLiteral("Cantidad"));
}

namespace {
// A blank or unreadable time counts as 0, so an operator column left empty still produces a part,
// with no time in it.
double Numero(const QString& t)
{
    double d = 0;
    return TryStrToFloat(t.trimmed(), d) ? d : 0.0;
}
}  // namespace

// Once the typed date, time and quantity are accepted, every failure is thrown and ends in the
// single warning at the bottom. The grid is emptied after success and after such a failure alike;
// a refused date, time or quantity returns before that and leaves the grid as it was.
bool TRepartoTiempos::Grabar(const QString& FechaTexto, const QString& HoraTexto, const QString& CantidadTexto,
                             bool OperacionesTerminadas)
{
    if (!ValidacionDatosOK(FechaTexto, HoraTexto, CantidadTexto))
        return false;
    QString motivo;
    try {
        // The parts are worked out first, reading only; their postings'
        // questions are asked before the unit that writes them opens.
        struct ParteReparto {
            int Operario = 0, Orden = 0, Secuencia = 0;
            QString CodigoOperario, CodigoProceso, CodigoComponente;
            int NumeroOperacion = 0;
            double Tarifa = 0, Cantidad = 0, Ejecucion = 0, TiempoOperario = 0, TarifaOperario = 0;
        };
        QList<ParteReparto> partes;
        const int N = m_filas - 1;
        bool ok = false;
        const int Q = CantidadTexto.trimmed().toInt(&ok);
        // The start is held in whole seconds so that a clash can be stepped over by adding one,
        // with the date carried along if the step crosses midnight.
        const qint64 inicio = Segundos(DiaDe(StrToDate(FechaTexto))) + Segundos(HoraDe(StrToTime(HoraTexto)));
        for (int i = 1; i <= N; ++i) {
            const QString cab = Celda(0, i);
            const QString orden = cab.section(QLatin1Char('/'), 0, 0);
            const QString secuencia = cab.section(QLatin1Char('/'), 1).section(QLatin1Char('-'), 0, 0);
            // Rows without a heading, such as the blank ones of a new 5 by 5 grid, stand for no
            // operation and give no part.
            if (orden.isEmpty() && secuencia.isEmpty())
                continue;
            const int o = orden.toInt(), s = secuencia.toInt();
            const db::Result op = Ejecutar(
                QStringLiteral("SELECT CodigoProceso, Tarifa, CodigoComponente, NumeroOperacion FROM OORDEN WHERE "
                               "NumeroOrden = ") +
                Entero(o) + QStringLiteral(" AND NumeroSecuencia = ") + Entero(s));
            if (op.rows.isEmpty() || orden.toInt(&ok) != o || !ok)
                throw EAbort(QStringLiteral("No existe la OF/Secuencia ") + orden + QStringLiteral("/") + secuencia);
            for (int j = 2; j < m_columnas; ++j) {
                const QString codigo = Celda(j, 0).section(QLatin1Char('-'), 0, 0);
                if (codigo.isEmpty())
                    continue;
                bool esNumero = false;
                const int operario = codigo.toInt(&esNumero);
                const db::Result opr =
                    esNumero ? Ejecutar(QStringLiteral("SELECT TarifaHoraria FROM OPERARIO WHERE Codigo = ") +
                                        Entero(operario))
                             : db::Result();
                // The operator is looked up again because the grid keeps unknown codes, marked
                // "-Indefinido"; one of them stops the whole save before anything is written.
                if (opr.rows.isEmpty())
                    throw EAbort(QStringLiteral("No existe la Operario ") + codigo);
                ParteReparto p;
                p.Operario = operario;
                p.CodigoOperario = codigo;
                p.Orden = o;
                p.Secuencia = s;
                p.CodigoProceso = op.rows[0][0].toString();
                p.Tarifa = LeerNumero(op.rows[0][1]);
                p.CodigoComponente = op.rows[0][2].toString();
                p.NumeroOperacion = LeerEntero(op.rows[0][3]);
                // The quantity and the time of column 1 go to the operation's first operator
                // alone, so they are not counted once per operator; the other parts carry 0 for
                // both. The last row takes what the whole division leaves over: 10 pieces over 3
                // rows give 3, 3 and 4.
                if (j == 2) {
                    p.Cantidad = i < N ? Q / N : Q / N + Q % N;
                    p.Ejecucion = Numero(Celda(1, i));
                }
                p.TiempoOperario = Numero(Celda(j, i));
                p.TarifaOperario = LeerNumero(opr.rows[0][0]);
                partes << p;
            }
        }
        // Checked before the first insert, since both the preparation and the posting go through
        // MDProduccion. With no parts to write the module is not needed.
        if (!MDProduccion && !partes.isEmpty())
            throw EAbort(QStringLiteral("No ha sido posible actualizar el parte de trabajo"));
        // The grade is one value for the whole split: 3 when the operations are ticked as
        // finished, 2 otherwise.
        const QString grado = OperacionesTerminadas ? QStringLiteral("3") : QStringLiteral("2");
        TRespuestas respuestas;
        for (const ParteReparto& p : std::as_const(partes)) {
            TDatosParteProduccion parte;
            parte.CodigoOperario = p.Operario;
            parte.Fecha = DiaDe(DeSegundos(inicio));
            parte.Hora = HoraDe(DeSegundos(inicio));
            parte.NumeroOrden = p.Orden;
            parte.NumeroSecuencia = p.Secuencia;
            parte.CodigoProceso = p.CodigoProceso;
            parte.CantidadTerminada = p.Cantidad;
            parte.TiempoEjecucion = p.Ejecucion;
            parte.PiezasContables = QStringLiteral("SI");
            parte.GradoAvance = grado;
            MDProduccion->PrepararParte(parte);
        }
        const bool guardado = EnTransaccion(Conexion(), [&] {
            for (const ParteReparto& p : std::as_const(partes)) {
                qint64 t = inicio;
                // An operator on two operations would get two parts at the same instant, which the
                // table refuses. Each clash moves this part one second on from the common start:
                // 08:00:00 is taken, so 08:00:01 is tried. The hundredth clash, 99 seconds after
                // the start, throws, and that undoes the parts already inserted.
                for (int intento = 1;; ++intento, ++t) {
                    try {
                        Ejecutar(QStringLiteral("INSERT INTO PARTE (CodigoOperario, Fecha, Hora, NumeroOrden, "
                                                "NumeroSecuencia, CodigoProceso, CodigoComponente, NumeroOperacion, "
                                                "Tarifa, CantidadTerminada, TiempoEjecucion, TiempoOperario, "
                                                "PiezasContables, TarifaOperario, GradoAvance) VALUES (") +
                                 Entero(p.Operario) + QStringLiteral(", ") + Fecha(DiaDe(DeSegundos(t))) +
                                 QStringLiteral(", ") + Fecha(HoraDe(DeSegundos(t))) + QStringLiteral(", ") +
                                 Entero(p.Orden) + QStringLiteral(", ") + Entero(p.Secuencia) + QStringLiteral(", ") +
                                 ValorASQL(p.CodigoProceso) + QStringLiteral(", ") + ValorASQL(p.CodigoComponente) +
                                 QStringLiteral(", ") + Entero(p.NumeroOperacion) + QStringLiteral(", ") +
                                 Decimal(p.Tarifa) + QStringLiteral(", ") + Decimal(p.Cantidad) + QStringLiteral(", ") +
                                 Decimal(p.Ejecucion) + QStringLiteral(", ") + Decimal(p.TiempoOperario) +
                                 QStringLiteral(", 'SI', ") + Decimal(p.TarifaOperario) + QStringLiteral(", ") +
                                 ValorASQL(grado) + QStringLiteral(")"));
                        break;
                    } catch (const db::DbError& e) {
                        // Only a duplicate key is worth another second; any other database error
                        // would come back at every instant, so it leaves the loop and undoes the
                        // transaction.
                        if (e.kind() != db::DbError::DuplicateKey)
                            throw;
                        if (intento >= kIntentosSegundo)
                            throw EAbort(QStringLiteral("El operario ") + p.CodigoOperario +
                                         QStringLiteral(" tiene partes en todos los segundos siguientes al inicio"));
                    }
                }
                // Posts under t and not under the common start, because the insert may have moved
                // the part; with the start it would look for another part of the same operator.
                if (!MDProduccion->ActualizarParte(p.Operario, DiaDe(DeSegundos(t)), HoraDe(DeSegundos(t)), 0))
                    throw EAbort(QStringLiteral("No ha sido posible actualizar el parte de trabajo"));
            }
        });
        if (!guardado)
            throw EAbort(QStringLiteral("No ha sido posible confirmar la transacción"));
        NuevoReparto();
        return true;
    } catch (const Exception& e) {
        // The platform's exceptions carry their text in Message, the standard ones in what(); both
        // end as the reason in the same warning.
        motivo = e.Message;
    } catch (const std::exception& e) {
        motivo = QString::fromUtf8(e.what());
    }
    NuevoReparto();
    MensajeAdvertencia(QStringLiteral("¡Imposible generar los partes de trabajo!. Motivo: ") + motivo);
    return false;
}

// ================================================================= the window

namespace {

// System colours are resolved first; the result keeps red in its lowest byte, so 0x800000 becomes
// a blue of 128.
QColor ColorQt(TColor c)
{
    c = ColorToRGB(c);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool EsDecimalTeclado(const QKeyEvent* k)
{
    return (k->modifiers() & Qt::KeypadModifier) && (k->key() == Qt::Key_Period || k->key() == Qt::Key_Comma);
}

// The keypad's decimal key types "," wherever it is pressed in the window.
void TeclearComa(QObject* Receptor)
{
    // The new event carries no keypad modifier, so EsDecimalTeclado does not match it and the
    // filter that sent it lets it through instead of looping.
    QKeyEvent coma(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
    QApplication::sendEvent(Receptor, &coma);
}

// The grid's cells: their text 2 pixels in from the left and top, in the
// colour of ColorTextoCelda; Enter in a cell's editor moves to the next cell.
class DibujoRejilla : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        p->save();
        const bool marcada = o.state & QStyle::State_Selected;
        p->fillRect(o.rect, marcada ? o.palette.highlight() : o.palette.base());
        // Model indexes go by row and column, while ColorTextoCelda takes the column first.
        p->setPen(marcada ? o.palette.highlightedText().color() : ColorQt(TfPRODREPT::ColorTextoCelda(i.column(), i.row())));
        p->drawText(o.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, i.data().toString());
        p->restore();
    }

protected:
    bool eventFilter(QObject* Editor, QEvent* Evento) override
    {
        if (Evento->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(Evento);
            // While a cell is being edited the keys go to its editor and not to the grid, so the
            // keypad comma has to be handled here as well as in the window's filter.
            if (EsDecimalTeclado(k)) {
                TeclearComa(Editor);
                return true;
            }
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
                auto* w = qobject_cast<QWidget*>(Editor);
                // The text is committed before the editor closes; closing it first would drop what
                // was typed.
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Editor, Evento);
    }
};

}  // namespace

// Takes the column first and the row second, as the split's own cells do. Without fGENEINIC the
// plain colour constants are used.
TColor TfPRODREPT::ColorTextoCelda(int Columna, int Fila)
{
    if (Fila == 0 || Columna == 0) {
        // a style without its own navy answers black: the headings stay navy
        const TColor c = fGENEINIC ? fGENEINIC->GetBetterColor(clNavy) : clNavy;
        return c == clBlack ? clNavy : c;
    }
    return fGENEINIC ? fGENEINIC->GetStyleSystemColor(clWindowText) : clWindowText;
}

TfPRODREPT::TfPRODREPT(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fPRODREPT"));
    setWindowTitle(QStringLiteral("Reparto de Tiempos por Operario/Operación"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* g = new QGridLayout(this);
    auto edit = [&](const char* nombre, const char* etiqueta, int fila) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        g->addWidget(new QLabel(QString::fromUtf8(etiqueta), this), fila, 0);
        g->addWidget(e, fila, 1, 1, 3);
        return e;
    };
    Operarios = edit("Operarios", "Operarios", 0);
    Operaciones = edit("Operaciones", "Operaciones", 1);
    Fecha = edit("Fecha", "Fecha", 2);
    Hora = edit("Hora", "Hora", 3);
    Cantidad = edit("Cantidad", "Cantidad", 4);
    OperacionesTerminadas = new QCheckBox(QStringLiteral("Operaciones Terminadas"), this);
    g->addWidget(OperacionesTerminadas, 5, 1);
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    g->addWidget(StringGrid1, 6, 0, 1, 4);
    pbGrabar = new QPushButton(QStringLiteral("&Grabar"), this);
    pbGrabar->setToolTip(QStringLiteral("Grabar los partes de trabajo con el reparto de tiempos indicado"));
    pbAgregar = new QPushButton(QStringLiteral("&Nuevo"), this);
    pbAgregar->setToolTip(QStringLiteral("Iniciar un nuevo reparto de tiempos"));
    pbSalir = new QPushButton(QStringLiteral("&Salir"), this);
    pbSalir->setToolTip(QStringLiteral("Salir sin grabar los datos"));
    g->addWidget(pbGrabar, 7, 1);
    g->addWidget(pbAgregar, 7, 2);
    g->addWidget(pbSalir, 7, 3);
    for (QPushButton* b : {pbGrabar, pbAgregar, pbSalir})
        b->setAutoDefault(false);  // Enter moves between the controls
    StringGrid1->setItemDelegate(new DibujoRejilla(StringGrid1));
    // These controls get F2, F3, Enter and the keypad comma from the window's event filter; a
    // control added to the window has none of them until it is listed here.
    for (QWidget* w : {static_cast<QWidget*>(Operarios), static_cast<QWidget*>(Operaciones),
                       static_cast<QWidget*>(Fecha), static_cast<QWidget*>(Hora), static_cast<QWidget*>(Cantidad),
                       static_cast<QWidget*>(OperacionesTerminadas), static_cast<QWidget*>(StringGrid1)})
        w->installEventFilter(this);
    connect(pbGrabar, &QPushButton::clicked, this, [this] { pbGrabarClick(); });
    connect(pbAgregar, &QPushButton::clicked, this, [this] { pbAgregarClick(); });
    connect(pbSalir, &QPushButton::clicked, this, &QDialog::reject);
    Fecha->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    Hora->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    Reparto.NuevoReparto();
    MostrarRejilla();
}

void TfPRODREPT::MostrarRejilla()
{
    // The cells are rebuilt from the split's texts, so anything typed and not yet taken by
    // LeerRejilla is lost here.
    StringGrid1->clear();
    StringGrid1->setColumnCount(Reparto.Columnas());
    StringGrid1->setRowCount(Reparto.Filas());
    for (int f = 0; f < Reparto.Filas(); ++f)
        for (int c = 0; c < Reparto.Columnas(); ++c) {
            auto* i = new QTableWidgetItem(Reparto.Celda(c, f));
            // Headings cannot be edited, because Grabar reads the operator, order and sequence out
            // of their texts.
            if (f == 0 || c == 0)
                i->setFlags(i->flags() & ~Qt::ItemIsEditable);
            StringGrid1->setItem(f, c, i);
        }
    if (Reparto.Columnas() > 1) {
        StringGrid1->setColumnWidth(0, 120);
        StringGrid1->setColumnWidth(1, 40);
    }
}

// The reverse of MostrarRejilla: typed times live only in the widget until this runs, so it must
// come before Grabar. A position without an item leaves the split's cell unchanged.
void TfPRODREPT::LeerRejilla()
{
    for (int f = 0; f < Reparto.Filas(); ++f)
        for (int c = 0; c < Reparto.Columnas(); ++c)
            if (QTableWidgetItem* i = StringGrid1->item(f, c))
                Reparto.SetCelda(c, f, i->text());
}

void TfPRODREPT::StringGrid1Enter()
{
    // The enabled state of the operators edit tells whether a grid has been built. Coming back to
    // a built grid must not build it again, which would wipe the times already typed.
    if (!Operarios->isEnabled())
        return;
    Reparto.ConstruirRejilla(Operarios->text(), Operaciones->text());
    MostrarRejilla();
    Operarios->setEnabled(false);
    Operaciones->setEnabled(false);
    if (StringGrid1->rowCount() > 1 && StringGrid1->columnCount() > 1)
        StringGrid1->setCurrentCell(1, 1);
}

// Starts over with a blank grid and opens the two lists again. Enabling them is also what lets the
// next entry into the grid build it.
void TfPRODREPT::pbAgregarClick()
{
    Reparto.NuevoReparto();
    MostrarRejilla();
    Operarios->setEnabled(true);
    Operaciones->setEnabled(true);
    Operarios->setFocus();
}

void TfPRODREPT::pbGrabarClick()
{
    LeerRejilla();
    // Checked here although Grabar checks it again: a wrong date, time or quantity returns with
    // the grid intact, whereas past this point the grid is reset whether the save succeeds or not.
    if (!TRepartoTiempos::ValidacionDatosOK(Fecha->text(), Hora->text(), Cantidad->text()))
        return;
    Reparto.Grabar(Fecha->text(), Hora->text(), Cantidad->text(), OperacionesTerminadas->isChecked());
    pbAgregarClick();
}

void TfPRODREPT::BuscarDatosDBEdit(QLineEdit* Sender)
{
    if (Sender != Operarios && Sender != Operaciones)
        return;
    QVariant r;
    Seam<ServiciosRegistros>::get().BuscarDatos(Sender == Operarios ? QStringLiteral("OPERARIO") : QStringLiteral("OORDEN"),
                                                QString(), QString(), r);
    const QVariantList claves = r.toList();
    // A cancelled search, or one without a key, leaves the list as it was.
    if (r.isNull() || claves.isEmpty())
        return;
    // The closing comma lets the next choice be appended straight away and matches what Items
    // expects. An operation needs both halves of its key; with fewer than two the choice is
    // ignored.
    if (Sender == Operarios)
        Sender->setText(Sender->text() + claves[0].toString() + QStringLiteral(","));
    else if (claves.size() >= 2)
        Sender->setText(Sender->text() + claves[0].toString() + QStringLiteral("/") + claves[1].toString() +
                        QStringLiteral(","));
}

bool TfPRODREPT::eventFilter(QObject* Objeto, QEvent* Evento)
{
    // Builds the grid and then lets the focus event go on, so the grid still takes the focus in
    // the usual way.
    if (Objeto == StringGrid1 && Evento->type() == QEvent::FocusIn)
        StringGrid1Enter();
    auto* edit = qobject_cast<QLineEdit*>(Objeto);
    if (edit && Evento->type() == QEvent::MouseButtonDblClick) {
        BuscarDatosDBEdit(edit);
        return true;
    }
    if (Evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(Objeto, Evento);
    auto* k = static_cast<QKeyEvent*>(Evento);
    switch (k->key()) {
    case Qt::Key_F2:
        if (edit)
            BuscarDatosDBEdit(edit);
        return true;
    case Qt::Key_F3:
        pbGrabar->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with Ctrl, Shift or Alt keeps its usual meaning; the keypad's Enter counts as a
        // plain one.
        if (k->modifiers() & ~Qt::KeypadModifier)
            break;
        if (Objeto == StringGrid1) {
            // the next cell, then the first of the next row
            int f = StringGrid1->currentRow(), c = StringGrid1->currentColumn() + 1;
            // Wraps to column 1 and not 0, to skip the operation headings. After the last cell the
            // focus goes to the save button.
            if (c >= StringGrid1->columnCount()) {
                c = 1;
                ++f;
            }
            if (f < StringGrid1->rowCount())
                StringGrid1->setCurrentCell(f, c);
            else
                pbGrabar->setFocus(Qt::TabFocusReason);
        } else if (auto* w = qobject_cast<QWidget*>(Objeto)) {
            // The focus is placed on the control that received the key first, so that the next
            // child is counted from there.
            w->setFocus(Qt::OtherFocusReason);
            focusNextChild();
        }
        return true;
    default:
        if (EsDecimalTeclado(k)) {
            TeclearComa(Objeto);
            return true;
        }
    }
    return QDialog::eventFilter(Objeto, Evento);
}
