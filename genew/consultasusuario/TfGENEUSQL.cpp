/*
 * Shows and runs one stored query in a window of its own. The opening function places the window
 * minimised and hands it the description; the window checks the user's right, loads the statement
 * and either runs it at once or, when it has variables, first builds a panel to ask for their
 * values. Rows go from the query component into a client data set, which feeds the grid, the
 * printing, the exports and the editing. The record set kept after each successful query is the
 * baseline that a save is compared against. Variables, labels and edit boxes are parallel lists
 * that share one index.
 */
#include "genew/consultasusuario/TfGENEUSQL.h"

#include "components/QZLDBGrid.h"
#include "components/QZLDataSource.h"
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/consultasusuario/ConsultaUsuario.h"
#include "genew/datamodule/ExportacionRegistros.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Colores.h"
#include "genew/helpers/Letras.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/informes/AlmacenInformes.h"
#include "genew/records/TfGENELPRO.h"
#include "genew/records/TfGENEPREV.h"
#include "genew/records/Visores.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Sizes in this window are written unscaled and pass through here; without the main form they are
// used as they stand.
int escala(int v) { return fGENEINIC ? fGENEINIC->ScaleValue(v) : v; }

QColor azulMarino()
{
    // The colour number holds red in its lowest byte and blue in its highest: 0x800000 splits into
    // red 0, green 0, blue 128. It is taken apart by hand because QColor's own integer form has
    // red and blue the other way round.
    const int c = fGENEINIC ? fGENEINIC->GetBetterColor(0x800000) : 0x800000;
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Leaves a text fit for an object name: "#Fecha$" becomes "Fecha".
QString sinMarcas(QString t)
{
    for (const QChar c : {QLatin1Char('$'), QLatin1Char('#'), QLatin1Char('&'), QLatin1Char('\r'), QLatin1Char('\n')})
        t.remove(c);
    return t;
}

QPushButton* boton(QWidget* padre, const char* nombre, const QString& texto, const QString& ayuda)
{
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setToolTip(ayuda);
    return b;
}

// In the tabbed child area every window fills its tab: maximised is the
// normal state there, and a window taken out of it (minimised or restored)
// takes the area's other windows with it.
bool enPestanas(const QWidget* w)
{
    // A window outside an MDI area fails the cast and counts as not tabbed, so callers may pass
    // any widget.
    const auto* sub = qobject_cast<const QMdiSubWindow*>(w);
    return sub && sub->mdiArea() && sub->mdiArea()->viewMode() == QMdiArea::TabbedView;
}

// The window in the normal state of the interface mode.
void mostrarNormal(QWidget* w)
{
    if (enPestanas(w)) {
        if (!w->isMaximized())
            w->showMaximized();
    } else if (w->isMinimized() || w->isMaximized()) {
        // Called only for a minimised or maximised window; one already in its normal state is left
        // alone.
        w->showNormal();
    }
}

void alinearCentro(QWidget* w)
{
    if (enPestanas(w))
        return;
    QWidget* principal = MainForm();
    if (!principal || principal == w)
        return;
    // move() counts from the parent, so a child window is centred in the area's viewport and a
    // window without parent by the main form's size. The lower limit of 0 keeps the top left
    // corner in view: an area 1000 wide and a window of 640 give x = 180, an area of 600 gives 0
    // instead of -20.
    QWidget* area = MainFormMdiArea() && w->parentWidget() ? static_cast<QWidget*>(MainFormMdiArea()->viewport()) : principal;
    w->move(std::max(0, (area->width() - w->width()) / 2), std::max(0, (area->height() - w->height()) / 2));
}

}  // namespace

