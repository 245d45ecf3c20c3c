#pragma once
// The text viewers of the record tools: the detail viewer fGENEDETA (a long
// text read-only, or HTML in a browser view, with printing) and the
// text-field viewer fGENEVMEM (a memo field of a dataset, read-only or
// editable through its data link).
#include <QDialog>

class QPlainTextEdit;
class QTextBrowser;
class TDataSet;
class TDataSource;
class TDBMemo;

class TfGENEDETA : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEDETA(QWidget* parent = nullptr);
    QPlainTextEdit* MemoDetalle;
    QTextBrowser* WebBrowserDetalle;
    void pbImprimirClick();
};

// The options of a detail text: "Fuente" name,size; "Formato" width,height;
// "Interprete=HTML" anywhere. Sizes that are no numbers keep the default.
struct TOpcionesDetalle {
    QString Fuente;
    int TamanoFuente = 0;   // 0: keep
    int Ancho = 480, Alto = 480;
    bool Html = false;
    static TOpcionesDetalle Leer(const QString& Opciones);
};
// An HTML text as plain text, as the viewer shows it when the browser is
// refused by policy: repeated line breaks collapsed, "<hr>" a line of 125
// dashes.
QString TextoPlanoDeHtml(const QString& Html);

// Shows a text under a caption; nothing for a blank text. A text the window
// cannot show (its HTML page cannot be written) is offered for saving to a
// file instead.
void MostrarDetalle(const QString& Texto, const QString& Titulo, const QString& Opciones = QString());
// The page an HTML detail is shown from: the installation's temporary folder,
// the program file's name and ".html"; overwritten by the next one.
QString ArchivoHtmlDetalle();

class TfGENEVMEM : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEVMEM(QWidget* parent = nullptr);
    ~TfGENEVMEM() override;
    TDBMemo* DBMemo;
    TDataSource* DataSource1;
    // The search of a double click: table;index;field.
    QString DatosBusquedas;

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// A memo field of a dataset in the viewer: read-only, or editable through
// its data link with the text given back ("CursorAlFinal": the caret after
// the end).
void VisualizarCampoTexto(TDataSet* DataSet, const QString& Titulo, const QString& NombreCampo);
void VisualizarAsignarCampoTexto(TDataSet* DataSet, const QString& Titulo, const QString& NombreCampo, QString& Texto,
                                 const QString& Opciones = QString());
// The empty lines at the end of a text removed.
QString SinLineasVaciasFinales(const QString& Texto);

extern TfGENEDETA* fGENEDETA;
extern TfGENEVMEM* fGENEVMEM;
