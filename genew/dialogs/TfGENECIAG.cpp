/*
 * Shows a chat window in which the user asks an AI service about the company's data, and renders
 * the talk as an HTML page in an embedded browser. A question goes from pbEnviarClick to a worker
 * thread in ExecuteRequest, which may ask for a SQL statement, run it on the main thread and ask
 * again for a readable answer. FinishRequest, back on the main thread, adds the result to
 * FTheConversation and redraws. Params, set before the first show, selects the mode. The busy and
 * printing flags hold back closing until the work is over.
 */
#include "genew/dialogs/TfGENECIAG.h"
#include "genew/ai/ConfiguracionIA.h"
#include "genew/dialogs/Dictado.h"
#include "genew/framework/MarcaDictado.h"

#include "genew/ai/ClienteIA.h"
#include "genew/ai/ConsultaIA.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/WebView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <unistd.h>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
// StartConversation compares AttachedFile with this whole text to decide whether the shared vector
// store applies, so a changed order or separator in one place alone would turn that path off.
const QString kCoreFiles = QStringLiteral("Database.txt;Forgkeys.txt;DBFuncs.txt");
const QString kSinConversacion = QStringLiteral("La conversación no ha sido iniciada.");

// Matches the beginning of the tag, so "Origen:GetTransactSQL(FullAccess)" counts as a SQL origin
// too.
bool EsOrigenSQL(const QString& p) { return p.contains(QLatin1String("Origen:GetTransactSQL")); }
bool EsOrigenGeneral(const QString& p) { return p.contains(QLatin1String("Origen:General")); }

// Reads the whole file as UTF-8 without its byte order mark. A file that cannot be opened throws
// with its absolute path, so the user sees which one was looked for.
QString LeerUtf8(const QString& archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileNotFoundException(QStringLiteral("No se encuentra el archivo %1").arg(QFileInfo(archivo).absoluteFilePath()));
    QByteArray b = f.readAll();
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    return QString::fromUtf8(b);
}

// Doubles inner quotes and wraps the text: O'Brien becomes 'O''Brien'. It is used to quote the
// user's question inside the second prompt, not to build a statement.
QString LiteralSQL(const QString& t) { return QLatin1Char('\'') + QString(t).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); }

QToolButton* Boton(QWidget* padre, const QString& nombre, const QString& texto, const QString& pista)
{
    auto* b = new QToolButton(padre);
    b->setObjectName(nombre);
    b->setText(texto);
    b->setToolTip(pista);
    b->setAutoRaise(true);
    return b;
}

// Defines the page's script object once per page; the window puts it in front
// of every script it runs there.
const char* const kGuionPagina = R"JS((function () {
if (window.KessarERPGeneciagScripts) return;
function post(m) { if (window.voskeltHost) window.voskeltHost.postMessage(JSON.stringify(m)); }
window.addEventListener('beforeprint', function () { post({type: 'print-start'}); });
window.addEventListener('afterprint', function () { post({type: 'print-end'}); });
function blocks() { return Array.prototype.slice.call(document.querySelectorAll('.ai-question')); }
function top(el) { return el.getBoundingClientRect().top + window.pageYOffset; }
function go(el, instant) {
  window.scrollTo({top: Math.max(0, top(el) - 24), behavior: instant ? 'auto' : 'smooth'});
}
window.KessarERPGeneciagScripts = {
  print: function () { window.print(); },
  navigateToQuestion: function (nav) {
    var b = blocks(); if (!b.length) return;
    var marker = window.pageYOffset + 24 + 1, t = null, i;
    if (nav === 'first') t = b[0];
    else if (nav === 'last') t = b[b.length - 1];
    else if (nav === 'next') { for (i = 0; i < b.length; i++) if (top(b[i]) > marker + 2) { t = b[i]; break; } if (!t) t = b[b.length - 1]; }
    else { for (i = b.length - 1; i >= 0; i--) if (top(b[i]) < marker - 2) { t = b[i]; break; } if (!t) t = b[0]; }
    go(t, false);
  },
  toggleSql: function (btn) {
    var el = document.getElementById(btn.getAttribute('data-target')); if (!el) return;
    var panel = el.parentElement, show = panel.style.display === 'none';
    panel.style.display = el.style.display = show ? 'block' : 'none';
    btn.textContent = show ? 'Ocultar SQL' : 'Mostrar SQL';
  },
  toggleTokenUsage: function (btn) {
    var el = document.getElementById(btn.getAttribute('data-target')); if (!el) return;
    var show = el.style.display === 'none';
    el.style.display = show ? 'block' : 'none';
    btn.textContent = show ? 'Ocultar Info' : 'Mostrar Info';
  },
  deleteQuestion: function (btn) {
    var b = blocks(), q = btn.closest('.ai-question');
    if (!q || q !== b[b.length - 1]) return;
    var id = q.getAttribute('data-question-id'); if (!id) return;
    var block = q.closest('h1,h2,h3,h4,h5,h6') || q, n = block.nextElementSibling;
    while (n && n.id !== 'final-documento') { var next = n.nextElementSibling; n.remove(); n = next; }
    block.remove();
    post({type: 'delete-question', questionId: id});
  },
  scrollToLastQuestion: function (instant) {
    var b = blocks();
    if (b.length) go(b[b.length - 1], instant);
    else window.scrollTo({top: document.body.scrollHeight, behavior: instant ? 'auto' : 'smooth'});
  }
};
})();
)JS";

// The folder of the pages the browsers load: the user's own.
QString CarpetaPaginas()
{
    // The user id in the name gives each account its own folder under the shared temporary
    // directory; for id 1000 it is voskelt-ia-1000.
    const QString carpeta = QDir(QDir::tempPath()).filePath(QStringLiteral("voskelt-ia-%1").arg(getuid()));
    QDir().mkpath(carpeta);
    // Owner access only, as the pages hold the conversation and its data. It is applied on every
    // call because mkpath leaves the mode of an existing folder as it was.
    QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return carpeta;
}

// Writes the page into the folder and loads it from there; false when the
// browser cannot serve the folder (the page then goes as a text).
bool MostrarEnCarpeta(WebView* b, const QString& html, const QString& nombre)
{
    const QString carpeta = CarpetaPaginas();
    // Asked before writing, so that a browser that cannot serve the folder leaves no page on disk.
    if (!b->servePageFolder(carpeta))
        return false;
    QFile f(QDir(carpeta).filePath(nombre));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The byte order mark tells the browser that the page is UTF-8, whatever the template
    // declares.
    f.write("\xEF\xBB\xBF");
    f.write(html.toUtf8());
    // Closed before the load, so that the buffered text is on disk when the browser reads the
    // file.
    f.close();
    QUrl url = b->pageFolderUrl(nombre);
    // The file name is the same at every redraw; the time in the query makes the address new, so
    // the browser does not answer with the page it had cached.
    url.setQuery(QStringLiteral("v=%1").arg(QDateTime::currentMSecsSinceEpoch()));
    b->load(url);
    return true;
}

}  // namespace