TfGENEUSQL::TfGENEUSQL(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fGENEUSQL"));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    PanelBotones = new QFrame(this);
    PanelBotones->setObjectName(QStringLiteral("PanelBotones"));
    auto* lb = new QHBoxLayout(PanelBotones);
    pbEjecutar = boton(PanelBotones, "pbEjecutar", QStringLiteral("Ejecutar"), QStringLiteral("Ejecutar la sentencia SQL (F9)"));
    pbEditar = boton(PanelBotones, "pbEditar", QStringLiteral("Editar"), QStringLiteral("Activar/Desactivar Modificación de Datos"));
    pbEditar->setCheckable(true);
    pbGuardar_Cambios = boton(PanelBotones, "pbGuardar_Cambios", QStringLiteral("Guardar"),
                              QStringLiteral("Guardar los cambios realizados en la consulta"));
    pbImprimir = boton(PanelBotones, "pbImprimir", QStringLiteral("Imprimir"), QStringLiteral("Imprimir los datos (en impresora)"));
    pbImprimir2_Apaisado = boton(PanelBotones, "pbImprimir2_Apaisado", QStringLiteral("Apaisado"),
                                 QStringLiteral("Imprimir los datos (en impresora en formato apaisado)"));
    pbExportar = boton(PanelBotones, "pbExportar", QStringLiteral("Exportar"),
                       QStringLiteral("Exportar los datos a un fichero de texto (ASCII)"));
    pbExcel_Exportar = boton(PanelBotones, "pbExcel_Exportar", QStringLiteral("Excel"),
                             QStringLiteral("Exportar los datos a una Hoja Excel"));
    pbImportar = boton(PanelBotones, "pbImportar", QStringLiteral("Importar"),
                       QStringLiteral("Importar los datos desde un fichero de texto (ASCII)"));
    pbFont = boton(PanelBotones, "pbFont", QStringLiteral("Letra"), QStringLiteral("Cambio de Tipo de Letra (Pantalla e Impresora)"));
    pbSalir = boton(PanelBotones, "pbSalir", QStringLiteral("&Salir"), QStringLiteral("Salir"));
    for (QPushButton* b : {pbEjecutar, pbEditar, pbGuardar_Cambios, pbImprimir, pbImprimir2_Apaisado, pbExportar,
                           pbExcel_Exportar, pbImportar, pbFont})
        lb->addWidget(b);
    lb->addStretch();
    lb->addWidget(pbSalir);
    raiz->addWidget(PanelBotones);

    PanelParametros = new QFrame(this);
    PanelParametros->setObjectName(QStringLiteral("PanelParametros"));
    PanelParametros->setFrameShape(QFrame::StyledPanel);
    LBPanelParametros = new QLabel(PanelParametros);
    LBPanelParametros->setObjectName(QStringLiteral("LBPanelParametros"));
    LBPanelParametros->setAlignment(Qt::AlignCenter);
    PanelParametrosInterno = new QFrame(PanelParametros);
    PanelParametrosInterno->setObjectName(QStringLiteral("PanelParametrosInterno"));
    pbAplicar = new QPushButton(QStringLiteral("Aplicar"), PanelParametrosInterno);
    pbAplicar->setObjectName(QStringLiteral("pbAplicar"));
    raiz->addWidget(PanelParametros);
    Separador = new QFrame(this);
    Separador->setObjectName(QStringLiteral("Separador"));
    Separador->setFrameShape(QFrame::HLine);
    raiz->addWidget(Separador);

    PanelGrid = new QFrame(this);
    PanelGrid->setObjectName(QStringLiteral("PanelGrid"));
    auto* lg = new QVBoxLayout(PanelGrid);
    lg->setContentsMargins(0, 0, 0, 0);
    // The statement runs on QryConsultasSQL, but the grid reads ClientDataSet1 through
    // DataSource1. That is why the query can be closed after each run while its rows stay on
    // screen and can be edited.
    QryConsultasSQL = new TQZLQuery(this);
    QryConsultasSQL->setObjectName(QStringLiteral("QryConsultasSQL"));
    ClientDataSet1 = new TClientDataSet(this);
    ClientDataSet1->setObjectName(QStringLiteral("ClientDataSet1"));
    DataSource1 = new TQZLDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(ClientDataSet1);
    DataSource1->Loaded();
    DBGrid1 = new TQZLDBGrid(PanelGrid);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    DBGrid1->SetPopupMenu(PopupMenu1);
    DBGrid1->Loaded();
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->SetReadOnly(true);
    lg->addWidget(DBGrid1);
    raiz->addWidget(PanelGrid, 1);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    raiz->addWidget(StatusBar1);

    const struct {
        const char* nombre;
        const char* caption;
    } filtros[] = {{"FiltrarRegistrosporValorIgualA", "Filtrar Registros por Valor &Igual a..."},
                   {"FiltrarRegistrosporValorDesde", "Filtrar Registros por Valor &Desde..."},
                   {"FiltrarRegistrosporValorHasta", "Filtrar Registros por Valor &Hasta..."}};
    for (const auto& f : filtros) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(f.caption));
        a->setObjectName(QString::fromLatin1(f.nombre));
        // The action is captured as well because the handler receives it as the sender, which
        // tells the three filters apart.
        connect(a, &QAction::triggered, this, [this, a] {
            if (fGENEINIC)
                fGENEINIC->FiltrarRegistrosporValorClick(a, DBGrid1);
        });
    }
    QAction* cancelar = PopupMenu1->addAction(QStringLiteral("&Cancelar Filtros"));
    cancelar->setObjectName(QStringLiteral("CancelarFiltros"));
    connect(cancelar, &QAction::triggered, this, [this] {
        // Qt does not support exceptions that leave a slot, so a failure to clear the filter ends
        // here.
        try {
            if (TDataSet* d = DBGrid1->DataSet()) {
                d->SetFilter(QString());
                d->SetFiltered(false);
            }
        } catch (const std::exception&) {
        }
    });
    DBGrid1->OnEditButtonClick = [this](QObject*) { DBGrid1EditButtonClick(); };
    // Memo cells are painted again as a single line; for other types the function returns at once
    // and the cell stays as it was drawn.
    DBGrid1->OnDrawColumnCell = [](QObject*, QPainter& Canvas, const QRect& Rect, int, TColumn* Column,
                                   const QVariant& Value) {
        TField* f = Column ? Column->Field() : nullptr;
        if (!f || (f->DataType() != ftMemo && f->DataType() != ftWideMemo && f->DataType() != ftFmtMemo))
            return;
        QString texto = Value.toString();
        // The pair goes first, so that "a\r\nb" turns into "a b" with no carriage return left
        // behind.
        texto.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // One pixel is left free on each side, so the fill does not cover the edge of the cell.
        Canvas.fillRect(Rect.adjusted(1, 1, -1, -1), Canvas.background());
        Canvas.drawText(Rect.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, texto);
    };

    connect(pbEjecutar, &QPushButton::clicked, this, &TfGENEUSQL::pbEjecutarClick);
    connect(pbAplicar, &QPushButton::clicked, this, &TfGENEUSQL::pbEjecutarClick);
    connect(pbEditar, &QPushButton::clicked, this, &TfGENEUSQL::pbEditarClick);
    connect(pbGuardar_Cambios, &QPushButton::clicked, this, &TfGENEUSQL::pbGuardar_CambiosClick);
    connect(pbImprimir, &QPushButton::clicked, this, [this] { pbImprimirClick(false); });
    connect(pbImprimir2_Apaisado, &QPushButton::clicked, this, [this] { pbImprimirClick(true); });
    connect(pbExportar, &QPushButton::clicked, this, &TfGENEUSQL::pbExportarClick);
    connect(pbExcel_Exportar, &QPushButton::clicked, this, &TfGENEUSQL::pbExcel_ExportarClick);
    connect(pbImportar, &QPushButton::clicked, this, &TfGENEUSQL::pbImportarClick);
    connect(pbFont, &QPushButton::clicked, this, &TfGENEUSQL::pbFontClick);
    connect(pbSalir, &QPushButton::clicked, this, &TfGENEUSQL::pbSalirClick);

    // Editing, saving and importing are for those who may change the data
    // through the SQL console anyway.
    m_puedeModificar = fGENEINIC && ModificacionConsultasAutorizada(fGENEINIC->CodigoUsuarioActual);
    // The right is read once, here, and kept in m_puedeModificar; the run, the import and the save
    // test that field again, not just the state of the buttons.
    pbEditar->setEnabled(m_puedeModificar);
    // These need a result, so they stay off until EjecutarConsulta has one.
    for (QPushButton* b : {pbGuardar_Cambios, pbImportar, pbExportar, pbExcel_Exportar, pbImprimir, pbImprimir2_Apaisado})
        b->setEnabled(false);
    PanelParametros->hide();
    Separador->hide();
    resize(escala(640), escala(400));
    // the framework's standard keys, look and menus, as every window of the program
    if (fGENEINIC)
        fGENEINIC->ConfigurarForm(this);
    // The window stays out of sight until there is something to show; mostrarNormal brings it out,
    // once the panel is built or the rows have arrived.
    setWindowState(Qt::WindowMinimized);
}

