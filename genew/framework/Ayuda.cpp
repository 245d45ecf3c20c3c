#include "genew/framework/Ayuda.h"

#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/framework/TfGENEWEBB.h"
#include "genew/helpers/Ficheros.h"
#include "platform/widgets/WebView.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMargins>
#include <QMdiArea>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

QPointer<TfGENEWEBB>& Ventana()
{
    static QPointer<TfGENEWEBB> v;
    return v;
}

// Marks the text of a range as the anchor of that name.
void Anclar(QTextDocument& Documento, int Desde, int Hasta, const QString& Nombre)
{
    QTextCursor c(&Documento);
    c.setPosition(Desde);
    c.setPosition(Hasta, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setAnchor(true);
    f.setAnchorNames({Nombre});
    c.mergeCharFormat(f);
}

// The folder of the help page: a temporary folder of this run that only its
// user may enter. A fixed folder in the shared temporary folder would be
// another user's once he had opened the help first, and his page (or
// whatever he put there) shown to this one.
QString CarpetaPaginaAyuda()
{
    static std::unique_ptr<QTemporaryDir> carpeta;
    if (!carpeta || !carpeta->isValid() || !QFileInfo(carpeta->path()).isDir())
        carpeta = std::make_unique<QTemporaryDir>(
            QDir(CarpetaTemporalInstalacion()).filePath(QStringLiteral("Ayuda-XXXXXX")));
    return carpeta->isValid() ? carpeta->path() : QString();
}

// The page of the guide, made again at every showing so that it follows the
// guide; empty when it cannot be written.
QString PaginaGuia(const QString& Guia, QStringList& Anclas)
{
    QFile f(Guia);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString html = GuiaUsuarioHTML(QString::fromUtf8(f.readAll()), &Anclas);
    const QString carpeta = CarpetaPaginaAyuda();
    if (carpeta.isEmpty())
        return QString();
    const QString pagina = QDir(carpeta).filePath(QStringLiteral("guia-usuario.html"));
    QSaveFile s(pagina);
    if (!s.open(QIODevice::WriteOnly) || s.write(html.toUtf8()) < 0 || !s.commit())
        return QString();
    return pagina;
}

// The help beside the main window's menu, never over it: the right half of
// the main window's child area below its tabs (the area's viewport), which
// lies below the menu bar and right of the side menu; its frame counts in.
// The frame's corner is what is placed: a window manager that frames the
// window only after it is shown would otherwise put the title bar above the
// place asked for, over the tabs and the menu bar.
void ColocarVentanaAyuda(QWidget* Ayuda)
{
    QMdiArea* area = MainFormMdiArea();
    if (!area || !area->isVisible())
        return;
    QWidget* vista = area->viewport();
    const QRect zona(vista->mapToGlobal(QPoint(0, 0)), vista->size());
    const QRect marco = Ayuda->frameGeometry(), cliente = Ayuda->geometry();
    const int bordeX = marco.width() - cliente.width(), bordeY = marco.height() - cliente.height();
    const int ancho = std::min(zona.width(), std::max(zona.width() / 2, 600));
    Ayuda->resize(std::max(ancho - bordeX, 200), std::max(zona.height() - bordeY, 200));
    const QPoint esquina(zona.right() + 1 - ancho, zona.top());
    if (QWindow* ventana = Ayuda->windowHandle())
        ventana->setFramePosition(esquina);
    else
        Ayuda->move(esquina);
}

// Places the help again once its frame is known, which a window manager
// tells only after the window is shown: the size asked for was the whole
// place without a frame. A user's own moves leave the frame as it was and
// are left alone.
class VigilanteMarcoAyuda : public QObject {
public:
    explicit VigilanteMarcoAyuda(QWidget* Ayuda) : QObject(Ayuda), m_ayuda(Ayuda), m_marco(margenes()) {}

    bool eventFilter(QObject* Objeto, QEvent* Evento) override
    {
        if (Objeto == m_ayuda && (Evento->type() == QEvent::Move || Evento->type() == QEvent::Resize)) {
            if (const QMargins marco = margenes(); marco != m_marco) {
                m_marco = marco;
                ColocarVentanaAyuda(m_ayuda);
            }
        }
        return false;
    }

private:
    QMargins margenes() const
    {
        const QRect f = m_ayuda->frameGeometry(), g = m_ayuda->geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
    QWidget* m_ayuda;
    QMargins m_marco;
};

}  // namespace

QString AnclaAyuda(const QString& Titulo)
{
    const QString sinAcentos = Titulo.normalized(QString::NormalizationForm_D);
    QString r;
    bool guion = false;
    for (QChar c : sinAcentos) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber()) {
            if (guion && !r.isEmpty())
                r += QLatin1Char('-');
            guion = false;
            r += c.toLower();
        } else {
            guion = true;
        }
    }
    return r;
}