// Looks in the working directory first and in the program's data directory second, so a local copy
// wins. In each it tries the exact name and then ignores case, as "Database.txt" may be stored as
// "DATABASE.TXT". When nothing is found it still returns the path in the working directory, and
// the caller's attempt to open it reports the failure.
QString ArchivoInstalacionIA(const QString& Nombre)
{
    const QString trabajo = StartupSettings().DirectorioTrabajo.isEmpty() ? QDir::currentPath()
                                                                           : StartupSettings().DirectorioTrabajo;
    for (const QString& carpeta : {trabajo, StartupSettings().DirectorioDatosPrograma}) {
        if (carpeta.isEmpty())
            continue;
        const QDir d(carpeta);
        if (QFileInfo::exists(d.filePath(Nombre)))
            return d.filePath(Nombre);
        for (const QString& f : d.entryList(QDir::Files))
            if (f.compare(Nombre, Qt::CaseInsensitive) == 0)
                return d.filePath(f);
    }
    return QDir(trabajo).filePath(Nombre);
}

// Ties the window to the program through replaceable functions, so the window itself knows neither
// the database nor the mail program. The functions look at the global objects when they are
// called, not when this structure is built.
ServiciosVentanaIA ServiciosVentanaIAPrograma()
{
    ServiciosVentanaIA s;
    s.ConfiguracionIA = [] { return bd::Texto(QStringLiteral("SELECT CfgIAG FROM PARAGENE")); };
    s.ConsultarDatos = [](const QString& Sql) -> DatosConsultaIA {
        // Taken anew for each query, and a missing main window or connection becomes an "Error:"
        // text. ExecuteRequest then stores no dataset for it.
        db::Connection* c = fGENEINIC ? fGENEINIC->ParDatabase.Conexion : nullptr;
        if (!c)
            return QStringLiteral("Error: No hay conexión con la base de datos.");
        PermisosConsultaIA p;
        p.BaseDatos = fGENEINIC->DatabaseNameEmpresa(fGENEINIC->CodigoEmpresaActual);
        p.TablaAccesible = [](const QString& t) {
            return !ModuloDatos || ModuloDatos->EsTablaAccesible(fGENEINIC->CodigoUsuarioActual, t);
        };
        p.CampoOculto = [](const QString& campo) {
            // The column ClaveAcceso is hidden for every user, in whatever case it is written; the
            // data module can add further columns for the current user.
            return campo.compare(QLatin1String("ClaveAcceso"), Qt::CaseInsensitive) == 0 ||
                   (ModuloDatos && ModuloDatos->EsCampoNoVisibleUsuarioActual(campo));
        };
        // The notice travels apart from the rows: the model receives the data, and FinishRequest
        // shows the notice to the user under the answer.
        QString aviso;
        const QString datos = EjecutarConsultaIA(*c, Sql, p, &aviso);
        return DatosConsultaIA(datos, aviso);
    };
    s.ConmutarDictado = [](QWidget* Control) { ::ConmutarDictado(Control); };
    // Dictation may be running for another control, so both tests are needed before the button of
    // this window shows as pressed.
    s.EsObjetivoDictado = [](QWidget* Control) { return DictadoActivo() && DictadoControlObjetivo() == Control; };
    s.EnviarCorreo = [](const QString& Asunto, const QString& Texto, const QString& Adjunto) {
        return fGENEINIC && fGENEINIC->EnviarEMailOutlook(QString(), QString(), Asunto, Texto, Adjunto, QString(), false);
    };
    return s;
}

