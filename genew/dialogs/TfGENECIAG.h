#pragma once
// The assistant's conversation window: the user asks, the service answers on
// a request thread of its own (one question at a time), and the conversation
// is kept as Markdown that the page shows. For general questions the model
// writes a query first; the window runs it on the main thread with the
// user's rights, keeps its rows as a numbered dataset (@1, @2...) later
// questions can name, and asks the model to present them. The SQL console's
// origin takes one statement back in Answer and closes.
#include "genew/ai/ConsultaIA.h"
#include "genew/ai/PaginaIA.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QThread;
class QToolButton;
class QWidget;
class TOpenAIClient;
class WebView;

struct TStoredDataSet {
    QString Id;           // "@" + its number
    QString Description;  // the question that produced it, trimmed
    QString DataSetText;  // the rows, a first line of field names
};

// What the window needs from the rest of the program; tests give their own.
struct ServiciosVentanaIA {
    // The name=value text of the general parameters' AI settings.
    std::function<QString()> ConfiguracionIA;
    // The model's query run with the user's rights (EjecutarConsultaIA's text
    // and its notice of rows cut, which the conversation shows).
    std::function<DatosConsultaIA(const QString& Sql)> ConsultarDatos;
    // Dictation into a control, and whether that control is its target now.
    std::function<void(QWidget* Control)> ConmutarDictado;
    std::function<bool(QWidget* Control)> EsObjetivoDictado;
    // The mail hand-off of a file: false when no mail program took it.
    std::function<bool(const QString& Asunto, const QString& Texto, const QString& Adjunto)> EnviarCorreo;
};
// The program's: the company database through the data module's rights.
ServiciosVentanaIA ServiciosVentanaIAPrograma();

// An installation file of the assistant: the working folder's (the name's
// case aside), else the copy the program ships in its data folder; the
// working folder's name when neither exists.
QString ArchivoInstalacionIA(const QString& Nombre);

// Opens the window for the framework's launcher: modal, answering its Answer,
// or as a child window of the main window (answering nothing), which frees
// itself when closed.
QString AbrirVentanaConsultaIA(const QString& ArchivoAdjunto, const QString& Params, bool Modal);

class TfGENECIAG : public QDialog {
    Q_OBJECT
public:
    explicit TfGENECIAG(const ServiciosVentanaIA& Servicios, QWidget* parent = nullptr);
    ~TfGENECIAG() override;

    QString AttachedFile;
    QString APIKey;
    QString LangModel;
    QString Params;
    QString Answer;

    // Controls.
    QToolButton* pbMenu = nullptr;
    QToolButton* pbMaximizar = nullptr;
    QToolButton* pbNuevo = nullptr;
    QToolButton* pbPrimero = nullptr;
    QToolButton* pbAnterior = nullptr;
    QToolButton* pbSiguiente = nullptr;
    QToolButton* pbUltimo = nullptr;
    QToolButton* pbSalir = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* PagConversacion = nullptr;
    QWidget* PagInformacion = nullptr;
    QPlainTextEdit* edPrompt = nullptr;
    QToolButton* pbMicro = nullptr;
    QToolButton* pbEnviar = nullptr;
    WebView* EdgeBrowser = nullptr;
    WebView* EdgeBrowserInformacion = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenu = nullptr;

    // Shows a Markdown text in the conversation browser.
    void SetMarkdown(const QString& AMarkdown);
    // The pages' magnification after each load: the menu font's size in
    // points over 10 (the menu font is the framework's, 8 points scaled).
    static double FactorZoomPaginas();

    void pbEnviarClick();
    void pbNuevoClick();
    void pbMicroClick();
    void pbSalirClick();
    void pbMaximizarClick();
    void pbImprimirClick();
    void pbPDFClick();
    void pbEnviar2_EMailClick();
    void NavigateToQuestion(const QString& Nav);
    void DeleteQuestion(const QString& QuestionId);
    // A message of a page, as the page bridge hands it over (JSON text).
    void WebMessageReceived(const QString& Json);
    // Prints the active page to a PDF file; the callback, when given, runs
    // once the export has ended. False when it could not start.
    bool ExportToPdf(const QString& FileName, std::function<void(bool)> Callback = {});

    // The state, for the page and for tests.
    const QString& TheConversation() const { return FTheConversation; }
    const QList<TStoredDataSet>& StoredDataSets() const { return FStoredDataSets; }
    const QList<TTokenUsage>& TokenUsage() const { return FTokenUsage; }
    QString LastResponseId() const { return FLastResponseId; }
    bool RequestInProgress() const { return FRequestInProgress; }
    bool PrintInProgress() const { return FPrintInProgress; }
    TOpenAIClient* Cliente() const { return FOpenAI.get(); }
    QString StatusText() const;
    // The information page as last built.
    QString TokenPage() const { return FTokenPage; }
    // Waits (running events) while a question is being answered.
    void WaitForRequest();

    // The steps on texts.
    QString BuildDataSetsText(const QString& Prompt) const;
    QString AddStoredDataSet(const QString& Description, const QString& Text);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormShow();
    void StartConversation();
    void SetRequestInProgress(bool Busy);
    void SetStatus(const QString& Text);
    void ExecuteRequest(const QString& Prompt, const QString& AOriginalPrompt, const QString& AQuestionMarkdown,
                        const QString& AParams, const QString& APreviousResponseId, int ATokenUsageIndex);
    void FinishRequest(const QString& AQuestionMarkdown, const QString& Respuesta, int ATokenUsageIndex,
                       qint64 InputTokens, qint64 OutputTokens, const QString& AParams, const QString& ErrorMessage,
                       const QString& ResponseId, const QString& SqlInfoMarker, const QString& DataSetInfo,
                       const QString& DataSetNotice);
    int AddTokenUsage(const QString& Question);
    void RenderConversation();
    void RenderTokenUsage();
    WebView* ActiveBrowser() const;
    void RunPageScript(WebView* Browser, const QString& Script);

    ServiciosVentanaIA FServicios;
    std::unique_ptr<TOpenAIClient> FOpenAI;
    QString FTheConversation;
    QString FMarkdown;
    QString FLastResponseId;
    TPaginaIA FPagina;
    QList<TStoredDataSet> FStoredDataSets;
    int FNextDataSetId = 0;
    int FNextQuestionId = 0;
    QList<TTokenUsage> FTokenUsage;
    int FTokenConversationId = 0;
    bool FRequestInProgress = false;
    bool FPrintInProgress = false;
    bool FMostrada = false;
    int FMargenDerechoBarra = 0;      // between the exit button and the right edge
    bool FIconoSalirPropio = false;   // the square exit button took the style's icon
    QString FTokenPage;
    QPointer<QThread> FRequestThread;
    std::function<void(bool)> FPdfExportCallback;
};
