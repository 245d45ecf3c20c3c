#pragma once
// Services of the global service form (fGENEINIC) for Word and text
// documents, web content, the suite's outside programs, component
// registration and the installation diagnosis. They work on the form's state
// through fGENEINIC and live beside it so that the form's header stays light.
#include <QString>

class QObject;
class WebView;

// ------------------------------------------------- Word and text documents
// The text of a Word document (.docx and .odt read in-process, other formats
// through LibreOffice; raised when it cannot be read) or of a rich-text file,
// lines apart by CR LF. The text file is left in the temporary folder under
// the document's name with ".txt" (the rich text's is removed).
QString GetTextFromWordDocument(const QString& FullPathDocumento);
QString GetTextFromRTFDocument(const QString& FullPathDocumento);
// Work handed to the external document program (DocumentosExternos.h); each
// returns when the program has ended. Valores: name=value lines.
void ReemplazarValoresDocumentoWord(const QString& PathDocumento, const QString& Valores);
void AbrirDocumentoWord(const QString& PathDocumento, const QString& Valores);
// TipoDocumento "DOC" or "PDF" (exactly); another sends no command word.
void ImprimirDocumentoExt(const QString& PathDocumento, const QString& NombreImpresora, const QString& TipoDocumento);
// True, with the program's whole result in DatosFirma, when the document's
// electronic signature is valid.
bool VerificarFirmaElectronica(const QString& PathDocumento, QString& DatosFirma);

// ---------------------------- web browser, outside programs, registration
// The web-browser window "Explorador Web", modal; its address field and
// buttons only when Opciones holds "Interactivo".
void ShowWebBrowser(const QString& URL, const QString& Opciones);
// An HTML text shown in a browser control (platform/widgets/WebView.h)
// through a file of the temporary folder; the empty page is an empty text.
void MostrarTextoEnWebBrowser(const QString& Texto, WebView* WebBrowser);
void NavegarAPaginaEnBlanco(WebView* WebBrowser);
// The address after "URL=" in the form's ThemeHintText, in the web-browser
// window; nothing without one.
void OnImagenQZLClick(QObject* Sender);
// The address a theme's hint text names after "URL=", up to the next "·";
// empty when it names none.
QString DireccionTema(const QString& ThemeHintText);
// The release notes of the product in the desktop's PDF viewer.
void VerLoNuevoDe(const QString& Parametros);
// The internal messaging program (LORKAST.EXE beside this one) when
// MensajeriaInternaActivada is on, with the user code and Parametros. The
// password is not handed on the command line: the program asks for it.
void AccesoMensajeriaInterna(const QString& Parametros);
// The remote-support client beside the program, else its download page.
void AccesoSoporteRemotoClick(QObject* Sender);
inline const QString ArchivoSoporteRemoto = QStringLiteral("SoporteRemotoKessar");
inline const QString URLDescargaSoporteRemoto = QStringLiteral("https://www.kessar.es/soporte-remoto");
// Runs a command line without a shell ("SinMensaje" silences failures).
bool ExecuteWindowsProgram(const QString& Programa, const QString& Modo);
// " U=<user> I=<ini> T=<language> P=<scrambled password>" for a restart of
// this program. The password is left out (the scrambled empty text): a
// command line can be read by other users of the machine.
QString GetParametrosEntrada();
inline QString ObtenerRespuestaWebQZL(const QString&) { return QString(); }
// Component registration has no meaning on this platform: the browser window
// needs no emulation setting (nothing is done), and the libraries tell the
// user so.
inline void RegistrarBrowser() {}
void RegistrarLibreriaCAPICOM();
void RegistrarLibreriaKessarERPnet();
// The installation diagnosis for "Configuracion", "RegistroDLL" or
// "MotorBaseDatos", by the per-user diagnosis keys. Through the diagnosis
// window when one is installed (its answer: true when nothing was found);
// without it, the framework's own checks, the anomalies in one message and
// true once they have run.
bool DiagnosticoInstalacionOK(const QString& Opciones);
// The diagnosis window, provided by the dialogs.
class VentanaDiagnosticoInstalacion {
public:
    virtual ~VentanaDiagnosticoInstalacion() = default;
    virtual bool DiagnosticoInstalacionOK(const QString& Opciones) = 0;
};