// Builds the widgets, wires the signals and reads the AI settings, but starts no conversation. The
// caller still has to set AttachedFile and Params, which FormShow reads at the first show.
TfGENECIAG::TfGENECIAG(const ServiciosVentanaIA& Servicios, QWidget* parent)
    : QDialog(parent), FServicios(Servicios)
{
    setObjectName(QStringLiteral("fGENECIAG"));
    setWindowTitle(QStringLiteral("Consultar a la IA"));
    resize(583, 560);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(4, 2, 4, 2);
    pbMenu = Boton(this, QStringLiteral("pbMenu"), QStringLiteral("☰"), QStringLiteral("Menú de Opciones"));
    pbMaximizar = Boton(this, QStringLiteral("pbMaximizar"), QStringLiteral("⤢"),
                        QStringLiteral("Ajustar el área visible a la pantalla"));
    pbNuevo = Boton(this, QStringLiteral("pbNuevo"), QStringLiteral("Nuevo"), QStringLiteral("Iniciar una nueva conversación"));
    pbPrimero = Boton(this, QStringLiteral("pbPrimero"), QStringLiteral("«"), QStringLiteral("Ir a la primera pregunta"));
    pbAnterior = Boton(this, QStringLiteral("pbAnterior"), QStringLiteral("◀"), QStringLiteral("Ir a la pregunta anterior"));
    pbSiguiente = Boton(this, QStringLiteral("pbSiguiente"), QStringLiteral("▶"), QStringLiteral("Ir a la pregunta siguiente"));
    pbUltimo = Boton(this, QStringLiteral("pbUltimo"), QStringLiteral("»"), QStringLiteral("Ir a la ultima pregunta"));
    pbSalir = Boton(this, QStringLiteral("pbSalir"), QStringLiteral("&Salir"), QString());
    pbSalir->setAutoRaise(false);
    pbSalir->setFixedWidth(90);
    for (QToolButton* b : {pbMenu, pbMaximizar, pbNuevo})
        barra->addWidget(b);
    barra->addSpacing(8);
    for (QToolButton* b : {pbPrimero, pbAnterior, pbSiguiente, pbUltimo})
        barra->addWidget(b);
    barra->addStretch(1);
    barra->addWidget(pbSalir);
    // Kept for resizeEvent, which works out where the exit button's left edge would fall.
    FMargenDerechoBarra = barra->contentsMargins().right();
    raiz->addLayout(barra);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PagConversacion = new QWidget;
    PagConversacion->setObjectName(QStringLiteral("PagConversacion"));
    PagInformacion = new QWidget;
    PagInformacion->setObjectName(QStringLiteral("PagInformacion"));
    PageControl1->addTab(PagConversacion, QStringLiteral("Conversación"));
    PageControl1->addTab(PagInformacion, QStringLiteral("Información"));
    raiz->addWidget(PageControl1, 1);

    auto* conv = new QVBoxLayout(PagConversacion);
    auto* divisor = new QSplitter(Qt::Vertical, PagConversacion);
    auto* arriba = new QWidget(divisor);
    auto* arribaL = new QVBoxLayout(arriba);
    arribaL->setContentsMargins(0, 0, 0, 0);
    arribaL->addWidget(new QLabel(QStringLiteral("Pregunta a la IA"), arriba));
    auto* fila = new QHBoxLayout;
    edPrompt = new QPlainTextEdit(arriba);
    edPrompt->setObjectName(QStringLiteral("edPrompt"));
    // Lets eventFilter see the keys before the editor does, so that Enter sends the question.
    edPrompt->installEventFilter(this);
    pbMicro = Boton(arriba, QStringLiteral("pbMicro"), QStringLiteral("Dictar"), QStringLiteral("Dictar texto en la pregunta"));
    pbMicro->setCheckable(true);
    pbEnviar = Boton(arriba, QStringLiteral("pbEnviar"), QStringLiteral("Enviar"), QStringLiteral("Enviar la pregunta a la IA"));
    fila->addWidget(edPrompt, 1);
    fila->addWidget(pbMicro);
    fila->addWidget(pbEnviar);
    arribaL->addLayout(fila);
    EdgeBrowser = createWebView(divisor);
    EdgeBrowser->setObjectName(QStringLiteral("EdgeBrowser"));
    // Index 1 is the browser: when the window grows it takes the extra height, and the question
    // box keeps about the 90 pixels given below.
    divisor->setStretchFactor(1, 1);
    divisor->setSizes({90, 400});
    conv->addWidget(divisor);
    auto* info = new QVBoxLayout(PagInformacion);
    EdgeBrowserInformacion = createWebView(PagInformacion);
    EdgeBrowserInformacion->setObjectName(QStringLiteral("EdgeBrowserInformacion"));
    info->addWidget(EdgeBrowserInformacion);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    raiz->addWidget(StatusBar1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addAction(QStringLiteral("&Imprimir"), this, &TfGENECIAG::pbImprimirClick);
    PopupMenu->addSeparator();
    PopupMenu->addAction(QStringLiteral("Guardar como &PDF"), this, &TfGENECIAG::pbPDFClick);
    PopupMenu->addSeparator();
    PopupMenu->addAction(QStringLiteral("Enviar por &EMail"), this, &TfGENECIAG::pbEnviar2_EMailClick);

    connect(pbEnviar, &QToolButton::clicked, this, &TfGENECIAG::pbEnviarClick);
    connect(pbNuevo, &QToolButton::clicked, this, &TfGENECIAG::pbNuevoClick);
    connect(pbMicro, &QToolButton::clicked, this, &TfGENECIAG::pbMicroClick);
    connect(pbSalir, &QToolButton::clicked, this, &TfGENECIAG::pbSalirClick);
    connect(pbMaximizar, &QToolButton::clicked, this, &TfGENECIAG::pbMaximizarClick);
    connect(pbMenu, &QToolButton::clicked, this, [this] { PopupMenu->popup(QCursor::pos()); });
    connect(pbPrimero, &QToolButton::clicked, this, [this] { NavigateToQuestion(QStringLiteral("first")); });
    connect(pbAnterior, &QToolButton::clicked, this, [this] { NavigateToQuestion(QStringLiteral("prev")); });
    connect(pbSiguiente, &QToolButton::clicked, this, [this] { NavigateToQuestion(QStringLiteral("next")); });
    connect(pbUltimo, &QToolButton::clicked, this, [this] { NavigateToQuestion(QStringLiteral("last")); });
    // Both pages share one handler, because either may be the one that is printed.
    connect(EdgeBrowser, &WebView::messageReceived, this, &TfGENECIAG::WebMessageReceived);
    connect(EdgeBrowserInformacion, &WebView::messageReceived, this, &TfGENECIAG::WebMessageReceived);
    // The zoom and the script object belong to the loaded page, so both are set again after each
    // load. This page has no questions to scroll to.
    connect(EdgeBrowserInformacion, &WebView::loadFinished, this, [this](bool) {
        EdgeBrowserInformacion->setZoomFactor(FactorZoomPaginas());
        EdgeBrowserInformacion->runScript(QString::fromUtf8(kGuionPagina));
    });
    // Runs after each redraw of the conversation. It jumps without animation to the newest
    // question and clears the status text that FinishRequest left while the page was being
    // prepared.
    connect(EdgeBrowser, &WebView::loadFinished, this, [this](bool) {
        EdgeBrowser->setZoomFactor(FactorZoomPaginas());
        RunPageScript(EdgeBrowser, QStringLiteral("scrollToLastQuestion(true)"));
        StatusBar1->clearMessage();
        // The focus is taken only in the active window, so a page that finishes loading late does
        // not pull the user out of another one, and not while the box is disabled by a running
        // request.
        if (isActiveWindow() && edPrompt->isEnabled())
            edPrompt->setFocus();
    });

    // The key and the model: the general parameters' AI settings.
    // A settings row that cannot be read leaves the key empty: the service
    // then refuses the first request with its own error.
    QString cfg;
    // A throwing settings reader is swallowed here so that the window can still be built.
    try {
        cfg = FServicios.ConfiguracionIA ? FServicios.ConfiguracionIA() : QString();
    } catch (const std::exception&) {
    }
    AplicarDireccionesIA(cfg);
    // These two values are read once per window; StartConversation hands them to each new client,
    // so changed settings reach the next window opened.
    APIKey = GetValorTexto(QStringLiteral("ChatGPTAPIKey"), cfg);
    LangModel = GetValorTexto(QStringLiteral("LangModel"), cfg);
    if (fGENEINIC)
        FPagina.FuentePrincipal = QApplication::font().family();
}

// Turns the program's font size into a page zoom, with 10 points as 100 %. A scaled size of 12
// gives 1.2, and without a main window the 8 points give 0.8.
double TfGENECIAG::FactorZoomPaginas()
{
    const int puntos = fGENEINIC ? fGENEINIC->ScaleValue(fGENEINIC->FuenteFrameworkTamano) : 8;
    return puntos / 10.0;
}

TfGENECIAG::~TfGENECIAG()
{
    // The window is never closed while busy; a destruction that comes anyway
    // (its main window going) waits for the thread, running the query it may
    // be waiting for on this thread meanwhile.
    while (FRequestThread && !FRequestThread->wait(20))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

QString TfGENECIAG::StatusText() const { return StatusBar1->currentMessage(); }

void TfGENECIAG::SetStatus(const QString& Text)
{
    if (Text.isEmpty())
        StatusBar1->clearMessage();
    else
        StatusBar1->showMessage(Text);
}

// Starts the conversation at the first show only, so hiding and showing the window again keeps the
// talk. The flag is set before FormShow, which may open a message box and bring about another show
// event meanwhile.
void TfGENECIAG::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FMostrada)
        return;
    FMostrada = true;
    FormShow();
}