bool TfGENEUSQL::event(QEvent* e)
{
    // a run's progress messages may have drawn over it while it was behind
    if (e->type() == QEvent::WindowActivate)
        update();
    return QWidget::event(e);
}

TfGENEUSQL::~TfGENEUSQL() = default;

// Inside the MDI area the frame is the parent sub-window, and title, size, state and closing have
// to be applied to it rather than to this widget.
QWidget* TfGENEUSQL::Ventana()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

QString TfGENEUSQL::ObtenerDescripcionOriginal(const QString& Caption)
{
    return DescripcionOriginalFiltro(kNombreTablaConsultas, Caption);
}

// Takes the query from its description to its first run. The order matters: the title is set
// first, then the right is checked, and only then is the statement read. Any failure up to that
// point returns with SentenciaSQL unset.
void TfGENEUSQL::EjecutarConsultaSQL(const QString& Descripcion)
{
    setWindowTitle(Descripcion);
    Ventana()->setWindowTitle(Descripcion);
    // With a language active the description arrives translated. The title keeps that text, while
    // the right and the FILTRO row are looked up by the original one.
    QString descripcion = Descripcion;
    if (fGENEINIC && !fGENEINIC->CodigoIdiomaActual.isEmpty())
        descripcion = ObtenerDescripcionOriginal(Descripcion);
    const QString usuario = fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString();
    std::optional<TConsultaUsuario> consulta;
    try {
        // The menus list only what the user may run, but a caller can name
        // any description.
        if (!ConsultaUsuarioAutorizada(descripcion, usuario)) {
            MensajeAdvertencia(QStringLiteral("¡No está autorizado a ejecutar la consulta ") + descripcion + QStringLiteral("!"));
            return;
        }
        consulta = LeerConsultaUsuario(descripcion);
    } catch (const std::exception& e) {
        MensajeAdvertencia(QString::fromUtf8(e.what()));
        return;
    }
    if (!consulta)
        return;
    // Kept in the members because pbEjecutarClick runs the same statement again from them.
    SentenciaSQL = consulta->Sentencia;
    Instrucciones = consulta->Instrucciones;
    m_variables = VariablesInforme(SentenciaSQL);
    // With variables nothing runs yet: the panel is shown and the run waits for Aplicar, Ejecutar
    // or F9.
    if (!m_variables.isEmpty()) {
        EsConsultaInteractiva = true;
        EjecutarConsultaInteractiva(SentenciaSQL, Instrucciones);
        return;
    }
    EsConsultaInteractiva = false;
    const QString r = EjecutarConsulta(SentenciaSQL, Instrucciones);
    // A failed run or a finished process has no rows to show, so the window closes; only a query
    // that succeeded leaves it open.
    if (!r.isEmpty() || !EsSentenciaConsulta(SentenciaSQL))
        CerrarVentana();
}

