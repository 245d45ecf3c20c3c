/*
 * Runs four modal windows over a table's records: a filter editor, a company picker for copying or
 * consolidating, a general search and a classic search. An entry method takes the table, fills the
 * controls, hands the dialog to Interaction().execDialog and acts on the outcome once it closes.
 * The filter and copy rules and the SQL text come from other modules; the code here moves data
 * between them and the controls. In both searches, a query result is turned into lists of texts
 * that run parallel to the grid's rows and columns, and the chosen key is read from those lists,
 * not from the visible cells. The windows are reused between calls, so each entry method must
 * reset what an earlier call left behind.
 */
#include "genew/records/Ventanas.h"

#include "components/QZLComponents.h"
#include "components/QZLTable.h"
#include "genew/datamodule/ValoresRegistro.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/records/Busqueda.h"
#include "genew/records/EditorRegistroINI.h"
#include "genew/records/FiltroRegistros.h"
#include "genew/records/Visores.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"
#include "platform/data/ADODB.h"
#include "platform/data/Fields.h"
#include "platform/data/ClientDataSet.h"
#include "platform/core/Numbers.h"
#include "platform/core/Graphics.h"
#include "platform/core/Seam.h"
#include "platform/db/SqlValues.h"
#include "platform/widgets/TStatusBar.h"
#include "genew/datamodule/ListadoProgramable.h"

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The window pointers start null. VentanaFiltro and VentanaCopia create the first two on their
// first call, so reading those pointers directly before then finds no window.
TfGENEFILT* fGENEFILT = nullptr;
TfGENECOPI* fGENECOPI = nullptr;
TfGENEBUSG* fGENEBUSG = nullptr;
TfGENEBUSQ* fGENEBUSQ = nullptr;

namespace {

// TColor keeps red in the lowest byte and blue in the third, the reverse of the usual RRGGBB
// order, so the channels are taken out one by one: 0x0000FF gives red 255, green 0, blue 0.
// ColorToRGB comes first because a system colour is an index and not a mixture of channels.
QColor ColorQt(int Color)
{
    const TColor rgb = ColorToRGB(TColor(Color));
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto, const QString& ayuda = QString())
{
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setToolTip(ayuda);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter typed in a text
    // box would then press one. Turning it off leaves Enter to the returnPressed handlers and
    // event filters of the search windows.
    b->setAutoDefault(false);
    return b;
}
}  // namespace

// ------------------------------------------------------------ record filter

TfGENEFILT::TfGENEFILT(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEFILT"));
    auto* v = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    QMenu* archivo = menu->addMenu(QStringLiteral("&Archivo"));
    archivo->addAction(QStringLiteral("&Guardar"), this, &TfGENEFILT::GuardarClick);
    archivo->addAction(QStringLiteral("Guardar &Como..."), this, &TfGENEFILT::GuardarComoClick);
    archivo->addAction(QStringLiteral("&Eliminar"), this, &TfGENEFILT::EliminarClick);
    archivo->addAction(QStringLiteral("&Salir"), this, &QDialog::reject);
    v->setMenuBar(menu);
    auto* linea = new QHBoxLayout;
    ListaCampos = new QComboBox(this);
    ListaCampos->setObjectName(QStringLiteral("ListaCampos"));
    // Editable, so a field name can also be typed instead of picked from the list.
    ListaCampos->setEditable(true);
    Operador = new QComboBox(this);
    Operador->setObjectName(QStringLiteral("Operador"));
    Operador->addItems({QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">="),
                        QStringLiteral("<="), QStringLiteral("<>")});
    // Filling an empty combo selects its first entry; -1 leaves the operator blank until the user
    // picks one.
    Operador->setCurrentIndex(-1);
    Valor = new QLineEdit(this);
    Valor->setObjectName(QStringLiteral("Valor"));
    QPushButton* agregar = Boton(this, "pb_Agregar", QStringLiteral("&Agregar"), QStringLiteral("Agregar el filtro a la lista"));
    // Each pass stacks a caption over its control and adds the pair as a column, which keeps the
    // three captions on one row above their inputs.
    for (auto [t, w] : {std::pair<const char*, QWidget*>{"Campo", ListaCampos}, {"Operador", Operador}, {"Valor", Valor}}) {
        auto* col = new QVBoxLayout;
        col->addWidget(new QLabel(QString::fromUtf8(t), this));
        col->addWidget(w);
        linea->addLayout(col);
    }
    // Aligned to the bottom so that the button sits level with the inputs and not with their
    // captions.
    linea->addWidget(agregar, 0, Qt::AlignBottom);
    v->addLayout(linea);
    v->addWidget(new QLabel(QStringLiteral("Filtro"), this));
    MemoFiltros = new QPlainTextEdit(this);
    MemoFiltros->setObjectName(QStringLiteral("MemoFiltros"));
    v->addWidget(MemoFiltros);
    v->addWidget(new QLabel(QStringLiteral("Descripción del Filtro"), this));
    EditDescripcionFiltro = new QComboBox(this);
    EditDescripcionFiltro->setObjectName(QStringLiteral("EditDescripcionFiltro"));
    v->addWidget(EditDescripcionFiltro);
    auto* botones = new QHBoxLayout;
    QPushButton* aplicar = Boton(this, "pbAplicar", QStringLiteral("&Aplicar"), QStringLiteral("Aplicar el filtro indicado"));
    QPushButton* cancelar = Boton(this, "pbCancelar", QStringLiteral("&Cancelar"), QStringLiteral("No aplicar el filtro"));
    QPushButton* restablecer =
        Boton(this, "pbRestablecer", QStringLiteral("&Restablecer"), QStringLiteral("Eliminar el filtro actual y aplicar"));
    botones->addWidget(aplicar);
    botones->addWidget(cancelar);
    botones->addWidget(restablecer);
    v->addLayout(botones);
    connect(agregar, &QPushButton::clicked, this, &TfGENEFILT::pb_AgregarClick);
    // The button just closes the dialog as accepted. The filter itself is applied in
    // FiltrarRegistros after execDialog returns, because the memo's final text has to be collected
    // first.
    connect(aplicar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(restablecer, &QPushButton::clicked, this, &TfGENEFILT::pbRestablecerClick);
    // activated is emitted for a choice made by the user and not for changes made by code.
    // MostrarGuardados can therefore refill the combo without loading a saved filter over the text
    // being edited.
    connect(EditDescripcionFiltro, &QComboBox::activated, this, &TfGENEFILT::EditDescripcionFiltroClick);
}

// Defined where TFiltroRegistros is a complete type, which the deletion of the object held by
// m_filtro needs.
TfGENEFILT::~TfGENEFILT() = default;

// Edits and applies the filter of one table. m_filtro exists only while this call runs: it is
// created here, shared with the button handlers during the dialog and dropped at the end. That is
// why the handlers that use it first test it for null.
void TfGENEFILT::FiltrarRegistros(TDataSet* Tabla)
{
    m_filtro = std::make_unique<TFiltroRegistros>(Tabla);
    // If Abrir fails, the window is not shown and the half-prepared filter is dropped, leaving
    // m_filtro null as it was between calls.
    if (!m_filtro->Abrir()) {
        m_filtro.reset();
        return;
    }
    MostrarGuardados();
    MemoFiltros->setPlainText(m_filtro->Memo);
    ListaCampos->clear();
    ListaCampos->addItems(m_filtro->Campos);
    ListaCampos->setCurrentIndex(0);
    Valor->clear();
    setWindowTitle(TModuloDatos::GetMsgIdioma(QStringLiteral("Filtrar Registros de la Tabla")) + QLatin1Char(' ')
                   + m_filtro->NombreTabla);
    ListaCampos->setFocus();
    if (Interaction().execDialog(*this) == QDialog::Accepted) {
        // The text box separates lines with a bare line feed while Memo is kept with CRLF, so
        // "a\nb" is handed over as "a\r\nb". The handlers that pass the memo on make the same
        // conversion.
        m_filtro->Memo = MemoFiltros->toPlainText().replace(QLatin1Char('\n'), CRLF);
        // Reached by Aplicar and also by Restablecer, which empties the memo before accepting.
        // Cancelling skips both lines, so edits made in the box are not applied.
        m_filtro->Aplicar();
    }
    m_filtro.reset();
}

// Rebuilds the list of saved filters and shows the current one. The combo is not editable, so
// setCurrentText can only pick an entry that exists; when DescripcionActual is not among them, the
// first entry stays shown.
void TfGENEFILT::MostrarGuardados()
{
    EditDescripcionFiltro->clear();
    EditDescripcionFiltro->addItems(m_filtro->Descripciones());
    EditDescripcionFiltro->setCurrentText(m_filtro->DescripcionActual);
}

// Adds the condition made of field, operator and value to the filter. The memo may have been
// edited by hand, so its text goes into m_filtro before Agregar works on it; otherwise the refill
// at the end would wipe those edits. Valor is then rewritten with the text that Agregar returns.
void TfGENEFILT::pb_AgregarClick()
{
    if (!m_filtro)
        return;
    m_filtro->Memo = MemoFiltros->toPlainText().replace(QLatin1Char('\n'), CRLF);
    const QString valor = m_filtro->Agregar(ListaCampos->currentText(), Operador->currentText(), Valor->text());
    Valor->setText(valor);
    MemoFiltros->setPlainText(m_filtro->Memo);
}

// Accepts with an empty memo, so FiltrarRegistros goes on to apply a filter without conditions.
// Using reject here would leave the old filter in place.
void TfGENEFILT::pbRestablecerClick()
{
    MemoFiltros->clear();
    accept();
}

// Loads the filter picked from the list and shows its text, replacing whatever was in the memo,
// including conditions that had not been saved.
void TfGENEFILT::EditDescripcionFiltroClick()
{
    if (!m_filtro)
        return;
    m_filtro->CargarFiltroGuardado(EditDescripcionFiltro->currentText());
    MemoFiltros->setPlainText(m_filtro->Memo);
}

// Saves under the description shown in the combo. Memo and description must both be copied into
// m_filtro first, since Guardar takes no arguments. The list is rebuilt only when saving succeeds.
void TfGENEFILT::GuardarClick()
{
    if (!m_filtro)
        return;
    m_filtro->Memo = MemoFiltros->toPlainText().replace(QLatin1Char('\n'), CRLF);
    m_filtro->DescripcionActual = EditDescripcionFiltro->currentText();
    if (m_filtro->Guardar())
        MostrarGuardados();
}

// Unlike GuardarClick, this does not take the description from the combo; GuardarComo gets no name
// from here. On success the rebuilt list shows whatever DescripcionActual then holds.
void TfGENEFILT::GuardarComoClick()
{
    if (!m_filtro)
        return;
    m_filtro->Memo = MemoFiltros->toPlainText().replace(QLatin1Char('\n'), CRLF);
    if (m_filtro->GuardarComo())
        MostrarGuardados();
}

// Deletes the filter named in the combo. List and memo are refreshed whatever the outcome, so the
// window shows the state m_filtro is left in.
void TfGENEFILT::EliminarClick()
{
    if (!m_filtro)
        return;
    m_filtro->DescripcionActual = EditDescripcionFiltro->currentText();
    m_filtro->Eliminar();
    MostrarGuardados();
    MemoFiltros->setPlainText(m_filtro->Memo);
}

// ----------------------------------------------------- copy to other companies