// Fits size and title to the origin named in Params, chooses the attachments, starts the
// conversation and draws the page, in that order.
void TfGENECIAG::FormShow()
{
    // A window of its own over the main window was centred over it at the
    // size it had before the origin's size below; that size keeps the centre.
    const bool centradaPorQt = isWindow() && parentWidget() && !testAttribute(Qt::WA_Moved);
    // Taken before the lines below change the size, as the move further down needs the old centre.
    const QPoint centro = geometry().center();
    bool dimensionStd = false;
    if (fGENEINIC) {
        fGENEINIC->ConfigurarForm(this);
        // General questions open docked at the right side in these two interface modes. That
        // placement is meant to stand, so dimensionStd keeps the centring below from undoing it.
        if (EsOrigenGeneral(Params) && QStringList{QStringLiteral("Lateral"), QStringLiteral("Clasica")}.contains(
                                            StartupSettings().ModalidadInterfazOperativa)) {
            fGENEINIC->SetFormDimensionStd(this, QStringLiteral("RightSide"));
            dimensionStd = true;
        }
    }
    if (Params.contains(QLatin1String("Origen:TQZLDBGrid"))) {
        setWindowTitle(QStringLiteral("Preguntar a la IA acerca de esta consulta"));
        // Three quarters of the main window's height: 800 pixels give 600.
        if (QWidget* m = MainForm())
            resize(width(), m->height() * 3 / 4);
    } else if (Params.contains(QLatin1String("Origen:TfGENEPREV"))) {
        setWindowTitle(QStringLiteral("Preguntar a la IA acerca de este informe"));
    } else if (EsOrigenSQL(Params)) {
        setWindowTitle(QStringLiteral("Preguntar a la IA para crear una consulta Transact SQL"));
        // This mode yields one statement and closes, so the window is low, and the buttons for
        // handling a conversation and the information tab are switched off. SetRequestInProgress
        // repeats part of this after each request.
        resize(width(), fGENEINIC ? fGENEINIC->ScaleValue(230) : 230);
        for (QToolButton* b : {pbNuevo, pbMenu, pbPrimero, pbAnterior, pbSiguiente, pbUltimo, pbMaximizar})
            b->setEnabled(false);
        PageControl1->setTabVisible(1, false);
    }
    if (centradaPorQt && !dimensionStd && geometry().center() != centro) {
        QRect centrada = geometry();
        centrada.moveCenter(centro);
        // pos() includes the window frame and geometry() does not, so the position is shifted by a
        // difference instead of being set outright. A height cut from 560 to 230 moves the window
        // 165 pixels down.
        move(pos() + centrada.topLeft() - geometry().topLeft());
    }
    // For these origins the database description files replace whatever attachment the caller had
    // set, since the model needs them to write SQL.
    if (EsOrigenGeneral(Params) || EsOrigenSQL(Params))
        AttachedFile = kCoreFiles;
    PageControl1->setCurrentWidget(PagConversacion);
    // A failure is shown and the window stays open. If it came while the attachments were
    // prepared, FOpenAI is null and pbEnviarClick refuses questions.
    try {
        StartConversation();
    } catch (const std::exception& ex) {
        ManejarExcepcion(this, ex);
    }
    // Comes after StartConversation, which reads the page template; without a template nothing is
    // drawn.
    RenderConversation();
}

// Resets what belongs to one conversation, creates a new client and gives it the attached files.
// It throws on failure. FTheConversation is left to the caller, and pbNuevoClick clears it
// beforehand.
void TfGENECIAG::StartConversation()
{
    // The token rows of earlier conversations are kept for the information page; the new number
    // tells them apart from the rows of this one.
    ++FTokenConversationId;
    FLastResponseId.clear();
    FNextQuestionId = 0;
    FNextDataSetId = 0;
    FStoredDataSets.clear();

    FOpenAI = std::make_unique<TOpenAIClient>(APIKey, LangModel);
    FOpenAI->LoadInstructions(ArchivoInstalacionIA(QStringLiteral("AskAIPrompt.md")));
    // Must precede RenderTokenUsage, which returns without drawing while the template is empty.
    FPagina.FHTMLTemplate = LeerUtf8(ArchivoInstalacionIA(QStringLiteral("IAHTMLTemplate.html")));
    RenderTokenUsage();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FOpenAI->ClearConversationFiles();
        const QString adjuntos = AttachedFile.trimmed();
        if (!adjuntos.isEmpty()) {
            QStringList partes;
            for (const QString& p : adjuntos.split(QLatin1Char(';')))
                partes << p.trimmed();
            bool sembrado = false;
            // Only the exact core set may use the shared store; other attachments are uploaded one
            // by one below.
            if (adjuntos.compare(kCoreFiles, Qt::CaseInsensitive) == 0) {
                QStringList rutas;
                for (const QString& p : std::as_const(partes))
                    rutas << ArchivoInstalacionIA(p);
                QString store, clave;
                QStringList ids;
                // When a store is already known for this key and these files, its ids are handed
                // to the client and no upload takes place. Otherwise the loop below uploads the
                // files from the resolved paths.
                if (TOpenAIClient::TryGetCoreVectorStore(APIKey, rutas, store, ids, clave)) {
                    FOpenAI->SeedCoreVectorStore(clave, store, ids);
                    sembrado = true;
                }
                partes = rutas;
            }
            const QDir trabajo(StartupSettings().DirectorioTrabajo.isEmpty() ? QDir::currentPath()
                                                                              : StartupSettings().DirectorioTrabajo);
            if (!sembrado)
                for (const QString& parte : std::as_const(partes)) {
                    if (parte.isEmpty())
                        continue;
                    // Relative names count from the working directory; a path that is already
                    // absolute, as those in rutas may be, passes unchanged.
                    const QString p = trabajo.absoluteFilePath(parte);
                    const QString id = FOpenAI->UploadFileCached(APIKey, p);
                    // File types that retrieval supports are searched as part of the conversation;
                    // the others are passed to the model as direct input.
                    if (TOpenAIClient::IsSupportedForRetrieval(p))
                        FOpenAI->AddConversationFile(id);
                    else
                        FOpenAI->AddDirectInputFile(id);
                }
        }
    } catch (...) {
        QApplication::restoreOverrideCursor();
        // Drops the half-prepared client, so that no question is answered without its files;
        // pbEnviarClick tests for this null. The exception goes on to the caller, which shows it.
        FOpenAI.reset();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Switches the window between waiting and ready. The flag it sets is also what closeEvent and
// WaitForRequest look at, so it has to be lowered on every outcome of a request, failures
// included.
void TfGENECIAG::SetRequestInProgress(bool Busy)
{
    FRequestInProgress = Busy;
    for (QWidget* w : std::initializer_list<QWidget*>{pbEnviar, pbNuevo, pbMicro, pbMenu, edPrompt})
        w->setEnabled(!Busy);
    // The loop above enables these buttons again when the request ends, but the SQL mode has no
    // use for them, so they are put back to disabled.
    if (EsOrigenSQL(Params)) {
        pbNuevo->setEnabled(false);
        pbMenu->setEnabled(false);
    } else {
        PageControl1->setTabVisible(1, !Busy);
    }
    if (Busy) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
        // Done after the box is enabled, because a disabled widget does not accept the focus.
        edPrompt->setFocus();
    }
}