// Builds one label and one edit box per variable, hidden repeats included, so that position i
// means the same variable in m_variables, lbParametros and edParametros. ValidarValoresParametros
// depends on that.
void TfGENEUSQL::EjecutarConsultaInteractiva(const QString& Sentencia, const QString& Opciones)
{
    Q_UNUSED(Opciones);
    m_variables = VariablesInforme(Sentencia);
    // The controls of an earlier call are destroyed and the lists emptied together; otherwise the
    // lists would hold dangling pointers.
    qDeleteAll(lbParametros);
    qDeleteAll(edParametros);
    lbParametros.clear();
    edParametros.clear();
    int v = 0;
    for (const TVariableInforme& x : m_variables)
        if (!x.Oculta)
            ++v;
    // The widths follow from the layout below, where the button stands to the right of the last
    // visible field. One field ends at 1 + 104 + 140 = 245, and a gap of 4 and a button of 75
    // reach 324. With an even number the last field is in the right column and ends at 493, so the
    // button reaches 572. With 3, 5 and so on the button fits under the right column, and 494
    // covers both columns.
    const int ancho = v == 1 ? 325 : (v % 2 == 1 ? 494 : 573);
    // Two fields share a row of 24: three visible ones need (3 + 1) / 2 = 2 rows, 50 in height.
    // With none visible the height of one row is kept.
    int alto = 24 * ((v + 1) / 2) + 2;
    if ((v + 1) / 2 == 0)
        alto = 24 + 2;
    PanelParametrosInterno->setFrameShape(QFrame::NoFrame);
    PanelParametrosInterno->resize(escala(ancho), escala(alto));
    // The extra 30 hold the heading above the fields.
    PanelParametros->setFixedHeight(escala(30) + PanelParametrosInterno->height());

    int k = 0;
    QLineEdit* ultimo = nullptr;
    const QColor marino = azulMarino();
    for (int i = 0; i < m_variables.size(); ++i) {
        const TVariableInforme& x = m_variables[i];
        // A hidden repeat takes the place of the visible field before it and does not advance k,
        // so it leaves no gap in the layout.
        const int pos = x.Oculta ? std::max(0, k - 1) : k;
        auto* lb = new QLabel(x.Etiqueta, PanelParametrosInterno);
        lb->setObjectName(QStringLiteral("lb") + QString::number(i));
        // A style sheet, so that the theme's own sheet does not paint it over.
        lb->setStyleSheet(QStringLiteral("color: ") + marino.name());
        // Even positions go to the left column and odd ones to the right: position 3 gives x = 249
        // and y = 1 + 24 + 4 = 29, before scaling. The 4 lowers the label to the middle of its
        // field, which is placed 4 higher.
        lb->setGeometry(escala(pos % 2 == 0 ? 1 : 249), escala(1 + 24 * (pos / 2) + 4), escala(100), escala(13));
        auto* ed = new QLineEdit(x.Inicial, PanelParametrosInterno);
        // For a visible field the name ends before the first parenthesis of the entry; a repeat
        // keeps its whole entry.
        ed->setObjectName(sinMarcas(x.Oculta ? x.Entrada : x.Entrada.section(QLatin1Char('('), 0, 0)));
        ed->setGeometry(lb->x() + escala(104), lb->y() - escala(4), escala(140), escala(21));
        if (x.Oculta) {
            lb->hide();
            ed->hide();
            ed->setFocusPolicy(Qt::NoFocus);
        } else {
            ++k;
            ultimo = ed;
            // Needed when the panel is already on screen: Qt leaves a child added to a visible
            // parent hidden until it is shown.
            lb->show();
            ed->show();
        }
        lbParametros << lb;
        edParametros << ed;
    }
    if (ultimo)
        pbAplicar->setGeometry(ultimo->x() + ultimo->width() + escala(4), ultimo->y(), escala(75), ultimo->height());
    PanelParametros->show();
    Separador->show();
    ColocarPanelInterno();
    if (EsSentenciaConsulta(Sentencia)) {
        LBPanelParametros->setText(QStringLiteral("Introduzca los valores para la consulta"));
    } else {
        LBPanelParametros->setText(QStringLiteral("Introduzca los datos para realizar el proceso"));
        // A process yields no rows, so the controls that act on the grid are switched off and the
        // grid itself is hidden.
        pbFont->setEnabled(false);
        pbEditar->setEnabled(false);
        // Measured while the grid is still shown: this is the height the window gives up below.
        const int menos = PanelGrid->height() + Separador->height();
        PanelGrid->hide();
        Separador->hide();
        // The window has to leave the minimised state before its height is read, since that height
        // is the base for the new one. A tabbed window fills its tab and is not resized.
        mostrarNormal(Ventana());
        if (!enPestanas(Ventana()))
            Ventana()->resize(Ventana()->width(),
                              std::max(Ventana()->minimumSizeHint().height(), Ventana()->height() - menos));
    }
    mostrarNormal(Ventana());
    alinearCentro(Ventana());
    for (QLineEdit* ed : edParametros)
        if (!ed->isHidden()) {
            ed->setFocus();
            break;
        }
}