QString GuiaUsuarioHTML(const QString& Markdown, QStringList* Anclas)
{
    QTextDocument d;
    // Words in angle brackets ("<company>") are text, not tags to drop.
    d.setMarkdown(Markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                            QTextDocument::MarkdownNoHTML));
    d.setMetaInformation(QTextDocument::DocumentTitle, TituloVentanaAyuda);
    QSet<QString> usadas;
    static const QRegularExpression citado(QStringLiteral("\"([^\"\\n]{2,80})\""));
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next()) {
        const QString texto = b.text();
        if (b.blockFormat().headingLevel() > 0) {
            const QString nombre = AnclaAyuda(texto);
            if (!nombre.isEmpty() && !usadas.contains(nombre)) {
                usadas.insert(nombre);
                Anclar(d, b.position(), b.position() + int(texto.size()), nombre);
            }
            continue;
        }
        // A window named by its caption: its first mention is its place.
        for (auto m = citado.globalMatch(texto); m.hasNext();) {
            const QRegularExpressionMatch x = m.next();
            const QString nombre = AnclaAyuda(x.captured(1));
            if (nombre.isEmpty() || usadas.contains(nombre))
                continue;
            usadas.insert(nombre);
            Anclar(d, b.position() + int(x.capturedStart(1)), b.position() + int(x.capturedEnd(1)), nombre);
        }
    }
    if (Anclas)
        *Anclas = QStringList(usadas.begin(), usadas.end());
    return d.toHtml();
}

QString RutaGuiaUsuario()
{
    const TStartupSettings& s = StartupSettings();
    QStringList candidatas;
    if (!s.DirectorioPrograma.isEmpty())
        candidatas << s.DirectorioPrograma + QStringLiteral("docs/") + ArchivoGuiaUsuario
                   << s.DirectorioPrograma + QStringLiteral("../share/voskelt/docs/") + ArchivoGuiaUsuario;
    for (const QString& c : candidatas)
        if (QFileInfo(c).isFile())
            return QFileInfo(c).absoluteFilePath();
    return QString();
}

QString AnclaVentanaAyuda(const QString& Titulo, int Contexto, const QStringList& Anclas)
{
    QString titulo = Titulo;
    if (titulo.isEmpty() && Contexto != 0 && fGENEINIC)
        titulo = fGENEINIC->GetEntradaTELQARMAP(Contexto);
    titulo.remove(QStringLiteral("Kessar ERP - "));
    // "<company>: <program>" of the main window's caption
    const QStringList candidatos = {titulo, titulo.section(QStringLiteral(": "), -1)};
    for (const QString& c : candidatos) {
        const QString ancla = AnclaAyuda(c);
        if (!ancla.isEmpty() && Anclas.contains(ancla))
            return ancla;
    }
    return QString();
}

TfGENEWEBB* VentanaAyuda() { return Ventana().data(); }

void CerrarAyudaPrograma()
{
    // A closed window frees itself later: the next help opens a new one.
    if (TfGENEWEBB* v = Ventana().data()) {
        Ventana() = nullptr;
        v->close();
    }
}

TfGENEWEBB* MostrarAyudaPrograma(const QString& Titulo, int Contexto)
{
    const QString guia = RutaGuiaUsuario();
    QStringList anclas;
    const QString pagina = guia.isEmpty() ? QString() : PaginaGuia(guia, anclas);
    if (pagina.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡No se encuentra la guía del usuario (docs/") + ArchivoGuiaUsuario
                           + QStringLiteral(") junto al programa!"));
        return nullptr;
    }
    QUrl direccion = QUrl::fromLocalFile(pagina);
    const QString ancla = AnclaVentanaAyuda(Titulo, Contexto, anclas);
    if (!ancla.isEmpty())
        direccion.setFragment(ancla);
    TfGENEWEBB* v = Ventana().data();
    if (!v) {
        // Over the main window, which it stays in front of.
        v = new TfGENEWEBB(MainForm());
        v->setAttribute(Qt::WA_DeleteOnClose);
        v->setObjectName(QStringLiteral("fGENEAYUD"));
        v->setWindowTitle(TituloVentanaAyuda);
        // Esc closes it wherever its focus is, the page's browser included.
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), v);
        esc->setContext(Qt::WindowShortcut);
        QObject::connect(esc, &QShortcut::activated, v, &QWidget::close);
        Ventana() = v;
        v->show();
        v->installEventFilter(new VigilanteMarcoAyuda(v));
        ColocarVentanaAyuda(v);
    }
    v->WebBrowser1->load(direccion);
    v->show();
    v->raise();
    v->activateWindow();
    return v;
}