// Adds the row before the request starts and returns its index, with which FinishRequest fills in
// the token counts. Rows are appended and not removed, so the index holds while the request runs.
int TfGENECIAG::AddTokenUsage(const QString& Question)
{
    TTokenUsage t;
    t.ConversationId = FTokenConversationId;
    t.Question = Question;
    FTokenUsage.append(t);
    RenderTokenUsage();
    return FTokenUsage.size() - 1;
}

// Keeps the rows of an answered query under a short id, "@1", "@2" and so on, that the user can
// write in a later question. Numbering begins again with each conversation. ExecuteRequest calls
// it on the main thread, which owns the list.
QString TfGENECIAG::AddStoredDataSet(const QString& Description, const QString& Text)
{
    ++FNextDataSetId;
    const QString id = QLatin1Char('@') + QString::number(FNextDataSetId);
    FStoredDataSets.append({id, Description.trimmed(), Text});
    return id;
}

// Collects the stored datasets named in the question. For "Compara @2 con @1 y @2" the ids found
// are @2 and @1, the repeat is dropped, and the blocks come out as @1, @2. Ids without a stored
// dataset are passed over, so the result may be empty.
QString TfGENECIAG::BuildDataSetsText(const QString& Prompt) const
{
    static const QRegularExpression kId(QStringLiteral("@\\d+"));
    QStringList ids;
    for (auto it = kId.globalMatch(Prompt); it.hasNext();) {
        const QString id = it.next().captured(0);
        if (!ids.contains(id, Qt::CaseInsensitive))
            ids << id;
    }
    // The order is that of text, not of numbers: @10 comes before @2.
    std::sort(ids.begin(), ids.end());
    QStringList partes;
    for (const QString& id : std::as_const(ids))
        for (const TStoredDataSet& d : FStoredDataSets)
            if (d.Id.compare(id, Qt::CaseInsensitive) == 0) {
                partes << d.Id + QStringLiteral(" | ") + d.Description + kCRLF + d.DataSetText;
                break;
            }
    return partes.join(kCRLF + kCRLF);
}

// Checks that a question can be sent, prepares on the main thread what the request needs, and
// starts the worker. The answer arrives later in FinishRequest.
void TfGENECIAG::pbEnviarClick()
{
    if (edPrompt->toPlainText().isEmpty())
        return;
    if (!FOpenAI) {
        // The window stays, refusing questions; the rest of the program goes on.
        MensajeErrorVentana(kSinConversacion);
        return;
    }
    if (FRequestInProgress)
        return;
    // The user's own words are kept for the page, the token table and the dataset description,
    // while prompt may grow below with instructions and data.
    const QString original = edPrompt->toPlainText();
    QString prompt = original;
    ++FNextQuestionId;
    const QString preguntaMd = TPaginaIA::QuestionBlock(FNextQuestionId, original);
    static const QRegularExpression kId(QStringLiteral("@\\d+"));
    // An @ followed by digits changes the mode for this question alone: "Resume @1" is answered
    // from the stored rows, without a new SQL statement. Params keeps the window's own origin.
    const QString parametros = kId.match(prompt).hasMatch() ? QStringLiteral("Origen:DataSets") : Params;
    // SQL mode has no information tab, so it gets no token row; FinishRequest skips the index -1.
    const int fila = EsOrigenSQL(parametros) ? -1 : AddTokenUsage(original);
    const QString anterior = FLastResponseId;
    if (parametros.contains(QLatin1String("Origen:DataSets"))) {
        QString datos = BuildDataSetsText(prompt);
        if (datos.isEmpty())
            datos = QStringLiteral("No se han encontrado datasets para los identificadores indicados.");
        prompt = QStringLiteral("En base a los conjuntos de datos que te proporciono a continuación, responde a esta "
                                "pregunta: ") +
                 prompt + QStringLiteral(". ") + QStringLiteral("Estos son los conjuntos de datos: ") + datos;
    }
    SetStatus(EsOrigenSQL(parametros) || EsOrigenGeneral(parametros) ? QStringLiteral("Construyendo expresión Transact-SQL...")
                                                                     : QStringLiteral("Pensando..."));
    // Raised before the thread starts, so that the queued FinishRequest cannot lower the flag
    // first.
    SetRequestInProgress(true);
    // The texts are captured by value because this method returns while the thread is still using
    // them.
    QThread* hilo = QThread::create([this, prompt, original, preguntaMd, parametros, anterior, fila] {
        ExecuteRequest(prompt, original, preguntaMd, parametros, anterior, fila);
    });
    // The thread object removes itself once it has finished; the destructor waits only for one
    // that is still running.
    connect(hilo, &QThread::finished, hilo, &QObject::deleteLater);
    FRequestThread = hilo;
    hilo->start();
}