// The heading and the inner panel are in no layout, so they are placed by hand whenever the window
// changes size. The 8 added to the centre moves the fields down, clear of the heading.
void TfGENEUSQL::ColocarPanelInterno()
{
    LBPanelParametros->setGeometry(0, escala(2), PanelParametros->width(), escala(16));
    PanelParametrosInterno->move(std::max(0, (PanelParametros->width() - PanelParametrosInterno->width()) / 2),
                                 (PanelParametros->height() - PanelParametrosInterno->height()) / 2 + 8);
}

void TfGENEUSQL::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ColocarPanelInterno();
}

// Gathers the texts in the order of the variables and passes them to the check. With no panel
// built both lists are empty.
bool TfGENEUSQL::ValidarValoresParametros(QStringList& Valores)
{
    Valores.clear();
    for (QLineEdit* ed : edParametros)
        Valores << ed->text();
    // The leading :: picks the free function that shares this method's name.
    const bool ok = ::ValidarValoresParametros(m_variables, Valores);
    // The repeats show the value they run with.
    for (int i = 0; i < edParametros.size() && i < Valores.size(); ++i)
        if (m_variables[i].Oculta)
            edParametros[i]->setText(Valores[i]);
    return ok;
}

// Runs the statement and leaves the window in step with the outcome. Empty means success, or
// values that were not accepted; otherwise the error text is returned. From the moment the wait
// cursor is set there is no early return, so the clean-up at the end is reached after a failure
// too.
QString TfGENEUSQL::EjecutarConsulta(const QString& Sentencia, const QString& Opciones)
{
    QString resultado;
    // pbExportar also serves as this run's mark: it is switched off here, on again only when a
    // query succeeds, and read near the end to set the printing and Excel buttons.
    pbExportar->setEnabled(false);
    pbImportar->setEnabled(false);
    pbGuardar_Cambios->setEnabled(false);
    ClientDataSet1->Close();
    QryConsultasSQL->Close();
    if (fGENEINIC && fGENEINIC->Database)
        QryConsultasSQL->SetDatabaseName(fGENEINIC->Database->DatabaseName());
    m_variables = VariablesInforme(Sentencia);
    QStringList valores;
    // Leaves before the cursor and the progress message are set, so there is nothing to undo and
    // the user can correct the values in the panel.
    if (!ValidarValoresParametros(valores))
        return resultado;

    const bool consulta = EsSentenciaConsulta(Sentencia);
    // The button alone is not enough: without the right to modify, the run is treated as one
    // without editing.
    const bool editar = pbEditar->isChecked() && m_puedeModificar;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString texto = consulta ? QStringLiteral("Ejecutando la consulta...") : QStringLiteral("Procesando datos...");
    // The progress window disables the child windows while it is shown and
    // gives them back only when one of them was current as it opened: the
    // windows usable before the run are usable after it.
    QList<QPointer<QWidget>> habilitadas;
    if (QMdiArea* mdi = MainFormMdiArea())
        for (QMdiSubWindow* s : mdi->subWindowList())
            if (s->isEnabled())
                habilitadas << s;
    // An interactive query already has its window in view and uses the status bar; otherwise the
    // window is still minimised on the first run and the main form shows the message.
    if (EsConsultaInteractiva)
        StatusBar1->showMessage(texto);
    else if (fGENEINIC)
        fGENEINIC->MensajeProgreso(QStringLiteral("ON"), QStringLiteral("Consulta SQL"), texto);
    // A process always asks for a live query, a plain query only when its rows are to be edited.
    QryConsultasSQL->SetRequestLive(editar || !consulta);
    try {
        resultado = EjecutarSentenciaUsuario(*QryConsultasSQL, *ClientDataSet1, Sentencia, m_variables, valores);
        if (resultado.isEmpty() && consulta) {
            // The baseline for pbGuardar_CambiosClick. Each successful query replaces it, so a
            // save is compared with the latest read.
            m_leido = ClientDataSet1->Recordset();
            pbExportar->setEnabled(true);
            pbExcel_Exportar->setEnabled(true);
            pbImportar->setEnabled(editar);
            pbGuardar_Cambios->setEnabled(editar);
            // Has to come before the columns are measured, because it sets the font, the titles
            // and the widths.
            AplicarInstruccionesRejilla(Opciones);
            QWidget* w = Ventana();
            // Sized from its normal frame: a minimised one is a title bar.
            mostrarNormal(w);
            const int columnas = TModuloDatos::GeTQZLDBGridColumnsSize(DBGrid1);
            // Only the first result sizes the window, so later runs keep the size the user gave
            // it. With a window of 800 and columns adding up to 500, the width becomes 540 and is
            // then raised to 640; with columns of 900 it stays at 800.
            if (EsPrimeraConsulta && !enPestanas(w)) {
                int ancho = w->width();
                if (columnas < ancho)
                    ancho = columnas + escala(40);
                ancho = std::max(ancho, escala(640));
                if (EsConsultaInteractiva)
                    ancho = std::max(ancho, PanelParametrosInterno->width() + escala(40));
                w->resize(ancho, w->height());
                // An interactive window was already centred when its panel was shown.
                if (!EsConsultaInteractiva)
                    alinearCentro(w);
            }
            if (columnas < w->width())
                TModuloDatos::RedimensionarDBGrid(DBGrid1);
        } else if (resultado.isEmpty()) {
            MensajeInformacion(QStringLiteral("El proceso ha finalizado correctamente"));
        }
        // After a failure the flag stays set, so the first run that succeeds still sizes the
        // window.
        if (resultado.isEmpty())
            EsPrimeraConsulta = false;
    } catch (const std::exception&) {
        // Turned into a result instead of passed on, so that the steps below still put back the
        // cursor, the progress message and the windows.
        resultado = kErrorConsultaSQL;
    }
    QryConsultasSQL->Close();
    // The button's own state: the window itself is still disabled while the
    // progress window is up.
    const bool hayResultado = pbExportar->isEnabledTo(this);
    pbExcel_Exportar->setEnabled(hayResultado);
    pbImprimir->setEnabled(hayResultado);
    pbImprimir2_Apaisado->setEnabled(hayResultado);
    if (EsConsultaInteractiva)
        StatusBar1->clearMessage();
    else if (fGENEINIC)
        fGENEINIC->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    // Must follow the "OFF" message, since the progress window holds the child windows disabled
    // until then.
    for (const QPointer<QWidget>& w : habilitadas)
        if (w)
            w->setEnabled(true);
    // Override cursors form a stack in Qt, so each setOverrideCursor needs exactly one restore.
    QApplication::restoreOverrideCursor();
    // Comes after the run because the column titles have just been written again.
    if (fGENEINIC)
        fGENEINIC->SetInternacionalizacion(this, fGENEINIC->CodigoIdiomaActual);
    return resultado;
}