TfGENECOPI::TfGENECOPI(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENECOPI"));
    auto* v = new QVBoxLayout(this);
    LabelLista = new QLabel(this);
    ListaEmpresas = new QListWidget(this);
    ListaEmpresas->setObjectName(QStringLiteral("ListaEmpresas"));
    // In this mode a click toggles a row without Ctrl, so several companies can be marked one
    // after another.
    ListaEmpresas->setSelectionMode(QAbstractItemView::MultiSelection);
    v->addWidget(LabelLista);
    v->addWidget(ListaEmpresas);
    PanelEmpresaOrigen = new QWidget(this);
    auto* origen = new QHBoxLayout(PanelEmpresaOrigen);
    origen->addWidget(new QLabel(QStringLiteral("Empresa Origen:"), PanelEmpresaOrigen));
    EditEmpresaOrigen = new QLineEdit(PanelEmpresaOrigen);
    EditEmpresaOrigen->setReadOnly(true);
    origen->addWidget(EditEmpresaOrigen);
    v->addWidget(PanelEmpresaOrigen);
    PanelMetodo = new QWidget(this);
    auto* metodo = new QVBoxLayout(PanelMetodo);
    metodo->addWidget(new QLabel(QStringLiteral("Método"), PanelMetodo));
    AgregarYSustituir = new QRadioButton(QStringLiteral("Agregar y Sustituir"), PanelMetodo);
    Agregar = new QRadioButton(QStringLiteral("Agregar"), PanelMetodo);
    Sustituir = new QRadioButton(QStringLiteral("Sustituir"), PanelMetodo);
    // The starting method. Nothing sets the radio buttons again later, so a reused window opens
    // with the method chosen last time.
    AgregarYSustituir->setChecked(true);
    MantenerConsistencia = new QCheckBox(QStringLiteral("Consistencia entre cabeceras y líneas"), PanelMetodo);
    // The casts give the list a single element type; without them the compiler could not deduce it
    // from a mix of radio buttons and a check box.
    for (QWidget* w : {static_cast<QWidget*>(AgregarYSustituir), static_cast<QWidget*>(Agregar),
                       static_cast<QWidget*>(Sustituir), static_cast<QWidget*>(MantenerConsistencia)})
        metodo->addWidget(w);
    v->addWidget(PanelMetodo);
    auto* botones = new QHBoxLayout;
    QPushButton* conforme = Boton(this, "pbConforme", QStringLiteral("&Conforme"), QStringLiteral("Iniciar el proceso"));
    QPushButton* cancelar = Boton(this, "pbCancelar", QStringLiteral("&Cancelar"));
    botones->addWidget(conforme);
    botones->addWidget(cancelar);
    v->addLayout(botones);
    connect(conforme, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the list and, in parallel, the code of each row. Row 0 is the "Todas" entry and holds code
// 0 as a filler, so that row i and CodigosEmpresas[i] match. Companies 3 and 7 give three rows and
// the codes {0, 3, 7}. Adding a row without its code would shift the companies that follow.
void TfGENECOPI::Llenar(const QList<copiaempresas::Empresa>& Empresas)
{
    ListaEmpresas->clear();
    CodigosEmpresas = {0};
    ListaEmpresas->addItem(QStringLiteral("Todas"));
    for (const copiaempresas::Empresa& e : Empresas) {
        ListaEmpresas->addItem(e.Nombre);
        CodigosEmpresas << e.Codigo;
    }
    ListaEmpresas->setFocus();
}

// Turns the marked rows into company codes. With codes {0, 3, 7}, marking row 2 gives {7}, marking
// "Todas" gives {3, 7} whatever else is marked, and marking nothing gives an empty list. The loop
// starts at 1, so the filler code 0 is not returned.
QList<int> TfGENECOPI::EmpresasElegidas() const
{
    QList<int> r;
    const bool todas = ListaEmpresas->count() > 0 && ListaEmpresas->item(0)->isSelected();
    for (int i = 1; i < ListaEmpresas->count() && i < CodigosEmpresas.size(); ++i)
        if (todas || ListaEmpresas->item(i)->isSelected())
            r << CodigosEmpresas[i];
    return r;
}

// Copies a single table: no line tables are passed, which also hides the consistency box in the
// window.
void TfGENECOPI::CopiarRegistrosAOtrasEmpresas(TQZLTable* Tabla, const QString& Opciones)
{
    CopiarRegistrosEmpresas(Tabla, {}, Opciones);
}

// Copies a header table with its lines. The options are empty, so both confirmation questions are
// asked.
void TfGENECOPI::CopiarRegistrosAOtrasEmpresasCabLin(TQZLTable* Tabla1, TQZLTable* Tabla2)
{
    CopiarRegistrosEmpresas(Tabla1, {Tabla2}, QString());
}

// Common path of both copy methods: check that there is a target, confirm twice, prepare the
// window, read the choices and pass them to copiaempresas, which does the copying. Until that last
// call nothing has been copied, so each earlier return leaves the data as it was.
void TfGENECOPI::CopiarRegistrosEmpresas(TQZLTable* Cabecera, const QList<TQZLTable*>& Lineas, const QString& Opciones)
{
    // With no other company to copy to, the window would offer nothing.
    const QList<copiaempresas::Empresa> otras = copiaempresas::EmpresasDelUsuario(false);
    if (otras.isEmpty()) {
        MensajeInformacion(QStringLiteral("¡No hay otras empresas a las que copiar los registros! Ud. solo tiene acceso "
                                          "a la empresa actual."));
        return;
    }
    // The caller can skip both questions with the word "SinPreguntar" anywhere in its options.
    if (!Opciones.contains(QLatin1String("SinPreguntar"))) {
        for (const QString& p :
             {QStringLiteral("¡Esta opción copiará todos los registros activos de la tabla!. Puede utilizar previamente "
                             "opciones de filtrado para limitar los registros a copiar. ¿Desea continuar?"),
              QStringLiteral("¿Está Vd. realmente seguro de querer copiar todos los registros activos de la tabla?")}) {
            // Just the answer "SI" goes on; anything else, an empty answer included, ends the
            // copy. The variable is declared inside the loop, so the first answer cannot stand in
            // for the second.
            QString r;
            MensajeConfirmacion(p, QStringLiteral("NO"), r);
            if (r != QLatin1String("SI"))
                return;
        }
    }
    LabelLista->setText(QLatin1Char(' ') + TModuloDatos::GetMsgIdioma(QStringLiteral("Copiar Datos a las Empresas...")));
    // SeleccionarEmpresasAConsolidar hides these two panels in the same window, so they have to be
    // shown again here.
    PanelEmpresaOrigen->show();
    PanelMetodo->show();
    QString origen;
    // Finds the name of the current company for the title and the source box. If its code is not
    // in the user's list, the name stays empty and the copy can still go on.
    for (const copiaempresas::Empresa& e : copiaempresas::EmpresasDelUsuario(true))
        if (e.Codigo == fGENEINIC->CodigoEmpresaActual)
            origen = e.Nombre;
    EditEmpresaOrigen->setText(origen);
    Llenar(otras);
    setWindowTitle(TModuloDatos::GetMsgIdioma(QStringLiteral("Copiar datos desde la empresa")) + QLatin1Char(' ') + origen);
    // Cleared on each call, and offered only when there are line tables. For a single table the
    // hidden box therefore passes false, and not a mark left over from an earlier copy.
    MantenerConsistencia->setChecked(false);
    MantenerConsistencia->setVisible(!Lineas.isEmpty());
    if (Interaction().execDialog(*this) != QDialog::Accepted)
        return;
    // The three buttons exclude one another, so two tests are enough: if neither Agregar nor
    // Sustituir is marked, the combined mode applies.
    const copiaempresas::ModoCopia modo = Agregar->isChecked()     ? copiaempresas::ModoCopia::Agregar
                                          : Sustituir->isChecked() ? copiaempresas::ModoCopia::Sustituir
                                                                   : copiaempresas::ModoCopia::AgregarYSustituir;
    const QList<int> elegidas = EmpresasElegidas();
    // Accepting without a marked row is told to the user and does not count as choosing every
    // company.
    if (elegidas.isEmpty()) {
        MensajeInformacion(QStringLiteral("No ha seleccionado ninguna empresa: no se ha copiado ningún registro."));
        return;
    }
    copiaempresas::CopiarRegistrosEmpresas(Cabecera, Lineas, elegidas, modo, MantenerConsistencia->isChecked());
}

// Uses the copy window as a plain company picker. The result is a list of codes as text, such as
// "3" and "7". Cancelling and accepting with nothing marked both give an invalid QVariant, so the
// caller cannot tell one from the other.
QVariant TfGENECOPI::SeleccionarEmpresasAConsolidar()
{
    LabelLista->setText(QLatin1Char(' ') + TModuloDatos::GetMsgIdioma(QStringLiteral("Consolidar Datos de las Empresas...")));
    PanelEmpresaOrigen->hide();
    PanelMetodo->hide();
    Llenar(copiaempresas::EmpresasDelUsuario(true));
    setWindowTitle(QStringLiteral("Seleccionar las Empresas a Consolidar"));
    if (Interaction().execDialog(*this) != QDialog::Accepted)
        return QVariant();
    QVariantList r;
    for (int c : EmpresasElegidas())
        r << QString::number(c);
    return r.isEmpty() ? QVariant() : QVariant(r);
}

// ------------------------------------------------------------ general search

namespace {

// Memo columns are treated apart in both searches: wider columns, shortened or flattened text and,
// in the general search, no sorting by title and a button that opens the whole text.
bool EsCampoMemo(const TField* f)
{
    return f->DataType() == ftMemo || f->DataType() == ftWideMemo || f->DataType() == ftFmtMemo;
}

// Integer types are left out on purpose of this test's users: the fields that pass it get right
// alignment in the grids and, in the general search, the number template of their name.
bool EsCampoDecimal(const TField* f)
{
    return f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD;
}

// The text of a general-search cell: decimals by the template of their
// name, times of "Hora" fields as hh:nn:ss, long memos cut.
QString TextoCeldaBusqueda(const TField* f)
{
    if (f->IsNull())
        return QString();
    if (EsCampoDecimal(f))
        return FormatFloat(TfGENEINIC::ReasignaPlantilla(f->FieldName()), f->AsFloat());
    // The name test is case-sensitive: "HoraInicio" and "FechaHora" match, "HORA" does not. In
    // this format nn stands for minutes, as mm is the month.
    if ((f->DataType() == ftDateTime || f->DataType() == ftTime) && f->FieldName().contains(QLatin1String("Hora")))
        return FormatDateTime(QStringLiteral("hh:nn:ss"), f->AsDateTime());
    QString v = f->AsString();
    // A memo of 99 characters is shown whole. From 100 on, the cell shows the first 99 plus three
    // dots, 102 characters in total. The full text stays in m_filas and in the dataset.
    if (EsCampoMemo(f) && v.size() >= 100)
        v = v.left(99) + QStringLiteral("...");
    return v;
}

// A cell's value as the classic window's result gives it: as shown, but a
// date or time holding fractions of a second whole, since its shown text
// stops at the second and names the row's neighbour.
QString TextoResultado(const TField* f, const QString& Mostrado)
{
    // When the complete text equals AsString there is no fraction to lose, so the shown text is
    // good enough as a result; otherwise the value is written again in full.
    return TextoCampoCompleto(*f) == f->AsString() ? Mostrado : registros::TextoCampo(f);
}

}  // namespace

TfGENEBUSG::TfGENEBUSG(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEBUSG"));
    setWindowTitle(QStringLiteral("Búsqueda General"));
    auto* v = new QVBoxLayout(this);
    // The search panel (text, search, per-field filter) and the tool panel
    // below it, each a row of its own: beside the tools the text would be
    // left a few letters wide. A simplified search hides both.
    PanelBuscar = new QWidget(this);
    PanelBuscar->setObjectName(QStringLiteral("PanelBuscar"));
    auto* buscarFila = new QHBoxLayout(PanelBuscar);
    buscarFila->setContentsMargins(0, 0, 0, 0);
    PanelToolBar = new QWidget(this);
    PanelToolBar->setObjectName(QStringLiteral("PanelToolBar"));
    auto* herramientas = new QHBoxLayout(PanelToolBar);
    herramientas->setContentsMargins(0, 0, 0, 0);
    pb_ConmutarBusqueda = Boton(PanelToolBar, "pb_ConmutarBusqueda", QStringLiteral("C"));
    lbTipoBusqueda = new QLabel(QStringLiteral("Búsqueda Comprehensiva"), PanelToolBar);
    TextoABuscar = new QLineEdit(PanelBuscar);
    TextoABuscar->setObjectName(QStringLiteral("TextoABuscar"));
    QPushButton* buscar = Boton(PanelBuscar, "pbBuscar", QStringLiteral("Buscar"));
    QPushButton* filtrar =
        Boton(PanelBuscar, "pbFiltrar", QStringLiteral("Filtrar"), QStringLiteral("Filtrado por campos"));
    QPushButton* configurar =
        Boton(PanelToolBar, "pbConfigurar", QStringLiteral("Configurar"), QStringLiteral("Configurar la búsqueda"));
    QPushButton* limpiar = Boton(PanelToolBar, "pbLimpiar", QStringLiteral("Limpiar"),
                                 QStringLiteral("Limpiar el Texto a Buscar y los Filtros por Campos"));
    pbImprimir = Boton(PanelToolBar, "pbImprimir", QStringLiteral("Imprimir"),
                       QStringLiteral("Listado Programable del resultado de la búsqueda"));
    pbAyuda_BusquedaGeneral = Boton(PanelToolBar, "pbAyuda_BusquedaGeneral", QStringLiteral("?"),
                                    QStringLiteral("Ver el vídeo de ayuda (Búsqueda General)"));
    // The result is copied into this dataset and the query closed. Sorting, printing and opening a
    // memo then work on the copied rows without running the search again.
    ClientDataSet1 = new TClientDataSet(this);
    connect(filtrar, &QPushButton::clicked, this, &TfGENEBUSG::pbFiltrarClick);
    connect(configurar, &QPushButton::clicked, this, &TfGENEBUSG::pbConfigurarClick);
    connect(limpiar, &QPushButton::clicked, this, &TfGENEBUSG::LimpiarBusqueda);
    connect(pbImprimir, &QPushButton::clicked, this, &TfGENEBUSG::pbImprimirClick);
    connect(pbAyuda_BusquedaGeneral, &QPushButton::clicked, this, &TfGENEBUSG::pbAyuda_BusquedaGeneralClick);
    herramientas->addWidget(pb_ConmutarBusqueda);
    herramientas->addWidget(lbTipoBusqueda);
    herramientas->addStretch();
    buscarFila->addWidget(TextoABuscar, 1);
    buscarFila->addWidget(buscar);
    buscarFila->addWidget(filtrar);
    herramientas->addWidget(configurar);
    herramientas->addWidget(limpiar);
    herramientas->addWidget(pbImprimir);
    herramientas->addWidget(pbAyuda_BusquedaGeneral);
    v->addWidget(PanelBuscar);
    v->addWidget(PanelToolBar);
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorted by the window itself, on the result's values (DBGrid1TitleClick).
    DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfGENEBUSG::DBGrid1TitleClick);
    v->addWidget(DBGrid1, 1);
    auto* botones = new QHBoxLayout;
    QPushButton* aceptar = Boton(this, "pbAceptar", QStringLiteral("&Seleccionar"));
    QPushButton* cancelar = Boton(this, "pbCancelar", QStringLiteral("C&ancelar"));
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    v->addLayout(botones);
    resize(700, 450);
    connect(buscar, &QPushButton::clicked, this, &TfGENEBUSG::pbBuscarClick);
    connect(TextoABuscar, &QLineEdit::returnPressed, this, &TfGENEBUSG::pbBuscarClick);
    // Before a search there is nothing to choose from, so the button then closes as Rejected and
    // BusquedaGeneral returns an empty text.
    connect(aceptar, &QPushButton::clicked, this, [this] { done(ClientDataSet1->Active() ? Accepted : Rejected); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, &TfGENEBUSG::MostrarBotonMemo);
    // The button's letter is the current mode, and a click moves to the next one: D, C, R, L and
    // back to D.
    connect(pb_ConmutarBusqueda, &QPushButton::clicked, this, [this] {
        const QString l = pb_ConmutarBusqueda->text();
        ConmutarATipoBusqueda(l == QLatin1String("D")   ? QStringLiteral("C")
                              : l == QLatin1String("C") ? QStringLiteral("R")
                              : l == QLatin1String("R") ? QStringLiteral("L")
                                                        : QStringLiteral("D"));
    });
    // The text itself carries the mode, so typing or deleting a leading mark changes the button
    // and the label at once. They are updated just when the letter differs, while the colours are
    // refreshed on each change.
    connect(TextoABuscar, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString letra = busqueda::LetraModo(busqueda::ModoDeTexto(t));
        if (pb_ConmutarBusqueda->text() != letra) {
            pb_ConmutarBusqueda->setText(letra);
            lbTipoBusqueda->setText(busqueda::EtiquetaModo(busqueda::ModoDeTexto(t)));
        }
        // The colours follow the text as it is typed.
        Colorear();
    });
    // Notes that the user dragged a column, which makes BusquedaGeneral offer to keep the layout.
    // Code that moves columns must block the header's signals, or its own moves would count as the
    // user's.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { DBGrid1Modificado = true; });
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    // The window's keys are watched in the text box and in the grid, the two places where the user
    // works.
    TextoABuscar->installEventFilter(this);
    DBGrid1->installEventFilter(this);
}

// Enter on the grid picks the row, unless Ctrl or Alt is held. Other keys go to FormKeyDown, and
// what that does not use goes on to the control. Returning true stops the key there, so the same
// press is not handled twice.
bool TfGENEBUSG::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (o == DBGrid1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            accept();
            return true;
        }
        if (FormKeyDown(k->key(), k->modifiers()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

// Handles F2 pressed alone and returns whether the key was used. With Ctrl, Alt or Shift the key
// is left to the control.
bool TfGENEBUSG::FormKeyDown(int Key, Qt::KeyboardModifiers Modificadores)
{
    if (Key == Qt::Key_F2 && !(Modificadores & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        SeleccionarCampoLimitada();
        return true;
    }
    return false;
}

// Goes back to an empty comprehensive search. The text has to be cleared before changing the mode:
// ConmutarATipoBusqueda strips just a leading mark when going to "C", so a "Buscar en ..." text
// would otherwise stay in the box.
void TfGENEBUSG::LimpiarBusqueda()
{
    FiltroCampos = FiltroCamposInicial;
    TextoABuscar->clear();
    ConmutarATipoBusqueda(QStringLiteral("C"));
}

// Starts a search limited to one field. The first press takes the fields of the index "Clave2". If
// there is none, or the text is already a limited search, as after a first press, the user picks
// the field from a list.
void TfGENEBUSG::SeleccionarCampoLimitada()
{
    QString clave2 = TModuloDatos::NombreCamposIndice(NombreTabla, QStringLiteral("Clave2"));
    // The index text may end in a separator: "Nombre;" must become "Nombre", since a semicolon
    // left in the field part makes pbBuscarClick refuse the search.
    if (clave2.endsWith(QLatin1Char(';')))
        clave2.chop(1);
    if (clave2.isEmpty() || TextoABuscar->text().startsWith(QLatin1String("Buscar en "))) {
        QStringList nombres;
        // The filter template holds one "Campo=" line per field, so the part before the equals
        // sign is the list of names to offer.
        for (const QString& l : SplitLines(FiltroCamposInicial))
            if (!l.isEmpty())
                nombres << l.section(QLatin1Char('='), 0, 0);
        if (!fGENEINIC)
            return;
        const QString elegido =
            SplitLines(fGENEINIC->SeleccionOpciones(QStringLiteral("Titulo=Seleccione el campo para el filtro\r\nFormato=0,0,300,0"),
                                                    nombres.join(CRLF)))
                .value(0)
                .trimmed();
        // Nothing chosen: return before LimpiarBusqueda, so the text and filters already entered
        // are kept.
        if (elegido.isEmpty())
            return;
        LimpiarBusqueda();
        ConmutarATipoBusqueda(QStringLiteral("L>>") + elegido);
        return;
    }
    LimpiarBusqueda();
    ConmutarATipoBusqueda(QStringLiteral("L>>") + clave2);
}

// Sends the rows of the last search to the programmable listing. It works on the live dataset, so
// it needs an open result and lists the rows in the order the grid was last sorted.
void TfGENEBUSG::pbImprimirClick()
{
    if (!ClientDataSet1->Active()) {
        MensajeInformacion(QStringLiteral("Debe hacer efectiva la búsqueda previamente"));
        return;
    }
    Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(
        ClientDataSet1, QStringLiteral("L.Tabla"), QStringLiteral("Listado de la tabla ") + NombreTabla);
}

void TfGENEBUSG::pbAyuda_BusquedaGeneralClick()
{
    if (fGENEINIC)
        fGENEINIC->MostrarVideoAyuda(pbAyuda_BusquedaGeneral);
}

// Repaints the cells already in the grid to show why each matched, without running the search
// again. It is called after each fill and while the user types, so colours follow the text in the
// box even when the rows still belong to the previous search.
void TfGENEBUSG::Colorear()
{
    if (m_columnas.isEmpty())
        return;
    const QString texto = TextoABuscar->text();
    TStringList filtros;
    // In a direct search the values typed belong to fields, so the filters are worked out from the
    // text. In the other modes the ones entered by field are used.
    filtros.SetText(busqueda::ModoDeTexto(texto) == busqueda::Modo::Directa
                        ? busqueda::AsignarValoresDirectos(texto, FiltroCamposInicial)
                        : FiltroCampos);
    // Worked out once per column, not per cell. An entry such as "Importe,ftBCD" gives the name
    // before the first comma and the type after it; a column not found in the list counts as not
    // floating.
    QList<bool> flotante;
    for (const QString& c : m_columnas) {
        QString tipo;
        for (const QString& l : ListaCampos)
            if (l.section(QLatin1Char(','), 0, 0).compare(c, Qt::CaseInsensitive) == 0)
                tipo = l.section(QLatin1Char(','), 1, 1);
        flotante << (tipo == QLatin1String("ftFloat") || tipo == QLatin1String("ftBCD"));
    }
    const QColor filtro = ColorQt(fGENEINIC ? fGENEINIC->GetBetterColor(clFuchsia) : clFuchsia);
    const QColor palabra = ColorQt(fGENEINIC ? fGENEINIC->GetBetterColor(clRed) : clRed);
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        for (int c = 0; c < DBGrid1->columnCount() && c < m_columnas.size(); ++c) {
            QTableWidgetItem* item = DBGrid1->item(r, c);
            if (!item)
                continue;
            busqueda::DatosCelda celda;
            celda.Campo = m_columnas[c];
            celda.Flotante = flotante[c];
            // The comparison uses the complete value, reached through the row number stored in the
            // item. The visible text may be a cut memo or a formatted number and would miss
            // matches.
            celda.Texto = m_filas.value(item->data(Qt::UserRole).toInt()).value(c);
            // A text that is no number, such as that of an empty field, counts as 0.
            if (celda.Flotante)
                celda.Valor = StrToFloatDef(celda.Texto, 0);
            switch (busqueda::ColorDeCelda(texto, filtros, celda)) {
            case busqueda::ColorCelda::Filtro:
                item->setForeground(filtro);
                break;
            case busqueda::ColorCelda::Palabra:
                item->setForeground(palabra);
                break;
            case busqueda::ColorCelda::Normal:
                // An invalid value removes the colour, and the cell returns to the grid's normal
                // one. Without it a cell coloured by an earlier text would stay coloured.
                item->setData(Qt::ForegroundRole, QVariant());
                break;
            }
        }
}

// Describes the columns as seen, from left to right, as "field width". If Nombre, 200 wide, was
// dragged before Codigo, 80 wide, the result is "Nombre 200", "Codigo 80". AplicarDisposicion
// reads this same form.
QStringList TfGENEBUSG::DisposicionRejilla() const
{
    QStringList r;
    const QHeaderView* h = DBGrid1->horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        const int c = h->logicalIndex(i);
        if (c >= 0 && c < m_columnas.size())
            r << m_columnas[c] + QLatin1Char(' ') + QString::number(DBGrid1->columnWidth(c));
    }
    return r;
}

// Puts the saved columns in place: entry i goes to visual position i and takes its width. Working
// from left to right matters, since each move shifts the columns to its right but not those
// already placed.
void TfGENEBUSG::AplicarDisposicion()
{
    QHeaderView* h = DBGrid1->horizontalHeader();
    // Without this, the moves made here would set DBGrid1Modificado and the user would be asked
    // about changes not made by hand.
    const QSignalBlocker bloqueo(h);
    for (int i = 0; i < CfgDBGridColumns.size() && i < h->count(); ++i) {
        const QString campo = CfgDBGridColumns[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        int c = -1;
        for (int k = 0; k < m_columnas.size(); ++k)
            if (m_columnas[k].compare(campo, Qt::CaseInsensitive) == 0)
                c = k;
        // A saved field that the present result does not have is skipped, and the others still get
        // their place and width.
        if (c < 0)
            continue;
        h->moveSection(h->visualIndex(c), i);
        DBGrid1->setColumnWidth(c, CfgDBGridColumns[i].section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty).toInt());
    }
}

TfGENEBUSG::~TfGENEBUSG() = default;

// Changes the mode by rewriting the start of the text, where the mode is kept. "*garcia" becomes
// "&garcia" for "R" and "garcia" for "C". For "L>>Nombre" the text becomes "Buscar en Nombre>> "
// and what was typed is dropped. Label, button and text are set together so that they agree.
void TfGENEBUSG::ConmutarATipoBusqueda(const QString& Tipo)
{
    // The old mark goes first; otherwise going from direct to restrictive would leave both marks
    // in front of the text.
    QString texto = TextoABuscar->text();
    if (texto.startsWith(QLatin1Char('*')) || texto.startsWith(QLatin1Char('&')))
        texto.remove(0, 1);
    const QString buscarEn = QStringLiteral("Buscar en ");
    QString etiqueta = QStringLiteral("Búsqueda Comprehensiva");
    if (Tipo == QLatin1String("D") || Tipo == QLatin1String("R")) {
        // The field heading of a limited search means nothing in these two modes, so such a text
        // is discarded and only the new mark remains.
        texto = (texto.startsWith(buscarEn) ? QString() : texto);
        texto.prepend(Tipo == QLatin1String("D") ? QLatin1Char('*') : QLatin1Char('&'));
        etiqueta = Tipo == QLatin1String("D") ? QStringLiteral("Búsqueda Directa") : QStringLiteral("Búsqueda Restrictiva");
    } else if (Tipo.startsWith(QLatin1Char('L'))) {
        // Tipo may carry its field after ">>". A plain "L", as the mode button sends it, has none
        // and takes the fields of "Clave2".
        QString campo = Tipo.section(QStringLiteral(">>"), 1, 1);
        if (campo.isEmpty())
            campo = TModuloDatos::NombreCamposIndice(NombreTabla, QStringLiteral("Clave2"));
        if (campo.endsWith(QLatin1Char(';')))
            campo.chop(1);
        // Remembered for the settings, which store the field along with the limited mode. With no
        // field at all, the text gets no heading and the label stays that of the comprehensive
        // search.
        CfgBusquedaLimitada = campo;
        if (!campo.isEmpty()) {
            texto = buscarEn + campo + QStringLiteral(">> ");
            etiqueta = QStringLiteral("Búsqueda Limitada");
        }
    }
    // The textChanged handler would work the mode out again from the new text and could overwrite
    // the letter set here.
    const QSignalBlocker bloqueo(TextoABuscar);
    pb_ConmutarBusqueda->setText(Tipo.left(1));
    lbTipoBusqueda->setText(etiqueta);
    TextoABuscar->setText(texto);
    TextoABuscar->setCursorPosition(texto.size());
}

// Runs the search: check the filters, build the SQL, empty the old result, copy the new one,
// restore the column layout, sort by the first visible column and fill the grid. The checks come
// first, so a refused search leaves the previous result on screen.
void TfGENEBUSG::pbBuscarClick()
{
    TStringList filtros;
    filtros.SetText(FiltroCampos.isEmpty() ? FiltroCamposInicial : FiltroCampos);
    const QString texto = TextoABuscar->text();
    const busqueda::Modo modo = busqueda::ModoDeTexto(texto);
    // A limited search works on one field. A heading such as "Buscar en Serie;Numero" comes from
    // an index of several fields and is refused.
    if (modo == busqueda::Modo::Limitada && texto.section(QStringLiteral(">>"), 0, 0).contains(QLatin1Char(';'))) {
        MensajeAdvertencia(QStringLiteral("No es posible utilizar la Búsqueda Limitada en esta tabla. Cambie a otra modalidad."));
        return;
    }
    // The text of a direct search gives values to the fields, so these replace the filters entered
    // by field.
    if (modo == busqueda::Modo::Directa)
        filtros.SetText(busqueda::AsignarValoresDirectos(texto, FiltroCamposInicial));
    const QStringList errores = busqueda::ErroresFiltros(filtros, ListaCampos);
    if (!errores.isEmpty()) {
        for (const QString& e : errores)
            MensajeAdvertencia(e);
        return;
    }
    busqueda::DatosSentencia d;
    d.TextoABuscar = texto;
    d.ListaCampos = ListaCampos;
    d.FiltroCampos = filtros;
    d.FiltroRestrictivo = FiltroRestrictivo;
    d.NombreTabla = NombreTabla;
    d.CamposVisibles = CamposVisibles;
    d.NumeroMaximoRegistros = NumeroMaximoRegistros;
    d.CamposClave = TModuloDatos::NombreCamposIndice(NombreTabla, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (CamposVisibles.isEmpty())
        CamposVisibles = QStringLiteral("*");
    // Kept in a member, so the last statement can still be looked at after the search.
    UltimaSentencia = busqueda::SentenciaBusquedaGeneral(d);

    // There is no return between here and the end of the method, where the cursor is restored. An
    // early return added in between would have to restore it too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DBGrid1->clear();
    DBGrid1->setRowCount(0);
    {
        // Columns come back in their own order; the saved layout is put on after.
        QHeaderView* h = DBGrid1->horizontalHeader();
        // These moves only undo the previous layout and must not be noted as made by the user.
        const QSignalBlocker bloqueo(h);
        for (int i = 0; i < h->count(); ++i)
            h->moveSection(h->visualIndex(i), i);
    }
    m_columnas.clear();
    m_filas.clear();
    m_memo.clear();
    m_decimal.clear();
    ClientDataSet1->Close();
    // The order of the last search names fields this one may not have.
    ClientDataSet1->SetIndexName(QString());
    // The first index is removed until none is left. Walking the list by position while deleting
    // would skip entries.
    while (!ClientDataSet1->IndexDefs().isEmpty())
        ClientDataSet1->DeleteIndex(ClientDataSet1->IndexDefs().first().Name);
    TADOQuery q(this);
    // Tables of the general database are read through that database's own connection; for the
    // others the query's connection is left as it is.
    if (EsTablaBDGeneral(NombreTabla))
        q.SetConnectionString(fGENEINIC->GetADOConnectionString(StartupSettings().AliasBaseDatosGeneral, QString()));
    q.SQL.SetText(UltimaSentencia);
    if (TModuloDatos::EjecutarQuery(&q, QStringLiteral("Open,TimeOut=") + QString::number(busqueda::SegundosEspera(TiempoEspera)))) {
        try {
            // The copy comes before the field lists. If it fails, the lists stay empty and the
            // grid ends up with no columns. m_columnas, m_memo and m_decimal grow together and
            // share the column number as index.
            ClientDataSet1->CopyFromDataSet(&q);
            for (int c = 0; c < q.FieldCount(); ++c) {
                m_columnas << q.Fields(c)->FieldName();
                m_memo << EsCampoMemo(q.Fields(c));
                m_decimal << EsCampoDecimal(q.Fields(c));
            }
        } catch (const std::exception& e) {
            ClientDataSet1->Close();
            MensajeAdvertencia(QStringLiteral("¡Error! Motivo: ") + QString::fromUtf8(e.what()));
        }
    } else {
        MensajeAdvertencia(QStringLiteral("No ha sido posible realizar la búsqueda"));
    }
    q.Close();
    DBGrid1->setColumnCount(m_columnas.size());
    QStringList titulos;
    for (const QString& c : m_columnas)
        titulos << TituloColumnaResultado(c);
    DBGrid1->setHorizontalHeaderLabels(titulos);
    // The default width of memo columns goes on before the saved layout, so a width kept by the
    // user wins over it.
    for (int c = 0; c < m_columnas.size(); ++c)
        if (m_memo[c])
            DBGrid1->setColumnWidth(c, fGENEINIC ? fGENEINIC->ScaleValue(250) : 250);
    AplicarDisposicion();
    // Several fields shown: the rows come sorted by the first one, and a
    // title click then sorts the other way.
    QList<int> vistas;
    for (int i = 0; i < DBGrid1->horizontalHeader()->count(); ++i) {
        const int c = DBGrid1->horizontalHeader()->logicalIndex(i);
        if (!DBGrid1->isColumnHidden(c))
            vistas << c;
    }
    // Clears the arrow of the previous search, which may point to a column that no longer means
    // the same.
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The first column is the first as seen, so this has to come after the layout is applied. With
    // one visible column no index is made, and DBGrid1TitleClick then ignores clicks because
    // IndexName is empty.
    if (ClientDataSet1->Active() && vistas.size() > 1) {
        const QString campo = m_columnas[vistas.first()];
        ClientDataSet1->AddIndex(QStringLiteral("Por") + campo, campo);
        ClientDataSet1->SetIndexName(QStringLiteral("Por") + campo);
        DBGrid1->horizontalHeader()->setSortIndicator(vistas.first(), Qt::AscendingOrder);
    }
    // The rows have just been sorted upwards, so the first click on a title has to sort downwards.
    ProximaOrdenacion = QStringLiteral("Descendente");
    LlenarFilas();
    if (!m_filas.isEmpty())
        DBGrid1->selectRow(0);
    MostrarBotonMemo();
    QApplication::restoreOverrideCursor();
}

// Reads the dataset into two texts per cell: the complete one, kept in m_filas for results and
// colours, and the shorter one that is shown. It must run again after each change of the dataset's
// order, or row numbers and records would no longer match.
void TfGENEBUSG::LlenarFilas()
{
    // The grid shows the rows in the order of the result, so that the n-th
    // row of the grid is the n-th record of ClientDataSet1.
    DBGrid1->setRowCount(0);
    m_filas.clear();
    QList<QStringList> vistas;
    if (ClientDataSet1->Active()) {
        for (ClientDataSet1->First(); !ClientDataSet1->Eof(); ClientDataSet1->Next()) {
            QStringList fila, vista;
            for (int c = 0; c < m_columnas.size(); ++c) {
                const TField* f = ClientDataSet1->FieldByName(m_columnas[c]);
                // The values the result gives: a date key cut at the second
                // would name the chosen row's neighbour.
                fila << TextoCampoCompleto(*f);
                vista << TextoCeldaBusqueda(f);
            }
            m_filas << fila;
            vistas << vista;
        }
        // The reading loop leaves the dataset past its last record; it goes back to the first.
        ClientDataSet1->First();
    }
    DBGrid1->setRowCount(m_filas.size());
    for (int f = 0; f < m_filas.size(); ++f)
        for (int c = 0; c < m_columnas.size(); ++c) {
            auto* item = new QTableWidgetItem(vistas.value(f).value(c));
            // The item carries the number of its record. Code that needs the record reads it from
            // here and does not rely on the row's position.
            item->setData(Qt::UserRole, f);
            if (m_decimal[c])
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DBGrid1->setItem(f, c, item);
        }
    // New items have no colour of their own, so colouring has to follow the fill.
    Colorear();
}

// Sorts by the clicked column. The direction is shared by all columns and turns at each click:
// after a search, clicking Nombre sorts it downwards, and clicking Codigo next sorts that one
// upwards. Memo columns are ignored, and so are results without an index.
void TfGENEBUSG::DBGrid1TitleClick(int Columna)
{
    if (!ClientDataSet1->Active() || ClientDataSet1->IndexName().isEmpty() || Columna < 0 ||
        Columna >= m_columnas.size() || m_memo.value(Columna))
        return;
    // The rows chosen stay chosen in the new order.
    QList<TBookmark> elegidas;
    // Bookmarks are taken before the order changes, since row numbers would point to other records
    // afterwards.
    for (const QModelIndex& i : DBGrid1->selectionModel()->selectedRows())
        elegidas << ClientDataSet1->BookmarkAt(i.row());
    const QString campo = m_columnas[Columna];
    const bool descendente = ProximaOrdenacion == QLatin1String("Descendente");
    const QString indice = campo + (descendente ? QStringLiteral("Descendente") : QStringLiteral("Ascendente"));
    // The old index goes before the new one is made, so there is one at a time and its name, such
    // as "NombreDescendente", does not clash when the same column is clicked again later.
    ClientDataSet1->DeleteIndex(ClientDataSet1->IndexName());
    ClientDataSet1->AddIndex(indice, campo, descendente ? ixDescending : 0);
    ClientDataSet1->SetIndexName(indice);
    ProximaOrdenacion = descendente ? QStringLiteral("Ascendente") : QStringLiteral("Descendente");
    DBGrid1->horizontalHeader()->setSortIndicator(Columna, descendente ? Qt::DescendingOrder : Qt::AscendingOrder);
    LlenarFilas();
    // With several rows allowed, each row is compared by bookmark and marked again. With single
    // selection the first row of the new order is selected instead.
    if (DBGrid1->selectionMode() == QAbstractItemView::MultiSelection) {
        for (int f = 0; f < m_filas.size(); ++f)
            if (elegidas.contains(ClientDataSet1->BookmarkAt(f)))
                DBGrid1->selectionModel()->select(DBGrid1->model()->index(f, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current cell without touching the selection that was just restored.
        if (!m_filas.isEmpty())
            DBGrid1->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    } else if (!m_filas.isEmpty()) {
        DBGrid1->selectRow(0);
    }
    MostrarBotonMemo();
}

// Moves the "..." button to the current cell when that is a memo. It is called whenever the
// current cell changes and after each fill. The old button is removed first, so there is one at
// most.
void TfGENEBUSG::MostrarBotonMemo()
{
    // The button lives in the cell's index widget, which the grid deletes
    // with its rows; only a current memo cell gets one.
    if (m_botonMemo) {
        // The button's old cell is not remembered, so the grid is searched for it. Setting a null
        // widget makes the grid delete the old one.
        for (int f = 0; f < DBGrid1->rowCount(); ++f)
            for (int c = 0; c < DBGrid1->columnCount(); ++c)
                if (DBGrid1->indexWidget(DBGrid1->model()->index(f, c)))
                    DBGrid1->setIndexWidget(DBGrid1->model()->index(f, c), nullptr);
        m_botonMemo = nullptr;
    }
    const int f = DBGrid1->currentRow(), c = DBGrid1->currentColumn();
    if (f < 0 || c < 0 || !m_memo.value(c))
        return;
    // Created without a parent because setIndexWidget hands it to the grid, which then owns it
    // together with the button inside.
    auto* celda = new QWidget;
    auto* h = new QHBoxLayout(celda);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch();
    m_botonMemo = new QToolButton(celda);
    m_botonMemo->setObjectName(QStringLiteral("BotonMemo"));
    m_botonMemo->setText(QStringLiteral("..."));
    // The button takes no focus, so the grid goes on receiving the arrow keys and Enter after a
    // click.
    m_botonMemo->setFocusPolicy(Qt::NoFocus);
    h->addWidget(m_botonMemo);
    connect(m_botonMemo, &QToolButton::clicked, this, &TfGENEBUSG::DBGrid1EditButtonClick);
    DBGrid1->setIndexWidget(DBGrid1->model()->index(f, c), celda);
}

// Opens the whole text of the current memo. The tests cover a click that arrives when the result
// is closed or the cell is gone.
void TfGENEBUSG::DBGrid1EditButtonClick()
{
    const int f = DBGrid1->currentRow(), c = DBGrid1->currentColumn();
    if (f < 0 || c < 0 || !m_memo.value(c) || !ClientDataSet1->Active() || !DBGrid1->item(f, c))
        return;
    // Rows may be sorted in the grid: the item knows the dataset's row.
    ClientDataSet1->First();
    // MoveBy counts from the first record, so First has to come before it: a stored number 3 leads
    // to the fourth record.
    ClientDataSet1->MoveBy(DBGrid1->item(f, c)->data(Qt::UserRole).toInt());
    VisualizarCampoTexto(ClientDataSet1, QStringLiteral("Búsqueda General; Campo ") + m_columnas[c], m_columnas[c]);
}

// Asks for a value per field and then searches. Direct and limited searches take their conditions
// from the text, so the filter window is refused for them.
void TfGENEBUSG::pbFiltrarClick()
{
    const busqueda::Modo modo = busqueda::ModoDeTexto(TextoABuscar->text());
    if (modo == busqueda::Modo::Directa) {
        MensajeInformacion(QStringLiteral("No es posible filtrar registros en una búsqueda directa"));
        return;
    }
    if (modo == busqueda::Modo::Limitada) {
        MensajeInformacion(QStringLiteral("No es posible filtrar registros en una búsqueda limitada por campo"));
        return;
    }
    QString actuales = FiltroCampos;
    // Repeats until the user cancels or the filters have no errors. Cancelling leaves FiltroCampos
    // as it was before the window opened.
    for (;;) {
        const QString r = EditarRegistroINI(FiltroCamposInicial, actuales, QStringLiteral("Filtrado por campos"),
                                            QStringLiteral("Campo;Valor"), QString(),
                                            QStringLiteral("Accion=CancelacionEfectiva"));
        if (r.startsWith(QLatin1String("Cancelada")))
            return;
        TStringList l;
        l.SetText(r);
        const QStringList errores = busqueda::ErroresFiltros(l, ListaCampos);
        if (errores.isEmpty()) {
            FiltroCampos = r;
            pbBuscarClick();
            return;
        }
        for (const QString& e : errores)
            MensajeAdvertencia(e);
        // The rejected text is offered again, so the user corrects it and need not type it anew.
        actuales = r;
    }
}

// Edits the search settings as "name=value" lines. The same names appear in the current values, in
// the defaults, in the option lists and in the reading of the answer below, so a name changed in
// one place must be changed in all of them.
void TfGENEBUSG::pbConfigurarClick()
{
    const QString actual = QStringLiteral("Número Máximo de Registros a Mostrar=") + NumeroMaximoRegistros + CRLF
                           + QStringLiteral("Tiempo de Espera Máximo=") + TiempoEspera + CRLF
                           + QStringLiteral("Modalidad de Búsqueda por Defecto=") + ModalidadPorDefecto + CRLF
                           + QStringLiteral("Mostrar Resultados Siempre=") + MostrarResultadosSiempre + CRLF
                           + QStringLiteral("Formato de Rejilla=") + FormatoRejilla;
    const QString r = EditarRegistroINI(
        QStringLiteral("Número Máximo de Registros a Mostrar=100\r\nTiempo de Espera Máximo=5\r\nModalidad de Búsqueda "
                       "por Defecto=Auto\r\nMostrar Resultados Siempre=NO\r\nFormato de Rejilla=Auto"),
        actual, QStringLiteral("Configuración de la búsqueda"), QStringLiteral("Parámetro;Valor"),
        QStringLiteral("Número Máximo de Registros a Mostrar=100,1000,10000,Todos\r\nTiempo de Espera Máximo=1,5,15,30,"
                       "Ilimitado\r\nModalidad de Búsqueda por Defecto=Auto,Directa,Comprehensiva,Restrictiva,Limitada,"
                       "Filtrado\r\nMostrar Resultados Siempre=SI,NO\r\nFormato de Rejilla=Auto,Personalizado"),
        QStringLiteral("Accion=CancelacionEfectiva\r\nFormato=0,0,350,0"));
    if (r.startsWith(QLatin1String("Cancelada")))
        return;
    TStringList l;
    l.SetText(r);
    NumeroMaximoRegistros = l.Values(QStringLiteral("Número Máximo de Registros a Mostrar"));
    TiempoEspera = l.Values(QStringLiteral("Tiempo de Espera Máximo"));
    const QString modo = l.Values(QStringLiteral("Modalidad de Búsqueda por Defecto"));
    ModalidadPorDefecto = modo;
    MostrarResultadosSiempre = l.Values(QStringLiteral("Mostrar Resultados Siempre"));
    FormatoRejilla = l.Values(QStringLiteral("Formato de Rejilla"));
    if (FormatoRejilla.isEmpty())
        FormatoRejilla = QStringLiteral("Auto");
    // Saved at once, so the settings are kept even if the search window is later cancelled.
    GuardarConfiguracionBusqueda();
    // "Auto" stands for the mode last used. A mode of "Filtrado" matches none of the cases below
    // and leaves the present text as it is; BusquedaGeneral acts on it when the window opens.
    const QString efectivo = modo == QLatin1String("Auto") ? CfgModalidadBusqueda : modo;
    if (efectivo == QLatin1String("Directa") || efectivo == QLatin1String("Restrictiva")
        || efectivo == QLatin1String("Comprehensiva"))
        ConmutarATipoBusqueda(efectivo.left(1));
    else if (efectivo == QLatin1String("Limitada")) {
        // A field already named in the text has priority over the remembered one. If neither
        // exists, ConmutarATipoBusqueda gets an empty field and falls back to "Clave2".
        const QString campo = busqueda::CampoLimitada(TextoABuscar->text());
        if (!campo.isEmpty())
            CfgBusquedaLimitada = campo;
        ConmutarATipoBusqueda(QStringLiteral("L>>") + CfgBusquedaLimitada);
    }
    // Going back to "Auto" forgets the stored layout, so the next search shows the columns in the
    // order of its result.
    if (FormatoRejilla == QLatin1String("Auto"))
        CfgDBGridColumns.clear();
}

namespace {
// The position in this list is the number of the setting: TextoConfiguracion pairs it with its
// list of values and LeerConfiguracionBusqueda asks for settings by it. A new setting goes at the
// end, and both methods have to be extended.
const char* const kAjustes[] = {"Número Máximo de Registros a Mostrar", "Tiempo de Espera Máximo",
                                "Modalidad de Búsqueda por Defecto", "Mostrar Resultados Siempre", "Formato de Rejilla"};
}

// Writes the settings as one text with a bracketed piece per setting. The mode carries its details
// after ">>": "Auto>>Limitada>>Nombre" for an automatic mode last used on Nombre,
// "Limitada>>Nombre" for a fixed one.
QString TfGENEBUSG::TextoConfiguracion() const
{
    QString modalidad = ModalidadPorDefecto;
    if (ModalidadPorDefecto == QLatin1String("Auto")) {
        modalidad = QStringLiteral("Auto>>") + CfgModalidadBusqueda;
        if (CfgModalidadBusqueda == QLatin1String("Limitada"))
            modalidad += QStringLiteral(">>") + CfgBusquedaLimitada;
    } else if (ModalidadPorDefecto == QLatin1String("Limitada")) {
        modalidad = QStringLiteral("Limitada>>") + busqueda::CampoLimitada(TextoABuscar->text());
    }
    QString rejilla = QStringLiteral("Auto");
    if (FormatoRejilla == QLatin1String("Personalizado")) {
        // Before any search the grid has no columns: the saved layout stays.
        const QStringList disposicion = DBGrid1->columnCount() > 0 ? DisposicionRejilla() : CfgDBGridColumns;
        // The columns are joined with semicolons, as in "Nombre 200;Codigo 80".
        rejilla = disposicion.join(QLatin1Char(';'));
    }
    // The order must be that of kAjustes, because the loop takes name and value by the same
    // number.
    const QStringList valores = {NumeroMaximoRegistros, TiempoEspera, modalidad, MostrarResultadosSiempre, rejilla};
    QString r;
    for (int i = 0; i < 5; ++i) {
        // A setting without a value is left out, not written empty.
        if (valores[i].isEmpty())
            continue;
        r += QLatin1Char('(') + fGENEINIC->GetAcronimoParametroCfg(QString::fromUtf8(kAjustes[i])) + QLatin1Char(':')
             + valores[i] + QLatin1Char(')');
    }
    return r;
}

// Loads the user's settings for the current table. Every setting gets its default first, so a
// missing entry, or one without some of its pieces, leaves usable values and nothing from the
// table searched before. NombreTabla has to be set by then.
void TfGENEBUSG::LeerConfiguracionBusqueda()
{
    NumeroMaximoRegistros = QStringLiteral("100");
    TiempoEspera = QStringLiteral("5");
    ModalidadPorDefecto = QStringLiteral("Auto");
    CfgModalidadBusqueda = QStringLiteral("Comprehensiva");
    MostrarResultadosSiempre = QStringLiteral("NO");
    FormatoRejilla = QStringLiteral("Auto");
    CfgDBGridColumns.clear();
    CfgBusquedaLimitada.clear();
    DBGrid1Modificado = false;
    if (!ModuloDatos || !fGENEINIC)
        return;
    // A table name with arguments is cut at the bracket: "Ventas(2024)" uses the entry of
    // "Ventas". GuardarConfiguracionBusqueda cuts it the same way, so both meet at one entry.
    const QString clave = NombreTabla.section(QLatin1Char('('), 0, 0);
    const QString entrada = busqueda::EntradaConfiguracion(
        ModuloDatos->LeerConfiguracionUsuario(fGENEINIC->CodigoUsuarioActual, QStringLiteral("DatosBusquedaG")), clave);
    // Gives the text of setting i up to its closing bracket, or an empty text when the entry lacks
    // it. The tests below take empty as "keep the default".
    auto valor = [&](int i) {
        const QString marca = QLatin1Char('(') + fGENEINIC->GetAcronimoParametroCfg(QString::fromUtf8(kAjustes[i])) + QLatin1Char('=');
        const int p = entrada.indexOf(marca);
        return p < 0 ? QString() : entrada.mid(p + marca.size()).section(QLatin1Char(')'), 0, 0);
    };
    if (!valor(0).isEmpty())
        NumeroMaximoRegistros = valor(0);
    if (!valor(1).isEmpty())
        TiempoEspera = valor(1);
    const QString modalidad = valor(2);
    // "Auto>>Limitada>>Nombre" leaves the mode on Auto, with Limitada as the last one used and
    // Nombre as its field. "Limitada>>Nombre" fixes the limited mode on that field. Any other text
    // is taken whole as the mode.
    if (modalidad.startsWith(QLatin1String("Auto"))) {
        const QString ultima = modalidad.section(QStringLiteral(">>"), 1, 1);
        if (!ultima.isEmpty())
            CfgModalidadBusqueda = ultima;
        if (ultima == QLatin1String("Limitada"))
            CfgBusquedaLimitada = modalidad.section(QStringLiteral(">>"), 2, 2);
    } else if (modalidad.startsWith(QLatin1String("Limitada"))) {
        ModalidadPorDefecto = QStringLiteral("Limitada");
        CfgBusquedaLimitada = modalidad.section(QStringLiteral(">>"), 1, 1);
    } else if (!modalidad.isEmpty()) {
        ModalidadPorDefecto = modalidad;
    }
    if (!valor(3).isEmpty())
        MostrarResultadosSiempre = valor(3);
    const QString rejilla = valor(4);
    // Anything except "Auto" is a list of columns, so its presence alone means that the layout is
    // the user's own.
    if (!rejilla.isEmpty() && rejilla != QLatin1String("Auto")) {
        CfgDBGridColumns = rejilla.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        FormatoRejilla = QStringLiteral("Personalizado");
    }
}

// Stores the settings of the current table for the current user. Nothing is stored when the
// start-up settings turn this off, for tables of the general database, or before a table has been
// set.
void TfGENEBUSG::GuardarConfiguracionBusqueda()
{
    if (!ModuloDatos || !fGENEINIC || StartupSettings().DesactivarIndicesPorUsuarioEnBusquedas || EsTablaBDGeneral(NombreTabla)
        || NombreTabla.isEmpty())
        return;
    const QString usuario = fGENEINIC->CodigoUsuarioActual;
    bool cambiado = false;
    // The user's text holds the entries of several tables. It is read again here and just this
    // table's entry is replaced, so the others stay as they are; it is written back only if
    // something changed.
    const QString texto = busqueda::SustituirEntradaConfiguracion(
        ModuloDatos->LeerConfiguracionUsuario(usuario, QStringLiteral("DatosBusquedaG")),
        NombreTabla.section(QLatin1Char('('), 0, 0), TextoConfiguracion(), cambiado);
    if (cambiado)
        ModuloDatos->GrabarConfiguracionUsuario(usuario, QStringLiteral("DatosBusquedaG"), texto);
}

// Runs the whole general search for a table and returns the chosen record as text, empty if
// cancelled. Opciones is a text in which words such as "Multiseleccion" or "Simplificada" are
// looked for. The order matters: the table name comes first, then the field lists, then the
// settings that depend on the table, then the mode, and only then a possible first search.
QString TfGENEBUSG::BusquedaGeneral(const QString& Tabla, const QString& Filtro, const QString& Opciones)
{
    m_tipoObjeto = TModuloDatos::TipoObjetoSQLServer(Tabla, QStringLiteral("Database"));
    const bool multiple = Opciones.contains(QLatin1String("Multiseleccion"));
    const bool simplificada = Opciones.contains(QLatin1String("Simplificada"));
    PanelToolBar->setVisible(!simplificada);
    PanelBuscar->setVisible(!simplificada);
    DBGrid1->setSelectionMode(multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    NombreTabla = TModuloDatos::NombreTablaOriginal(Tabla);
    // The value ends at the next comma or line end: "Titulo=Clientes,Multiseleccion" gives the
    // title "Clientes". The 7 is the length of "Titulo=", and the 12 used further down that of
    // "DatoABuscar=".
    const int titulo = Opciones.indexOf(QLatin1String("Titulo="));
    setWindowTitle(titulo >= 0 ? Opciones.mid(titulo + 7).section(QLatin1Char(','), 0, 0).section(QLatin1Char('\r'), 0, 0)
                               : QStringLiteral("Búsqueda General en la tabla ") + NombreTabla);
    ListaCampos.clear();
    // The entries keep their type after the name, which Colorear reads later. Fields hidden from
    // the current user are left out of this list.
    for (const QString& l : TModuloDatos::NombreCamposTabla(NombreTabla, QStringLiteral("CfgExtendida")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!ModuloDatos || !ModuloDatos->EsCampoNoVisibleUsuarioActual(l.section(QLatin1Char(','), 0, 0)))
            ListaCampos << l;
    const int dato = Opciones.indexOf(QLatin1String("DatoABuscar="));
    {
        const QSignalBlocker b(TextoABuscar);
        TextoABuscar->setText(dato >= 0 ? Opciones.mid(dato + 12).section(QLatin1Char(','), 0, 0) : QString());
    }
    FiltroRestrictivo = Filtro;
    // Builds the empty filter, one line per field: fields Codigo and Nombre give "Codigo=" and
    // "Nombre=", each ended by CRLF. LimpiarBusqueda goes back to this text.
    FiltroCamposInicial.clear();
    for (const QString& c : TModuloDatos::NombreCamposTabla(NombreTabla, QStringLiteral("CfgExtendida")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        FiltroCamposInicial += c.section(QLatin1Char(','), 0, 0) + QLatin1Char('=') + CRLF;
    FiltroCampos = FiltroCamposInicial;
    LeerConfiguracionBusqueda();
    const QString modo = ModalidadPorDefecto == QLatin1String("Auto") ? CfgModalidadBusqueda : ModalidadPorDefecto;
    // A text given by the caller decides the mode by its own mark. With an empty text the
    // configured mode is used, and any mode without a case of its own starts as comprehensive.
    if (!TextoABuscar->text().isEmpty())
        ConmutarATipoBusqueda(busqueda::LetraModo(busqueda::ModoDeTexto(TextoABuscar->text())));
    else if (modo == QLatin1String("Directa") || modo == QLatin1String("Restrictiva"))
        ConmutarATipoBusqueda(modo.left(1));
    else if (modo == QLatin1String("Limitada"))
        ConmutarATipoBusqueda(QStringLiteral("L>>") + CfgBusquedaLimitada);
    else
        ConmutarATipoBusqueda(QStringLiteral("C"));
    // The window may still hold the previous call's result. Closing it keeps the select button
    // from accepting a record of another table.
    ClientDataSet1->Close();
    DBGrid1->clear();
    DBGrid1->setRowCount(0);
    m_filas.clear();
    bool buscada = false;
    // A filter from the caller, or the setting to show results at once, searches before the window
    // opens. In the "Filtrado" mode the filter window comes up first instead.
    if (!Filtro.isEmpty() || MostrarResultadosSiempre == QLatin1String("SI")) {
        pbBuscarClick();
        buscada = true;
    } else if (ModalidadPorDefecto == QLatin1String("Filtrado")) {
        pbFiltrarClick();
    }
    // A short result is picked from the grid at once; a long one is narrowed first.
    if (buscada && ClientDataSet1->Active() && ClientDataSet1->RecordCount() <= 10)
        DBGrid1->setFocus();
    else {
        TextoABuscar->setFocus();
        TextoABuscar->end(false);
    }
    const int resultado = Interaction().execDialog(*this);
    // A simplified search hides these panels. They are shown again so that the window is left in
    // its full form.
    PanelToolBar->setVisible(true);
    PanelBuscar->setVisible(true);
    // Closing keeps the settings, the mode last used among them.
    if (ModalidadPorDefecto == QLatin1String("Auto"))
        CfgModalidadBusqueda = lbTipoBusqueda->text().section(QLatin1Char(' '), 1, 1);
    // Asked only after columns were dragged; changing just their width does not set the flag.
    // Answering "SI" turns the layout into a custom one before the settings are saved below.
    if (FormatoRejilla != QLatin1String("Personalizado") && DBGrid1Modificado) {
        QString respuesta;
        MensajeConfirmacion(QStringLiteral("Ha cambiado el orden de las columnas de la rejilla. ¿Desea que las búsquedas "
                                           "en la tabla actual mantengan estos cambios?"),
                            QStringLiteral("NO"), respuesta);
        if (respuesta == QLatin1String("SI")) {
            FormatoRejilla = QStringLiteral("Personalizado");
            MensajeInformacion(QStringLiteral("Si desea volver al formato original, cambie el Formato de Rejilla al modo "
                                              "Auto en la configuración de la búsqueda"));
        }
    }
    // Saved before looking at the outcome, so a cancelled search keeps its settings as well.
    GuardarConfiguracionBusqueda();
    if (resultado != QDialog::Accepted)
        return QString();

    const QStringList clave = TModuloDatos::NombreCamposIndice(NombreTabla, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Gives a key field's value by name, or an empty text when the result lacks that column or
    // there is no such row.
    auto valor = [&](int fila, const QString& campo) {
        const int c = m_columnas.indexOf(campo);
        return c < 0 ? QString() : m_filas.value(fila).value(c);
    };
    QList<int> filas;
    for (const QModelIndex& i : DBGrid1->selectionModel()->selectedRows())
        filas << DBGrid1->item(i.row(), 0)->data(Qt::UserRole).toInt();
    // Without a selected row the current one is used, provided that it has items.
    if (filas.isEmpty() && DBGrid1->currentRow() >= 0 && DBGrid1->item(DBGrid1->currentRow(), 0))
        filas << DBGrid1->item(DBGrid1->currentRow(), 0)->data(Qt::UserRole).toInt();
    // An open result without rows is chosen all the same: its key fields
    // are empty.
    if (filas.isEmpty() && multiple)
        return QString();
    // Selected rows come in the order they were marked; sorting returns them in the order of the
    // result.
    std::sort(filas.begin(), filas.end());
    const int elegida = filas.isEmpty() ? -1 : filas.first();
    QStringList lineas;
    // Several rows: one line per row, with the key values joined by a bar. Rows with keys A, 1 and
    // B, 7 give "A|1" and "B|7".
    if (multiple) {
        for (int f : filas) {
            QStringList v;
            for (const QString& k : clave)
                v << valor(f, k);
            lineas << v.join(QLatin1Char('|'));
        }
    } else if (m_tipoObjeto == QLatin1String("Table")) {
        // A table without a key is identified by the first column of its row.
        if (clave.isEmpty())
            lineas << m_filas.value(elegida).value(0);
        for (const QString& k : clave) {
            const QString v = valor(elegida, k);
            // One line per key field, with NULL for an empty one, so the number of lines stays
            // equal to the number of key fields: values "A" and empty give "A" and "NULL".
            lineas << (v.isEmpty() ? QStringLiteral("NULL") : v);
        }
    } else {
        // Anything that is not a table, a view for instance, returns its whole row as
        // "field=value" lines. Line breaks inside a value become a dot, since a break would start
        // a false new field. With no row chosen, the values come out as NULL.
        for (int c = 0; c < m_columnas.size(); ++c) {
            const QString v = m_filas.value(elegida).value(c);
            lineas << m_columnas[c] + QLatin1Char('=') + (v.isEmpty() ? QStringLiteral("NULL") : QString(v).replace(CRLF, QStringLiteral("·")));
        }
    }
    return lineas.join(CRLF);
}

// ------------------------------------------------------------ classic search

TfGENEBUSQ::TfGENEBUSQ(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEBUSQ"));
    setWindowTitle(QStringLiteral("Buscar"));
    Query1 = new TADOQuery(this);
    auto* v = new QVBoxLayout(this);
    auto* linea = new QHBoxLayout;
    DatoABuscar = new QLineEdit(this);
    DatoABuscar->setObjectName(QStringLiteral("DatoABuscar"));
    DatoABuscar->setToolTip(QStringLiteral("Introduzca aquí el dato a buscar"));
    pbConfigurar_PersonalizarBusqueda =
        Boton(this, "pbConfigurar_PersonalizarBusqueda", QStringLiteral("..."), QStringLiteral("Personalizar la búsqueda (F4)"));
    // Being checkable, the button itself holds whether the panel is open. Clicks and F4 both
    // toggle it, and its toggled signal updates the panel.
    pbConfigurar_PersonalizarBusqueda->setCheckable(true);
    linea->addWidget(new QLabel(QStringLiteral("Dato a Buscar"), this));
    linea->addWidget(DatoABuscar, 1);
    linea->addWidget(pbConfigurar_PersonalizarBusqueda);
    v->addLayout(linea);
    PanelPersonalizarBusqueda = new QWidget(this);
    PanelPersonalizarBusqueda->setObjectName(QStringLiteral("PanelPersonalizarBusqueda"));
    auto* opciones = new QHBoxLayout(PanelPersonalizarBusqueda);
    BusquedaAproximada = new QRadioButton(QStringLiteral("Búsqueda Aproximada"), PanelPersonalizarBusqueda);
    BusquedaParcial = new QRadioButton(QStringLiteral("Búsqueda Parcial"), PanelPersonalizarBusqueda);
    BusquedaFonetica = new QRadioButton(QStringLiteral("Búsqueda Fonética"), PanelPersonalizarBusqueda);
    BusquedaAproximada->setChecked(true);
    ListaCamposBusqueda = new QComboBox(PanelPersonalizarBusqueda);
    ListaCamposBusqueda->setObjectName(QStringLiteral("ListaCamposBusqueda"));
    NumeroMaximoRegistros = new QComboBox(PanelPersonalizarBusqueda);
    NumeroMaximoRegistros->setObjectName(QStringLiteral("NumeroMaximoRegistros"));
    NumeroMaximoRegistros->setEditable(true);
    NumeroMaximoRegistros->addItems({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"),
                                     QStringLiteral("1000"), QStringLiteral("Ilimitado")});
    ResultadosOrdenados = new QCheckBox(QStringLiteral("Mostrar Resultados Ordenados"), PanelPersonalizarBusqueda);
    ResultadosOrdenados->setChecked(true);
    MostrarCamposMemo = new QCheckBox(QStringLiteral("Mostrar Campos Memo"), PanelPersonalizarBusqueda);
    for (QWidget* w : {static_cast<QWidget*>(BusquedaAproximada), static_cast<QWidget*>(BusquedaParcial),
                       static_cast<QWidget*>(BusquedaFonetica), static_cast<QWidget*>(ListaCamposBusqueda),
                       static_cast<QWidget*>(NumeroMaximoRegistros), static_cast<QWidget*>(ResultadosOrdenados),
                       static_cast<QWidget*>(MostrarCamposMemo)})
        opciones->addWidget(w);
    PanelPersonalizarBusqueda->hide();
    v->addWidget(PanelPersonalizarBusqueda);
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // With this policy the grid shows the actions added to it as its right-click menu, so the
    // order of the calls below is the order of the menu.
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    v->addWidget(DBGrid1, 1);
    // Adds one entry to that menu. The action is returned because one caller needs to keep it.
    auto accion = [this](const char* nombre, const QString& texto, auto manejador) {
        auto* a = new QAction(texto, DBGrid1);
        a->setObjectName(QString::fromLatin1(nombre));
        DBGrid1->addAction(a);
        connect(a, &QAction::triggered, this, manejador);
        return a;
    };
    LetraPequena = accion("LetraPequena", QStringLiteral("&Letra Pequeña"), [this] { LetraPequenaClick(); });
    LetraPequena->setCheckable(true);
    // The check follows the click handler, not Qt's own toggling.
    LetraPequena->setChecked(false);
    accion("FiltrarRegistrosporValorIguala", QStringLiteral("Filtrar Registros por Valor &Igual a..."),
           [this] { FiltrarRegistrosporValorClick(QStringLiteral("=")); });
    accion("FiltrarRegistrosporValorDesde", QStringLiteral("Filtrar Registros por Valor &Desde..."),
           [this] { FiltrarRegistrosporValorClick(QStringLiteral(">=")); });
    accion("FiltrarRegistrosporValorHasta", QStringLiteral("Filtrar Registros por Valor &Hasta..."),
           [this] { FiltrarRegistrosporValorClick(QStringLiteral("<=")); });
    accion("FiltrarRegistrosporValoresDesdeHasta1", QStringLiteral("&Filtrar Registros por Valores Desde-Hasta..."),
           [this] { FiltrarRegistrosporValoresDesdeHastaClick(); });
    accion("CancelarFiltros1", QStringLiteral("Cancelar Filtros"), [this] { CancelarFiltrosClick(); });
    accion("ListadoProgramable1", QStringLiteral("Listado &Programable..."), [this] { ListadoProgramableClick(); });
    auto* botones = new QHBoxLayout;
    pbConforme = Boton(this, "pbConforme", QStringLiteral("&Conforme"), QStringLiteral("Aceptar el dato indicado"));
    QPushButton* conforme = pbConforme;
    QPushButton* cancelar = Boton(this, "pbCancelar", QStringLiteral("C&ancelar"));
    botones->addStretch();
    botones->addWidget(conforme);
    botones->addWidget(cancelar);
    v->addLayout(botones);
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->SetSimplePanel(true);
    v->addWidget(StatusBar1);
    resize(700, 450);
    connect(DatoABuscar, &QLineEdit::returnPressed, this, &TfGENEBUSQ::pbBuscarClick);
    connect(conforme, &QPushButton::clicked, this, &TfGENEBUSQ::pbConformeClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, &TfGENEBUSQ::pbConformeClick);
    connect(pbConfigurar_PersonalizarBusqueda, &QPushButton::toggled, this,
            &TfGENEBUSQ::pbConfigurar_PersonalizarBusquedaClick);
    connect(MostrarCamposMemo, &QCheckBox::clicked, this, &TfGENEBUSQ::MostrarCamposMemoClick);
    for (QRadioButton* r : {BusquedaAproximada, BusquedaParcial, BusquedaFonetica})
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            // A change of mode makes two buttons signal, the one released and the one pressed;
            // acting on the pressed one alone does the work once.
            if (!on)
                return;
            // Choosing the phonetic mode switches the sorting off. Leaving that mode does not
            // switch it on again.
            if (r == BusquedaFonetica)
                ResultadosOrdenados->setChecked(false);
            ActualizarStatusBar();
            DatoABuscar->setFocus();
        });
    connect(ListaCamposBusqueda, &QComboBox::currentIndexChanged, this, &TfGENEBUSQ::ActualizarStatusBar);
    connect(NumeroMaximoRegistros, &QComboBox::currentTextChanged, this, &TfGENEBUSQ::ActualizarStatusBar);
    // A choice made in either combo sends the user back to the value to search.
    for (QComboBox* c : {ListaCamposBusqueda, NumeroMaximoRegistros})
        connect(c, &QComboBox::activated, this, [this] { DatoABuscar->setFocus(); });
    // The window's keys reach it from whichever control has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

TfGENEBUSQ::~TfGENEBUSQ() = default;

// Handles the window's keys before the focused control sees them. The cases that depend on the
// control come first, and what is left goes to FormKeyDown; true means that the key was used.
bool TfGENEBUSQ::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab leaves the grid for the accept button. By default it would walk from cell to cell
        // through the whole result.
        if (o == DBGrid1 && k->key() == Qt::Key_Tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            pbConforme->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (o == DBGrid1 && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && DBGrid1->rowCount() > 0) {
            pbConformeClick();
            return true;
        }
        // Enter in a combo leads to the search text. An editable combo receives its keys in the
        // inner text box, so that one is compared too.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            for (QComboBox* c : {ListaCamposBusqueda, NumeroMaximoRegistros})
                if (o == c || (c->lineEdit() && o == c->lineEdit())) {
                    DatoABuscar->setFocus();
                    return true;
                }
        // The keypad's decimal key gives the decimal comma of the data.
        if (o == DatoABuscar && k->key() == Qt::Key_Period && (k->modifiers() & Qt::KeypadModifier)
            && !(fGENEINIC && fGENEINIC->DesactivarPuntoPorComaDecimal)) {
            DatoABuscar->insert(QStringLiteral(","));
            return true;
        }
        if (FormKeyDown(k->key(), k->modifiers()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

// Shortcuts that work from any control of the window. It returns true for the keys it takes, even
// when there is nothing to do, so that they do not reach the control.
bool TfGENEBUSQ::FormKeyDown(int Key, Qt::KeyboardModifiers Modificadores)
{
    const bool ctrl = Modificadores & Qt::ControlModifier;
    if (ctrl && Key >= Qt::Key_1 && Key <= Qt::Key_9) {
        // Ctrl+1 picks the first search field, Ctrl+2 the second, and so on. A number beyond the
        // end of the list changes nothing.
        const int i = Key - Qt::Key_1;
        if (i < ListaCamposBusqueda->count()) {
            ListaCamposBusqueda->setCurrentIndex(i);
            ActualizarStatusBar();
        }
        return true;
    }
    if (ctrl && Key == Qt::Key_L) {
        QFontDialog dialogo(DBGrid1->font(), this);
        if (Interaction().execDialog(dialogo) != QDialog::Accepted)
            return true;
        const QFont fuente = dialogo.currentFont();
        DBGrid1->setFont(fuente);
        DBGrid1->horizontalHeader()->setFont(fuente);
        QPalette p = DBGrid1->horizontalHeader()->palette();
        p.setColor(QPalette::ButtonText, ColorQt(fGENEINIC ? fGENEINIC->GetBetterColor(clNavy) : clNavy));
        DBGrid1->horizontalHeader()->setPalette(p);
        return true;
    }
    if (Modificadores & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (Key) {
    case Qt::Key_F2:
        // F2 goes to the second search field, if there is one, and to the phonetic mode.
        if (ListaCamposBusqueda->count() > 1)
            ListaCamposBusqueda->setCurrentIndex(1);
        BusquedaFonetica->setChecked(true);
        ActualizarStatusBar();
        return true;
    case Qt::Key_F3:
        (BusquedaAproximada->isChecked() ? BusquedaFonetica
         : BusquedaFonetica->isChecked() ? BusquedaParcial
                                         : BusquedaAproximada)
            ->setChecked(true);
        return true;
    case Qt::Key_F4:
        // Toggling the button emits its signal, which opens or closes the panel as a click would.
        pbConfigurar_PersonalizarBusqueda->toggle();
        return true;
    default:
        return false;
    }
}

// Shows or hides the options panel and, if the list of search fields is empty, fills it and loads
// the user's preference. Buscar empties the list and calls this for each table; later toggles find
// it filled and keep the user's choice.
void TfGENEBUSQ::pbConfigurar_PersonalizarBusquedaClick()
{
    PanelPersonalizarBusqueda->setVisible(pbConfigurar_PersonalizarBusqueda->isChecked());
    if (ListaCamposBusqueda->count() == 0) {
        m_inicializando = true;
        // The search fields: the primary key, each further index, then every column.
        QStringList items;
        // With the key "Serie;Numero", a second index on Cliente and the columns Serie, Numero,
        // Cliente and Fecha, the list is "Serie;Numero", Cliente, Serie, Numero, Fecha. Names
        // already listed are not repeated. The loop asks for Clave2, Clave3 and so on until one
        // comes back empty.
        QString clave = TModuloDatos::NombreCamposIndice(NombreTabla, QString());
        for (int i = 2; !clave.isEmpty(); ++i) {
            if (clave.endsWith(QLatin1Char(';')))
                clave.chop(1);
            if (!items.contains(clave))
                items << clave;
            clave = TModuloDatos::NombreCamposIndice(NombreTabla, QStringLiteral("Clave") + QString::number(i));
        }
        for (const QString& c : TModuloDatos::NombreCamposTabla(NombreTabla).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!items.contains(c))
                items << c;
        ListaCamposBusqueda->addItems(items);
        if (ModuloDatos) {
            QString campos;
            busqueda::ModoClasico modo;
            bool ordenados = true, memos = false;
            const QString preferencia = busqueda::EntradaConfiguracion(
                ModuloDatos->LeerConfiguracionUsuario(fGENEINIC->CodigoUsuarioActual, QStringLiteral("DatosBusqueda")),
                NombreTabla);
            if (!preferencia.isEmpty()) {
                // The mode has to be set before the sorting box: choosing the phonetic mode clears
                // that box, and the stored value then puts it back. Without a stored entry the
                // controls keep what they had.
                busqueda::LeerPreferenciaClasica(preferencia, campos, modo, ordenados, memos);
                (modo == busqueda::ModoClasico::Fonetica  ? BusquedaFonetica
                 : modo == busqueda::ModoClasico::Parcial ? BusquedaParcial
                                                          : BusquedaAproximada)
                    ->setChecked(true);
                ResultadosOrdenados->setChecked(ordenados);
                MostrarCamposMemo->setChecked(memos);
                // The combo is not editable, so a stored field that the table no longer offers is
                // ignored.
                if (!campos.isEmpty())
                    ListaCamposBusqueda->setCurrentText(campos);
            }
        }
        m_inicializando = false;
    }
    ActualizarStatusBar();
}

// Tells the user that the columns do not change by themselves: the box takes part when a search is
// run, not when it is clicked.
void TfGENEBUSQ::MostrarCamposMemoClick()
{
    if (m_inicializando)
        return;
    ActualizarStatusBar();
    MensajeInformacion(QStringLiteral("Para hacer efectiva esta opción debe escoger algún registro y volver a realizar la búsqueda"));
}

// Shows the mode and the search field in the status bar. The field takes the place of "$Campos",
// through fGENEINIC when it exists and by a plain replacement otherwise.
void TfGENEBUSQ::ActualizarStatusBar()
{
    const QString modo = BusquedaFonetica->isChecked()  ? QStringLiteral("Fonética")
                         : BusquedaParcial->isChecked() ? QStringLiteral("Parcial")
                                                        : QStringLiteral("Aproximada");
    const QString campos = TModuloDatos::GetCamposIdioma(ListaCamposBusqueda->currentText());
    const QString mensaje = QStringLiteral("Búsqueda ") + modo + QStringLiteral(" por $Campos");
    if (fGENEINIC)
        fGENEINIC->MensajeStatusBar(StatusBar1, mensaje, QStringLiteral("Campos=") + campos);
    else
        StatusBar1->SetSimpleText(QString(mensaje).replace(QStringLiteral("$Campos"), campos));
}

// Builds and runs the classic search, then fills the grid. With no search field there is nothing
// to search by and it returns at once. It is called by Enter in the text box and by Buscar before
// the window is shown.
void TfGENEBUSQ::pbBuscarClick()
{
    if (ListaCamposBusqueda->currentText().isEmpty())
        return;
    // With no text there is nothing to compare in the partial or phonetic modes, so the search
    // goes back to the approximate one.
    if (DatoABuscar->text().isEmpty())
        BusquedaAproximada->setChecked(true);
    DatoABuscar->setText(DatoABuscar->text().replace(QLatin1Char(','), QLatin1Char(';')));
    // A list of columns already set is used as it is. Otherwise it is every column, or those
    // without memos, turned from "A;B" into the "A,B" that a select list needs.
    if (CamposVisibles.isEmpty())
        CamposVisibles = MostrarCamposMemo->isChecked()
                             ? QStringLiteral("*")
                             : TModuloDatos::NombreCamposTabla(NombreTabla, QStringLiteral("SinMemos"))
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts)
                                   .join(QLatin1Char(','));
    busqueda::DatosSentenciaClasica d;
    d.DatoABuscar = DatoABuscar->text();
    d.CamposBusqueda = ListaCamposBusqueda->currentText();
    d.Modo = BusquedaFonetica->isChecked()  ? busqueda::ModoClasico::Fonetica
             : BusquedaParcial->isChecked() ? busqueda::ModoClasico::Parcial
                                            : busqueda::ModoClasico::Aproximada;
    d.Filtro = Filtro;
    d.CamposVisibles = CamposVisibles;
    d.NombreTabla = NombreTabla;
    d.ResultadosOrdenados = ResultadosOrdenados->isChecked();
    d.NumeroMaximoRegistros = NumeroMaximoRegistros->currentText();
    d.FormatoFechaSQL = AjustesSQL().FormatoFechaSQL;
    UltimaSentencia = busqueda::SentenciaBusquedaClasica(d);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The query is closed and its filter removed before the new text goes in, because the old
    // condition may name fields that the new result does not have. FiltroManual must be emptied
    // with it, as later conditions are added to it.
    Query1->Close();
    Query1->SetFiltered(false);
    Query1->SetFilter(QString());
    FiltroManual.clear();
    // Set on every search because the same query serves tables of either database.
    Query1->SetConnectionString(EsTablaBDGeneral(NombreTabla)
                                    ? fGENEINIC->GetADOConnectionString(StartupSettings().AliasBaseDatosGeneral, QString())
                                    : QString());
    Query1->SQL.SetText(UltimaSentencia);
    // A statement that fails leaves the query closed. The grid then comes out empty, and the user
    // gets the same message as for a search without matches.
    if (!TModuloDatos::EjecutarQuery(Query1, QStringLiteral("Open,Silencio")))
        Query1->Close();
    // The formats go on first, since LlenarRejilla takes the shown texts from the fields.
    PrepararCampos();
    LlenarRejilla();
    QApplication::restoreOverrideCursor();
    if (m_filas.isEmpty()) {
        // When Buscar searches before opening the window, an empty result is no news yet, so the
        // message waits for a search made by the user.
        if (isVisible())
            MensajeInformacion(QStringLiteral("No hay datos que coincidan con el criterio de búsqueda"));
        DatoABuscar->setFocus();
    } else {
        DBGrid1->selectRow(0);
        // A single search field shown third or later becomes the current column.
        const int c = m_columnas.indexOf(ListaCamposBusqueda->currentText());
        if (c >= 2)
            DBGrid1->setCurrentCell(0, c);
        DBGrid1->setFocus();
    }
}

// Gives the fields their display format: numbers by the template of their name, and dates or times
// by a handler that writes the text. It has to be repeated after each opening, as the fields
// belong to the result just read.
void TfGENEBUSQ::PrepararCampos()
{
    if (!Query1->Active())
        return;
    for (int c = 0; c < Query1->FieldCount(); ++c) {
        TField* f = Query1->Fields(c);
        if (auto* n = qobject_cast<TFloatField*>(f))
            n->DisplayFormat = TfGENEINIC::ReasignaPlantilla(f->FieldName());
        else if (auto* d = qobject_cast<TDateTimeField*>(f)) {
            // A field is taken as a time when its name contains HORA, in capitals or not; any
            // other date field is shown as a date.
            if (f->FieldName().contains(QLatin1String("HORA"), Qt::CaseInsensitive)) {
                d->EditMask.clear();
                d->DisplayFormat = QStringLiteral("HH:MM:SS");
                d->OnGetText = [](TField* s, QString& t, bool v) { TModuloDatos::GetTextHora(s, t, v); };
            } else {
                d->OnGetText = [](TField* s, QString& t, bool v) { TModuloDatos::GetTextFecha(s, t, v); };
            }
            // LlenarRejilla turns this number of characters into the column's width.
            d->SetDisplayWidth(10);
        }
    }
}

// Copies the query into the grid with two texts per cell: m_filas has what is shown and m_claves
// what is returned as the result. Both have the same rows and columns, so the current row of the
// grid is an index into either. It is used after a search and after each change of filter.
void TfGENEBUSQ::LlenarRejilla()
{
    m_columnas.clear();
    m_filas.clear();
    m_claves.clear();
    if (Query1->Active()) {
        // If reading fails midway, the rows read until then are kept and shown.
        try {
            for (int c = 0; c < Query1->FieldCount(); ++c)
                m_columnas << Query1->Fields(c)->FieldName();
            for (Query1->First(); !Query1->Eof(); Query1->Next()) {
                QStringList fila, clave;
                for (int c = 0; c < Query1->FieldCount(); ++c) {
                    const TField* f = Query1->Fields(c);
                    // A memo is put on one line, with its breaks turned into spaces; the other
                    // fields use the text given by their display format.
                    fila << (EsCampoMemo(f) ? f->AsString().replace(CRLF, QStringLiteral(" ")) : f->DisplayText());
                    clave << TextoResultado(f, fila.last());
                }
                m_filas << fila;
                m_claves << clave;
            }
            Query1->First();
        } catch (const std::exception&) {
        }
    }
    const bool pequena = LetraPequena->isChecked();
    QList<int> anchos;
    // Widths are noted before the grid is cleared, because with the small font they have to be put
    // back at the end.
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        anchos << DBGrid1->columnWidth(c);
    DBGrid1->clear();
    DBGrid1->setColumnCount(m_columnas.size());
    QStringList titulos;
    for (const QString& c : m_columnas)
        titulos << TituloColumnaResultado(c);
    DBGrid1->setHorizontalHeaderLabels(titulos);
    DBGrid1->setRowCount(m_filas.size());
    for (int f = 0; f < m_filas.size(); ++f)
        for (int c = 0; c < m_columnas.size(); ++c) {
            auto* item = new QTableWidgetItem(m_filas[f][c]);
            // Reading the query's fields here is sound because a closed query leaves no columns
            // and the loop does not run.
            if (EsCampoDecimal(Query1->Fields(c)))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DBGrid1->setItem(f, c, item);
        }
    // With the normal font the widths are worked out anew: 200 for memos and, for dates, the width
    // of a zero times the characters plus 8. Ten characters with a zero 7 wide give 78.
    for (int c = 0; c < m_columnas.size() && !pequena; ++c) {
        const TField* f = Query1->Fields(c);
        if (EsCampoMemo(f))
            DBGrid1->setColumnWidth(c, 200);
        else if (qobject_cast<const TDateTimeField*>(f))
            // The display width counts characters, as the grid's did.
            DBGrid1->setColumnWidth(c, DBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0')) * f->DisplayWidth() + 8);
    }
    // The rows of a filter keep the columns' widths (halved by the small font).
    if (pequena && anchos.size() == m_columnas.size())
        for (int c = 0; c < anchos.size(); ++c)
            DBGrid1->setColumnWidth(c, anchos[c]);
}

// Applies a condition to the open result and refills the grid; an empty condition removes the
// filter. If the condition is not accepted, the user is told and the previous one is put back, so
// FiltroManual and the query's filter agree again.
void TfGENEBUSQ::Filtrar(const QString& Condicion)
{
    if (!Query1->Active())
        return;
    const QString anterior = FiltroManual;
    FiltroManual = Condicion;
    try {
        // The filter is switched off while its text changes, so the records are filtered once,
        // with the finished condition.
        Query1->SetFiltered(false);
        Query1->SetFilter(FiltroManual);
        Query1->SetFiltered(!FiltroManual.isEmpty());
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible filtrar registros!"));
        FiltroManual = anterior;
        try {
            Query1->SetFiltered(false);
            Query1->SetFilter(FiltroManual);
            Query1->SetFiltered(!FiltroManual.isEmpty());
        } catch (const std::exception&) {
        }
    }
    LlenarRejilla();
    if (!m_filas.isEmpty())
        DBGrid1->selectRow(0);
}

// Asks for a value for the current column and adds the condition to those already there. After
// "(Codigo >= '100')", asking for Nombre equal to L'Olla gives "(Codigo >= '100') AND (Nombre =
// 'L''Olla')".
void TfGENEBUSQ::FiltrarRegistrosporValorClick(const QString& Operador)
{
    const int c = DBGrid1->currentColumn();
    if (!Query1->Active() || c < 0 || c >= m_columnas.size())
        return;
    const QString campo = m_columnas[c];
    // The question proposes the text of the current cell, so filtering by the value under the
    // cursor takes just an Enter.
    QString valor = DBGrid1->currentItem() ? DBGrid1->currentItem()->text() : QString();
    MensajePregunta((Operador == QLatin1String("=")    ? QStringLiteral("Introduzca el valor del campo ")
                     : Operador == QLatin1String(">=") ? QStringLiteral("Introduzca el valor Desde ")
                                                       : QStringLiteral("Introduzca el valor Hasta "))
                        + TituloColumnaResultado(campo),
                    valor);
    // An empty answer changes nothing and leaves the existing conditions working.
    if (valor.isEmpty())
        return;
    // The answer goes into the filter as a quoted value, inner quotes doubled.
    Filtrar((FiltroManual.isEmpty() ? QString() : FiltroManual + QStringLiteral(" AND ")) + QLatin1Char('(') + campo
            + QLatin1Char(' ') + Operador + QLatin1Char(' ') + db::QuoteSqlString(valor) + QLatin1Char(')'));
}

void TfGENEBUSQ::FiltrarRegistrosporValoresDesdeHastaClick()
{
    FiltrarRegistrosporValorClick(QStringLiteral(">="));
    FiltrarRegistrosporValorClick(QStringLiteral("<="));
}

// An empty condition switches the filter off and brings back the whole result of the last search,
// which need not be run again.
void TfGENEBUSQ::CancelarFiltrosClick() { Filtrar(QString()); }

// Switches the grid between its normal and its small font, with the columns at half or double
// width. Halving rounds up, so no column shrinks to nothing: 75 becomes 38 and later 76.
// LlenarRejilla keeps these widths while the small font is on.
void TfGENEBUSQ::LetraPequenaClick()
{
    const bool pequena = LetraPequena->isChecked();
    QFont fuente = DBGrid1->font();
    if (pequena) {
        // Remembered for the way back. A font measured in pixels has a point size of -1, and the
        // test above zero then leaves the size as it is.
        m_tamanoFuenteNormal = fuente.pointSize();
        // The standard font of the program's windows, two points smaller.
        const int estandar = QApplication::font().pointSize() - 2;
        // At least one point, since QFont does not accept a size of zero or less.
        fuente.setPointSize(std::max(1, fGENEINIC ? fGENEINIC->ScaleValue(estandar) : estandar));
    } else if (m_tamanoFuenteNormal > 0) {
        fuente.setPointSize(m_tamanoFuenteNormal);
    }
    DBGrid1->setFont(fuente);
    DBGrid1->horizontalHeader()->setFont(fuente);
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        DBGrid1->setColumnWidth(c, pequena ? (DBGrid1->columnWidth(c) + 1) / 2 : DBGrid1->columnWidth(c) * 2);
}

// Lists the records as they stand in the query, with the filter and order in use. Without an open
// result it does nothing.
void TfGENEBUSQ::ListadoProgramableClick()
{
    if (Query1->Active())
        Seam<ServicioListadoProgramable>::get().ListadoProgramableDataSet(
            Query1, QStringLiteral("L.Tabla"), QStringLiteral("Listado de la tabla ") + NombreTabla);
}

// Accepting and cancelling both end here, so the query is released and its filter removed
// whichever way the window closes. Resultado is a text of its own and survives, which lets Buscar
// return it afterwards.
void TfGENEBUSQ::done(int r)
{
    Query1->Close();
    Query1->SetFiltered(false);
    Query1->SetFilter(QString());
    FiltroManual.clear();
    QDialog::done(r);
}

// Builds the result from the key of the current row, or the first row if none is current, stores
// the search preferences and accepts. With no rows, or no text for the key, it closes as
// cancelled.
void TfGENEBUSQ::pbConformeClick()
{
    Resultado.clear();
    const int fila = DBGrid1->currentRow() >= 0 ? DBGrid1->currentRow() : 0;
    if (!m_filas.isEmpty()) {
        const QStringList clave =
            TModuloDatos::NombreCamposIndice(NombreTabla, QString()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList lineas;
        for (int k = 0; k < clave.size(); ++k) {
            const int c = m_columnas.indexOf(clave[k]);
            if (c < 0)
                continue;
            // The value comes from m_claves, not from the cell, because the shown text of a date
            // may have lost part of it.
            const QString v = m_claves.value(fila).value(c);
            // An empty last key field is written as NULL: "A" and empty give "A" and "NULL".
            // Earlier fields stay as they are, empty or not.
            lineas << (k + 1 == clave.size() && v.isEmpty() ? QStringLiteral("NULL") : v);
        }
        Resultado = lineas.join(CRLF);
    }
    if (Resultado.isEmpty()) {
        reject();
        return;
    }
    // Preferences are stored once a record has been chosen, so a cancelled search does not change
    // them. Tables of the general database are left out, and the start-up settings can turn the
    // storing off.
    if (!StartupSettings().DesactivarIndicesPorUsuarioEnBusquedas && !EsTablaBDGeneral(NombreTabla) && ModuloDatos) {
        const QString preferencia = busqueda::PreferenciaClasica(
            ListaCamposBusqueda->currentText(),
            BusquedaFonetica->isChecked()  ? busqueda::ModoClasico::Fonetica
            : BusquedaParcial->isChecked() ? busqueda::ModoClasico::Parcial
                                           : busqueda::ModoClasico::Aproximada,
            ResultadosOrdenados->isChecked(), MostrarCamposMemo->isChecked());
        const QString usuario = fGENEINIC->CodigoUsuarioActual;
        bool cambiado = false;
        const QString texto = busqueda::SustituirEntradaConfiguracion(
            ModuloDatos->LeerConfiguracionUsuario(usuario, QStringLiteral("DatosBusqueda")), NombreTabla, preferencia, cambiado);
        // The text holds the entries of other tables too; it is written back only if this one's
        // entry changed.
        if (cambiado)
            ModuloDatos->GrabarConfiguracionUsuario(usuario, QStringLiteral("DatosBusqueda"), texto);
    }
    accept();
}

// Runs the classic search for a table and returns the key of the chosen record, one field per
// line, or an empty text when cancelled. PosicionActual is the text to start searching from.
QString TfGENEBUSQ::Buscar(const QString& Tabla, const QString& FiltroLlamador, const QString& PosicionActual)
{
    NombreTabla = TModuloDatos::NombreTablaOriginal(Tabla);
    Filtro = FiltroLlamador;
    setWindowTitle(TModuloDatos::GetMsgIdioma(QStringLiteral("Buscar en la tabla")) + QLatin1Char(' ') + NombreTabla);
    // Emptying the list is what makes the call below fill it for this table and load its
    // preference. NombreTabla must already be set by then.
    ListaCamposBusqueda->clear();
    NumeroMaximoRegistros->setCurrentText(QStringLiteral("100"));
    pbConfigurar_PersonalizarBusquedaClick();
    DatoABuscar->setText(PosicionActual);
    // Rows of the previous table must go, or accepting without a search would return one of their
    // keys.
    DBGrid1->clear();
    DBGrid1->setRowCount(0);
    m_filas.clear();
    m_claves.clear();
    // The window opens with rows already loaded for tables of the general database, for a caller's
    // filter and for a starting text. In other cases the user's first search loads them.
    if (EsTablaBDGeneral(NombreTabla) || !Filtro.isEmpty() || (!PosicionActual.isEmpty()))
        pbBuscarClick();
    const int r = Interaction().execDialog(*this);
    DatoABuscar->clear();
    // The caller's filter lasts for one call and must not narrow the next table.
    Filtro.clear();
    return r == QDialog::Accepted ? Resultado : QString();
}

// Creates the filter window on the first call and returns the same one afterwards. It has no
// parent and is not deleted here, so callers must not delete it either.
TfGENEFILT& VentanaFiltro()
{
    if (!fGENEFILT)
        fGENEFILT = new TfGENEFILT;
    return *fGENEFILT;
}

// The copy window is also shared and created on first use. Because it is the same object each
// time, CopiarRegistrosEmpresas and SeleccionarEmpresasAConsolidar each set the panels they need.
TfGENECOPI& VentanaCopia()
{
    if (!fGENECOPI)
        fGENECOPI = new TfGENECOPI;
    return *fGENECOPI;
}