// Runs in the worker thread. Widgets, datasets and the database are reached only through calls
// queued to the main thread. A question about given data takes one request; a general one takes a
// request for the statement, the query itself and usually a second request to word the answer.
// Whatever happens, it ends by queuing FinishRequest.
void TfGENECIAG::ExecuteRequest(const QString& Prompt, const QString& AOriginalPrompt, const QString& AQuestionMarkdown,
                                const QString& AParams, const QString& APreviousResponseId, int ATokenUsageIndex)
{
    qint64 entrada = 0, salida = 0;
    // Starts as the id of the previous answer, goes with each request below, and is what
    // FinishRequest stores for the next question.
    QString idRespuesta = APreviousResponseId;
    QString respuesta, error, marcador, infoDatos, avisoDatos;
    auto estado = [this](const QString& t) {
        QMetaObject::invokeMethod(this, [this, t] { SetStatus(t); }, Qt::QueuedConnection);
    };
    // Adds up the tokens of the requests made for one question: 900 and 1500 input tokens are
    // shown as 2400 in its row.
    auto preguntar = [&](const QString& p, const QString& opciones) {
        const QString r = FOpenAI->AskAI(p, idRespuesta, opciones);
        entrada += FOpenAI->LastInputTokens();
        salida += FOpenAI->LastOutputTokens();
        return r;
    };
    try {
        if (AParams.contains(QLatin1String("Origen:DataSets")) || (!EsOrigenSQL(AParams) && !EsOrigenGeneral(AParams))) {
            respuesta = preguntar(Prompt, QString());
        } else {
            estado(QStringLiteral("Construyendo sentencia Transact-SQL..."));
            const QString opciones = AParams.contains(QLatin1String("Origen:GetTransactSQL(FullAccess)"))
                                         ? QStringLiteral("GetTransactSQL(FullAccess)")
                                         : QStringLiteral("GetTransactSQL");
            QString sql = preguntar(Prompt, opciones);
            // Cleaned as the statement it is: its own line breaks become blanks,
            // a value's stay, and a line comment still ends at its line.
            sql = TPaginaIA::CleanSqlText(TPaginaIA::NormalizeLineBreaks(sql));
            if (sql.startsWith(QLatin1String("Error:"))) {
                respuesta = sql;
            } else if (!sql.isEmpty()) {
                // Here the statement itself is the answer. It is handed back to the caller and not
                // run.
                if (EsOrigenSQL(AParams)) {
                    respuesta = sql;
                } else {
                    QString datos;
                    // The query and the datasets belong to the main thread.
                    QMetaObject::invokeMethod(
                        this,
                        [&] {
                            SetStatus(QStringLiteral("Extrayendo datos..."));
                            const DatosConsultaIA d = FServicios.ConsultarDatos
                                                          ? FServicios.ConsultarDatos(sql)
                                                          : DatosConsultaIA(QStringLiteral("Error: sin servicio de consultas."));
                            datos = d.Texto;
                            avisoDatos = d.Aviso;
                            // Placeholder for the button that shows the SQL. The time makes the
                            // panel's id distinct within the page, and the statement goes in
                            // URL-encoded because bars and ]] mark the parts of the placeholder.
                            marcador = QStringLiteral("[[SQLTOGGLE|ai-sql-") +
                                       QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('|') +
                                       TPaginaIA::UrlEncode(sql) + QStringLiteral("]]");
                            // Empty results and error texts get no id, so that a later question
                            // cannot refer to them as data.
                            if (!datos.isEmpty() && !datos.startsWith(QLatin1String("Error")))
                                infoDatos = QStringLiteral("Id dataset: ") + AddStoredDataSet(AOriginalPrompt, datos);
                        },
                        Qt::BlockingQueuedConnection);
                    // A text returned here is the final answer, such as for a result that needs no
                    // wording by the model, and it saves the second request. An empty one means
                    // that there are rows to present.
                    respuesta = RespuestaSinDatosIA(datos);
                    if (respuesta.isEmpty()) {
                        estado(QStringLiteral("Conformando una respuesta..."));
                        respuesta = preguntar(QStringLiteral("El resultado de la pregunta: ") + LiteralSQL(AOriginalPrompt) +
                                                  QStringLiteral(" es el siguiente dataset: ") + datos + QStringLiteral(". ") +
                                                  QStringLiteral("Muestra este resultado en el formato más adecuado posible."),
                                              QString());
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        // No exception may leave the thread's function. The tokens counted up to the failure are
        // still reported below.
        error = ExceptionMessage(e);
        // FinishRequest tells failure from success by this text being non-empty, so an exception
        // without a message needs one.
        if (error.isEmpty())
            error = QStringLiteral("Error desconocido.");
    }
    // Queued with copies of the results, unlike the blocking call above: this function ends, and
    // its variables go, before the main thread gets to it.
    QMetaObject::invokeMethod(
        this,
        [=, this] {
            FinishRequest(AQuestionMarkdown, respuesta, ATokenUsageIndex, entrada, salida, AParams, error, idRespuesta,
                          marcador, infoDatos, avisoDatos);
        },
        Qt::QueuedConnection);
}

// Ends a request on the main thread: frees the window, notes the tokens, and then shows the error,
// returns the statement, or adds the answer to the conversation.
void TfGENECIAG::FinishRequest(const QString& AQuestionMarkdown, const QString& Respuesta, int ATokenUsageIndex,
                               qint64 InputTokens, qint64 OutputTokens, const QString& AParams,
                               const QString& ErrorMessage, const QString& ResponseId, const QString& SqlInfoMarker,
                               const QString& DataSetInfo, const QString& DataSetNotice)
{
    // Has to come first: closeEvent refuses while the flag is up, so the close() of the SQL mode
    // below would have no effect.
    SetRequestInProgress(false);
    SetStatus(QString());
    // Recorded before the error test, as a failed question may have used tokens too.
    if (ATokenUsageIndex >= 0 && ATokenUsageIndex < FTokenUsage.size()) {
        FTokenUsage[ATokenUsageIndex].InputTokens = InputTokens;
        FTokenUsage[ATokenUsageIndex].OutputTokens = OutputTokens;
        RenderTokenUsage();
    }
    // The response id, the conversation and the text in the question box stay as they were, so the
    // user can send the same question again.
    if (!ErrorMessage.isEmpty()) {
        MessageRequest m;
        m.kind = QStringLiteral("M");
        m.text = ErrorMessage;
        Interaction().message(m);
        return;
    }
    FLastResponseId = ResponseId;
    if (EsOrigenSQL(AParams)) {
        // The model's "Error:" is shown; the console gets no statement then.
        if (Respuesta.startsWith(QLatin1String("Error:"))) {
            MensajeAdvertencia(Respuesta);
            return;
        }
        // Answer is set before closing because AbrirVentanaConsultaIA reads it when the modal
        // window returns.
        Answer = TPaginaIA::FormatSqlText(Respuesta);
        close();
        return;
    }
    // Stays in view until the redrawn page reports that it has loaded, which clears it.
    SetStatus(QStringLiteral("Adaptación visual..."));
    QString bloque = Respuesta;
    // the rows the answer saw were cut: the user is told, whatever the model says
    if (!DataSetNotice.isEmpty())
        bloque += kCRLF + kCRLF + QStringLiteral("*") + DataSetNotice + QStringLiteral("*");
    // With a stored dataset the button follows its id on one line, as in "<b>Id dataset: @3</b>"
    // and then the placeholder. Without one the placeholder is renamed to the form that stands as
    // a block of its own.
    if (!SqlInfoMarker.isEmpty()) {
        bloque += kCRLF + kCRLF;
        if (!DataSetInfo.isEmpty())
            bloque += QStringLiteral("<b>") + DataSetInfo + QStringLiteral("</b> ") + SqlInfoMarker;
        else
            bloque += QString(SqlInfoMarker).replace(QStringLiteral("[[SQLTOGGLE|"), QStringLiteral("[[SQLTOGGLEBLOCK|"));
    }
    // A question and its answer are appended after a "---" rule, and the whole text is then given
    // uniform line breaks, since the model's answer may bring others.
    FTheConversation = TPaginaIA::NormalizeLineBreaks(FTheConversation + kCRLF + kCRLF + QStringLiteral("---") + kCRLF +
                                                      AQuestionMarkdown + kCRLF + kCRLF + bloque);
    SetMarkdown(FTheConversation);
    // Reached only on success; the earlier returns leave the question in the box.
    edPrompt->clear();
}

// Blocks the caller but keeps events running, because FinishRequest, which lowers the flag,
// arrives as a queued event. Without that the loop would not end.
void TfGENECIAG::WaitForRequest()
{
    while (FRequestInProgress)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Empties the page and starts afresh with the same attachments and origin. The old text is cleared
// first, so it is gone even if the new start fails.
void TfGENECIAG::pbNuevoClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FTheConversation.clear();
    FLastResponseId.clear();
    SetMarkdown(QString());
    try {
        StartConversation();
    } catch (const std::exception& e) {
        // The wait cursor is lifted while the error message is open and then set again, so that
        // the restore below finds one to remove on both paths.
        QApplication::restoreOverrideCursor();
        ManejarExcepcion(this, e);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    edPrompt->clear();
    PageControl1->setCurrentWidget(PagConversacion);
    edPrompt->setFocus();
}

void TfGENECIAG::pbMicroClick()
{
    if (FServicios.ConmutarDictado)
        FServicios.ConmutarDictado(edPrompt);
    // The click has already toggled the button by itself; its state is set again from the
    // dictation service, so that it stays up if dictation did not start on this box.
    pbMicro->setChecked(FServicios.EsObjetivoDictado && FServicios.EsObjetivoDictado(edPrompt));
}

void TfGENECIAG::pbSalirClick()
{
    // Leaving by this button gives the modal caller an empty answer.
    Answer.clear();
    close();
}

void TfGENECIAG::pbMaximizarClick()
{
    // Inside the main window's MDI area the frame is what gets maximized; a window of its own is
    // fitted by the main form.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMaximized();
    else if (fGENEINIC)
        fGENEINIC->SetFormDimensionStd(this, QStringLiteral("Fit"));
}

void TfGENECIAG::keyPressEvent(QKeyEvent* e)
{
    // Goes through close(), and so through the tests in closeEvent for a running request or print.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (fGENEINIC) {
        int k = e->key();
        fGENEINIC->FormKeyDownStandard(this, k, e->modifiers());
        // A key code of 0 after the call means that the program's standard keys have used the key
        // up, and the dialog must not handle it again.
        if (k == 0)
            return;
    }
    QDialog::keyPressEvent(e);
}

bool TfGENECIAG::eventFilter(QObject* o, QEvent* e)
{
    if (o == edPrompt && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Returning true swallows the key, so no line break enters the question. Modifiers are not
        // looked at: Shift+Enter sends as well.
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            pbEnviarClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfGENECIAG::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const int ancho = fGENEINIC ? fGENEINIC->ScaleValue(90) : 90;
    // The button keeps to the right edge. Where the layout has put it says
    // nothing once the bar is too narrow: it goes on past the window's edge,
    // its caption cut. So the test is where its captioned left edge would be.
    const int izquierda = width() - FMargenDerechoBarra - ancho;
    if (izquierda < pbUltimo->geometry().right()) {
        pbSalir->setText(QString());
        // An icon set from elsewhere is kept. FIconoSalirPropio remembers that this one was put
        // here, so that only it is removed when the window is wide again.
        if (pbSalir->icon().isNull()) {
            pbSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
            FIconoSalirPropio = true;
        }
        pbSalir->setToolTip(QStringLiteral("Salir"));
        // The height it takes with its picture, which the bar gives it.
        pbSalir->setFixedWidth(pbSalir->sizeHint().height());
    } else {
        if (FIconoSalirPropio) {
            pbSalir->setIcon(QIcon());
            FIconoSalirPropio = false;
        }
        pbSalir->setToolTip(QString());
        pbSalir->setText(QStringLiteral("&Salir"));
        pbSalir->setFixedWidth(ancho);
    }
}

void TfGENECIAG::closeEvent(QCloseEvent* e)
{
    // The worker still uses this object and will report to it, so closing waits for the end of the
    // request and the user is told why.
    if (FRequestInProgress) {
        SetStatus(QStringLiteral("Espere a que termine la consulta en curso."));
        e->ignore();
        return;
    }
    if (FPrintInProgress) {
        SetStatus(QStringLiteral("Espere a que termine o cancele la impresión en curso."));
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
    // When the window lives in the MDI area, its frame has to go with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
}

// ------------------------------------------------------------------ the page

void TfGENECIAG::SetMarkdown(const QString& AMarkdown)
{
    FMarkdown = AMarkdown;
    RenderConversation();
}

// Turns the Markdown into a page and shows it, from the folder if the browser can serve it and as
// plain text content otherwise.
void TfGENECIAG::RenderConversation()
{
    if (FPagina.FHTMLTemplate.isEmpty())
        return;
    const QString html = FPagina.MarkdownToPage(FMarkdown);
    if (!MostrarEnCarpeta(EdgeBrowser, html, QStringLiteral("chat.html")))
        EdgeBrowser->setHtml(html, QUrl(QStringLiteral("about:blank")));
    // The SQL console takes Answer as a statement: a page is never one.
    if (!EsOrigenSQL(Params))
        Answer = html;
}

// Redraws the information page after each new row and each finished request. It has a file name of
// its own, so the conversation's page is not overwritten.
void TfGENECIAG::RenderTokenUsage()
{
    if (FPagina.FHTMLTemplate.isEmpty())
        return;
    FTokenPage = FPagina.RenderTokenUsage(FTokenUsage, FTokenConversationId);
    if (!MostrarEnCarpeta(EdgeBrowserInformacion, FTokenPage, QStringLiteral("informacion.html")))
        EdgeBrowserInformacion->setHtml(FTokenPage, QUrl(QStringLiteral("about:blank")));
}

// Printing and PDF export act on the tab in view through this method.
WebView* TfGENECIAG::ActiveBrowser() const
{
    return PageControl1->currentWidget() == PagInformacion ? EdgeBrowserInformacion : EdgeBrowser;
}

void TfGENECIAG::RunPageScript(WebView* Browser, const QString& Script)
{
    // The definition goes in front each time because the page may have been reloaded; it returns
    // at once when the object exists. For "navigateToQuestion("first")" the line run is
    // window.KessarERPGeneciagScripts.navigateToQuestion("first");
    Browser->runScript(QString::fromUtf8(kGuionPagina) + QStringLiteral("\nwindow.KessarERPGeneciagScripts.") + Script + QLatin1Char(';'));
}

void TfGENECIAG::NavigateToQuestion(const QString& Nav)
{
    RunPageScript(EdgeBrowser, QStringLiteral("navigateToQuestion(\"%1\")").arg(Nav));
    edPrompt->setFocus();
}

// The page has already removed the block by itself; here the source text follows, so that the next
// redraw does not bring it back. An id that changes nothing causes no redraw.
void TfGENECIAG::DeleteQuestion(const QString& QuestionId)
{
    const QString nueva = TPaginaIA::DeleteQuestion(FTheConversation, QuestionId);
    if (nueva == FTheConversation)
        return;
    FTheConversation = nueva;
    SetMarkdown(FTheConversation);
}

// Handles the JSON messages posted by the page's script, and those pbImprimirClick makes up for
// itself. Text that is not a JSON object, or has an unknown type, is ignored.
void TfGENECIAG::WebMessageReceived(const QString& Json)
{
    const QJsonDocument d = QJsonDocument::fromJson(Json.toUtf8());
    if (!d.isObject())
        return;
    const QString tipo = d.object().value(QStringLiteral("type")).toString();
    const QString id = d.object().value(QStringLiteral("questionId")).toString();
    if (tipo == QLatin1String("print-start")) {
        // While this is set closeEvent refuses to close, so each start needs its matching end.
        FPrintInProgress = true;
        SetStatus(QStringLiteral("Imprimiendo..."));
    } else if (tipo == QLatin1String("print-end")) {
        FPrintInProgress = false;
        SetStatus(QString());
    } else if (tipo == QLatin1String("delete-question") && !id.isEmpty()) {
        DeleteQuestion(id);
    }
}

void TfGENECIAG::pbImprimirClick()
{
    WebView* b = ActiveBrowser();
    QPrinter impresora(QPrinter::HighResolution);
    if (!Interaction().printSetup(impresora, this))
        return;
    // Takes the same route as a print begun in the page, so the flag and status text are handled
    // in one place. Cancelling the printer dialog returns before this, with nothing to undo.
    WebMessageReceived(QStringLiteral(R"({"type":"print-start"})"));
    b->print(impresora);
    WebMessageReceived(QStringLiteral(R"({"type":"print-end"})"));
}

// Prints the tab in view to a PDF file. The work is done before it returns: Callback has already
// been called with the outcome, and the return value says only that the export was started.
bool TfGENECIAG::ExportToPdf(const QString& FileName, std::function<void(bool)> Callback)
{
    WebView* b = ActiveBrowser();
    FPdfExportCallback = std::move(Callback);
    SetStatus(QStringLiteral("Generando el archivo PDF..."));
    QPrinter impresora(QPrinter::HighResolution);
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setOutputFileName(FileName);
    // A print reported as successful still counts as failed if the file is missing or empty.
    const bool ok = b->print(impresora) && QFileInfo(FileName).size() > 0;
    SetStatus(ok ? QStringLiteral("El archivo PDF se ha generado correctamente.")
                 : QStringLiteral("No se ha podido generar el archivo PDF."));
    // Moved out and cleared before the call, so that a callback which starts another export does
    // not have its own callback wiped.
    auto cb = std::move(FPdfExportCallback);
    FPdfExportCallback = nullptr;
    if (cb)
        cb(ok);
    return true;
}

void TfGENECIAG::pbPDFClick()
{
    FileRequest r;
    r.kind = FileRequest::Save;
    r.caption = QStringLiteral("Guardar como PDF");
    r.filter = QStringLiteral("Archivos PDF (*.pdf)");
    r.directory = QStringLiteral("Consulta_IA.pdf");
    QString archivo = Interaction().chooseFile(r);
    if (archivo.isEmpty())
        return;
    // "Informe" becomes "Informe.pdf", while a name with some extension, such as "Informe.v2", is
    // left as typed.
    if (QFileInfo(archivo).suffix().isEmpty())
        archivo += QStringLiteral(".pdf");
    if (!ExportToPdf(archivo))
        SetStatus(QStringLiteral("No se ha podido iniciar la exportación a PDF."));
}

void TfGENECIAG::pbEnviar2_EMailClick()
{
    // The time in the name keeps one message's attachment from overwriting another's.
    const QString pdf = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                            .filePath(QStringLiteral("Consulta_IA_%1.pdf").arg(QDateTime::currentMSecsSinceEpoch()));
    // The callback runs inside ExportToPdf, and catches its own errors so that the temporary file
    // is removed even when sending throws.
    ExportToPdf(pdf, [this, pdf](bool ok) {
        try {
            if (ok) {
                const QString texto =
                    QStringLiteral("Hola.") + kCRLF + kCRLF +
                    QStringLiteral("Te envío adjunto un documento PDF que recoge una conversación mantenida con una "
                                   "herramienta de inteligencia artificial sobre nuestros datos empresariales.") +
                    kCRLF + kCRLF +
                    QStringLiteral("Considero que el contenido puede resultar de tu interés, por lo que he querido "
                                   "compartirlo contigo para que puedas consultarlo cuando te resulte conveniente.");
                // A missing mail service counts as not delivered, just like one that returns
                // false.
                const bool entregado = FServicios.EnviarCorreo &&
                            FServicios.EnviarCorreo(QStringLiteral("Conversación con IA sobre información empresarial"), texto, pdf);
                if (!entregado)
                    MensajeInformacion(QStringLiteral("No se ha podido abrir el cliente de correo Outlook."));
            }
        } catch (const std::exception& e) {
            ManejarExcepcion(this, e);
        }
        SetStatus(QString());
        // The mail program was handed a copy of its own.
        QFile::remove(pdf);
    });
}

// Opens the window in one of two ways. Modal, it blocks and returns Answer: a SQL statement for
// the SQL origin, otherwise the page. Non-modal, it returns an empty text at once and the window
// lives on by itself.
QString AbrirVentanaConsultaIA(const QString& ArchivoAdjunto, const QString& Params, bool Modal)
{
    if (Modal) {
        TfGENECIAG w(ServiciosVentanaIAPrograma(), MainForm());
        w.setWindowFlag(Qt::Window);
        // Set before the window is shown, because FormShow reads both at the first show.
        w.AttachedFile = ArchivoAdjunto;
        w.Params = Params;
        Interaction().execDialog(w);
        return w.Answer;
    }
    auto* w = new TfGENECIAG(ServiciosVentanaIAPrograma());
    // Nobody keeps a pointer to this window, so it has to delete itself when closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->AttachedFile = ArchivoAdjunto;
    w->Params = Params;
    if (QMdiArea* mdi = MainFormMdiArea()) {
        QMdiSubWindow* sub = mdi->addSubWindow(w);
        // The frame around the window is a separate object and needs the same setting to go away
        // with it.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    } else {
        w->show();
    }
    return QString();
}