// Dresses the grid for a new result: first the font from the stored options, then title, width,
// button and display format for each column. The widths are computed from the font, which fixes
// that order.
void TfGENEUSQL::AplicarInstruccionesRejilla(const QString& Opciones)
{
    const QString fuente = GetValorTexto(QStringLiteral("Font"), Opciones);
    if (!fuente.isEmpty()) {
        QFont f = DBGrid1->font();
        // The option reads name, style, colour, size: "Arial,fsBold,clRed,10" gives bold Arial at
        // 10 points with red text. Parts that are missing come back empty from value(); an empty
        // name, colour or size leaves the current one, an empty style clears all four style flags.
        const QStringList partes = fuente.split(QLatin1Char(','));
        QString nombre = partes.value(0).trimmed();
        // This font name is replaced by the application's own family.
        if (nombre == QLatin1String("MS Sans Serif"))
            nombre = QApplication::font().family();
        if (!nombre.isEmpty())
            f.setFamily(nombre);
        const QString estilo = partes.value(1).trimmed();
        f.setBold(estilo == QLatin1String("fsBold"));
        f.setItalic(estilo == QLatin1String("fsItalic"));
        f.setUnderline(estilo == QLatin1String("fsUnderline"));
        f.setStrikeOut(estilo == QLatin1String("fsStrikeout"));
        QPalette p = DBGrid1->palette();
        if (!partes.value(2).trimmed().isEmpty()) {
            const int c = ColorDeNombre(partes.value(2).trimmed());
            p.setColor(QPalette::Text, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
        bool ok = false;
        const int tam = partes.value(3).trimmed().toInt(&ok);
        // Sizes 8 and 9 are replaced by the application's size, scaled, and others are taken as
        // written. The lower limit of 1 covers an application font set in pixels, whose
        // pointSize() is -1.
        if (ok && tam > 0)
            f.setPointSize(tam == 8 || tam == 9 ? std::max(1, escala(QApplication::font().pointSize())) : tam);
        DBGrid1->setFont(f);
        DBGrid1->setPalette(p);
        QFont t = f;
        DBGrid1->horizontalHeader()->setFont(t);
        QPalette ph = DBGrid1->horizontalHeader()->palette();
        ph.setColor(QPalette::ButtonText, azulMarino());
        DBGrid1->horizontalHeader()->setPalette(ph);
    }
    OcultarCamposNoVisiblesUsuario(this);
    // Pixels allowed per character in the grid's current font. If "A" is 7 wide this is 9, and a
    // field with a visual width of 10 gets a column of 90.
    const int letra = DBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('A')) + 2;
    TDBGridColumns& columnas = DBGrid1->Columns();
    for (int i = 0; i < columnas.Count(); ++i) {
        TColumn* c = columnas.Items(i);
        TField* f = c->Field();
        c->Title.Caption = TituloColumnaResultado(f ? f->DisplayLabel() : c->FieldName);
        c->ButtonStyle = cbsAuto;
        // A column without a field keeps its title and default button; the rest depends on the
        // field's type.
        if (!f)
            continue;
        const TFieldType t = f->DataType();
        if (t == ftMemo || t == ftWideMemo || t == ftFmtMemo) {
            // Pressing this button arrives at DBGrid1EditButtonClick, which opens the full text;
            // the cell itself shows one line in a fixed width.
            c->ButtonStyle = cbsEllipsis;
            c->Width = escala(200);
        } else {
            c->Width = AnchoVisualCampo(f) * letra;
        }
        if (t == ftFloat || t == ftBCD || t == ftCurrency) {
            if (auto* n = qobject_cast<TNumericField*>(f))
                n->DisplayFormat = TfGENEINIC::ReasignaPlantilla(f->FieldName());
        } else if (t == ftDateTime || t == ftDate) {
            // The type does not tell a time from a date here, so the name decides: "Hora_Entrada"
            // contains HORA once in capitals and is shown as a time, while other date fields are
            // shown as dates.
            if (f->FieldName().toUpper().contains(QLatin1String("HORA"))) {
                f->EditMask.clear();
                if (auto* d = qobject_cast<TDateTimeField*>(f))
                    d->DisplayFormat = QStringLiteral("HH:MM:SS");
                f->OnGetText = [](TField* s, QString& texto, bool mostrar) { TModuloDatos::GetTextHora(s, texto, mostrar); };
            } else {
                f->OnGetText = [](TField* s, QString& texto, bool mostrar) { TModuloDatos::GetTextFecha(s, texto, mostrar); };
            }
            f->SetDisplayWidth(10);
        }
    }
    // Called once, after the changes to the columns are complete.
    columnas.Changed();
}

// Switching editing off takes effect in the grid at once. Switching it on unlocks the grid, but
// Guardar and Importar are enabled only by the next successful run, as the message tells the user.
void TfGENEUSQL::ActivarModificacionDatos()
{
    const bool editar = pbEditar->isChecked() && m_puedeModificar;
    DBGrid1->SetReadOnly(!editar);
    if (!editar)
        pbImportar->setEnabled(false);
    QryConsultasSQL->SetRequestLive(editar);
    if (editar)
        MensajeInformacion(
            QStringLiteral("Para hacer efectiva la activación de la Modificación de Datos debe volver a ejecutar la consulta."));
}

// The statement is the stored one each time; with a panel, the values are read from it again.
void TfGENEUSQL::pbEjecutarClick() { EjecutarConsulta(SentenciaSQL, Instrucciones); }

void TfGENEUSQL::pbEditarClick() { ActivarModificacionDatos(); }

void TfGENEUSQL::pbGuardar_CambiosClick()
{
    if (!ClientDataSet1->Active() || !m_leido || !m_puedeModificar)
        return;
    try {
        // An edit still open on the current row has to be finished first, or the comparison would
        // not see it.
        ClientDataSet1->CheckBrowseMode();
        if (!fGENEINIC || !fGENEINIC->Database || !fGENEINIC->Database->Handle())
            return;
        // The table is worked out from the statement itself; a name that GrabarCambiosConsulta
        // refuses arrives as an exception and is shown below.
        GrabarCambiosConsulta(*fGENEINIC->Database->Handle(), TModuloDatos::GetMainSQLTable(SentenciaSQL), *m_leido,
                              *ClientDataSet1->Recordset());
        // Reached only when the save went through: the next one then starts from the rows as
        // saved. After an exception the old baseline stays and the user can try again.
        m_leido = ClientDataSet1->Recordset();
    } catch (const TConflictoGrabacion& e) {
        MensajeAdvertencia(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar los cambios!. Motivo: ") + QString::fromUtf8(e.what()));
    }
}

// Prints the rows on screen without running the query again, in the grid's current font. The
// report is local, so it exists only until the preview or the printing returns.
void TfGENEUSQL::pbImprimirClick(bool Apaisado)
{
    if (!ClientDataSet1->Active())
        return;
    TfGENELPRO listado;
    listado.SetDataSet(ClientDataSet1);
    listado.SetTitulo(windowTitle());
    listado.TieneWordWrap = true;
    listado.ColumnasConTotales = QStringLiteral("Todas");
    listado.SetApaisado(Apaisado);
    listado.LBFont = DBGrid1->font();
    if (!listado.QuickReport->Prepare())
        return;
    QString respuesta;
    MensajeConfirmacion(QStringLiteral("¿Desea realizar una visualización previa?"), QStringLiteral("NO"), respuesta);
    // Any answer other than "SI" prints straight away.
    if (respuesta == QLatin1String("SI"))
        MostrarPrevisualizacion(*listado.QuickReport, this);
    else
        ImprimirQR(*listado.QuickReport);
}

void TfGENEUSQL::pbExportarClick()
{
    if (ClientDataSet1->Active())
        ExportarRegistros(ClientDataSet1, nullptr, QStringLiteral("SQL.TXT"), QString());
}

void TfGENEUSQL::pbExcel_ExportarClick()
{
    if (ClientDataSet1->Active())
        ExportarRegistrosAExcel(ClientDataSet1, nullptr, QStringLiteral("SQL.XLS"), QString());
}

void TfGENEUSQL::pbImportarClick()
{
    // The same conditions that enable the button, tested again at the click together with an open
    // result.
    if (ClientDataSet1->Active() && m_puedeModificar && pbEditar->isChecked())
        ImportarRegistros(ClientDataSet1, nullptr, QStringLiteral("SQL.TXT"), QString());
}

void TfGENEUSQL::pbFontClick()
{
    QFont f = DBGrid1->font();
    // On cancel the grid stays as it was. A font chosen here also reaches the printout, and lasts
    // until a run whose options name a font sets that one again.
    if (!ServiciosVentanasPrograma().DialogoFuente(f))
        return;
    DBGrid1->setFont(f);
    DBGrid1->horizontalHeader()->setFont(f);
    QPalette ph = DBGrid1->horizontalHeader()->palette();
    ph.setColor(QPalette::ButtonText, azulMarino());
    DBGrid1->horizontalHeader()->setPalette(ph);
}

// Opens the text of the selected cell, to read or to edit depending on the grid. Failures end here
// silently and do not reach the event loop.
void TfGENEUSQL::DBGrid1EditButtonClick()
{
    try {
        TField* f = DBGrid1->SelectedField();
        if (!f)
            return;
        const QString titulo = QStringLiteral("Consultas SQL; Campo ") + f->FieldName();
        if (DBGrid1->ReadOnly()) {
            VisualizarCampoTexto(ClientDataSet1, titulo, f->FieldName());
            return;
        }
        // The data set must be in edit state before the field is assigned. The change stays in
        // ClientDataSet1; only Guardar writes it to the table.
        ClientDataSet1->Edit();
        QString texto = f->AsString();
        VisualizarAsignarCampoTexto(ClientDataSet1, titulo, f->FieldName(), texto);
        f->SetAsString(texto);
    } catch (const std::exception&) {
    }
}

void TfGENEUSQL::keyPressEvent(QKeyEvent* e)
{
    // Only F9 without modifiers runs the statement; every other key goes on to the base class.
    if (e->key() == Qt::Key_F9 && e->modifiers() == Qt::NoModifier) {
        pbEjecutarClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Closes the sub-window when there is one, since closing only this widget would leave its empty
// frame in the area. Deletion on close is deferred by Qt to the event loop, so the method that
// called this can still finish.
void TfGENEUSQL::CerrarVentana()
{
    m_cerrada = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TfGENEUSQL::pbSalirClick() { CerrarVentana(); }

// Creates the window, places it, registers the access and only then runs the query, so the run
// finds its frame and area in place. The window deletes itself on close, and the caller does not
// own it.
TfGENEUSQL* AbrirConsultaUsuario(const QString& Descripcion)
{
    auto* w = new TfGENEUSQL;
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (QMdiArea* mdi = MainFormMdiArea()) {
        QMdiSubWindow* sub = mdi->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A tab cannot be minimised; in a framed area the window waits as an
        // icon, at its size, until its result or its panel is there.
        if (mdi->viewMode() == QMdiArea::TabbedView) {
            sub->showMaximized();
        } else {
            sub->resize(sub->sizeHint().expandedTo(w->size()));
            sub->showMinimized();
        }
        // The current window, as every window opened: the progress of its run
        // gives back the child windows it holds to the one current then.
        mdi->setActiveSubWindow(sub);
    } else {
        w->showMinimized();
    }
    ServiciosVentanasPrograma().RegistrarAccesoAPrograma(w, QStringLiteral("Create"));
    // The run can close the window, and event handling during it can delete it; the pointer then
    // reads null and the caller gets null instead of a dangling address.
    QPointer<TfGENEUSQL> abierta = w;
    w->EjecutarConsultaSQL(Descripcion);
    return abierta.data();
}
