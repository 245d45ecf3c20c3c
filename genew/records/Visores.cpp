/*
 * Shows long texts, HTML pages and memo fields in two modal dialogs that are created on first use
 * and then reused. MostrarDetalle reads its options, chooses between the plain memo and the
 * browser view, and offers to save the text when showing it raises. VisualizarCampoTexto and
 * VisualizarAsignarCampoTexto both go through Abrir, which binds the shared memo viewer to a
 * dataset field, runs it, takes the text and unbinds it again. Because the dialogs outlive a call,
 * what one call sets on them is still there for the next unless it is reset or overwritten.
 */
#include "genew/records/Visores.h"

#include "genew/helpers/Ficheros.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Html.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "platform/core/Seam.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/core/Interaction.h"
#include "platform/core/StringList.h"
#include "platform/data/DBControls.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QUrl>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

// Both stay null until Instancia creates the dialog for its first use.
TfGENEDETA* fGENEDETA = nullptr;
TfGENEVMEM* fGENEVMEM = nullptr;

namespace {
// Takes the pointer by reference, so the new dialog is stored in the global itself and the next
// call finds it. The dialog gets no parent, so no other window destroys it along with itself.
template <class T>
T* Instancia(T*& global)
{
    if (!global)
        global = new T;
    return global;
}
}  // namespace

// ------------------------------------------------------------ detail viewer

TfGENEDETA::TfGENEDETA(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEDETA"));
    auto* v = new QVBoxLayout(this);
    MemoDetalle = new QPlainTextEdit(this);
    MemoDetalle->setObjectName(QStringLiteral("MemoDetalle"));
    MemoDetalle->setReadOnly(true);
    WebBrowserDetalle = new QTextBrowser(this);
    WebBrowserDetalle->setObjectName(QStringLiteral("WebBrowserDetalle"));
    // Links to web pages open in the system's browser instead of replacing the text shown here.
    WebBrowserDetalle->setOpenExternalLinks(true);
    // Both views sit in the same layout; MostrarDetalle shows one and hides the other before the
    // dialog runs.
    v->addWidget(MemoDetalle);
    v->addWidget(WebBrowserDetalle);
    auto* botones = new QHBoxLayout;
    auto* imprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("pbImprimir"));
    imprimir->setToolTip(QStringLiteral("Imprimir el texto"));
    auto* conforme = new QPushButton(QStringLiteral("&Conforme"), this);
    conforme->setObjectName(QStringLiteral("pbConforme"));
    botones->addWidget(imprimir);
    botones->addStretch();
    botones->addWidget(conforme);
    botones->addStretch();
    v->addLayout(botones);
    connect(conforme, &QPushButton::clicked, this, &QDialog::accept);
    connect(imprimir, &QPushButton::clicked, this, &TfGENEDETA::pbImprimirClick);
}

// Prints whichever view is showing: the browser's document as it is, or the memo's text under the
// window title in capitals and a blank line. Cancelling the printer dialog prints nothing.
void TfGENEDETA::pbImprimirClick()
{
    QPrinter printer;
    if (!Interaction().printSetup(printer, this))
        return;
    try {
        if (WebBrowserDetalle->isVisible()) {
            WebBrowserDetalle->document()->print(&printer);
            return;
        }
        QTextDocument doc;
        doc.setPlainText(windowTitle().toUpper() + QStringLiteral("\n\n") + MemoDetalle->toPlainText());
        doc.print(&printer);
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("¡Error Imprimiendo el texto!"));
    }
}

TOpcionesDetalle TOpcionesDetalle::Leer(const QString& Opciones)
{
    // Each line is split at its first "=", and a number is stored only if it parses.
    // "Formato=600,400" gives 600 by 400, while "Formato=,300" keeps the width of 480 and sets the
    // height to 300. Names are compared exactly, capitals included.
    TOpcionesDetalle o;
    for (const QString& l : Opciones.split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts)) {
        const QString nombre = l.section(QLatin1Char('='), 0, 0), valor = l.section(QLatin1Char('='), 1);
        bool ok = false;
        if (nombre == QLatin1String("Fuente")) {
            o.Fuente = valor.section(QLatin1Char(','), 0, 0);
            const int n = valor.section(QLatin1Char(','), 1, 1).trimmed().toInt(&ok);
            if (ok)
                o.TamanoFuente = n;
        } else if (nombre == QLatin1String("Formato")) {
            int n = valor.section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok);
            if (ok)
                o.Ancho = n;
            n = valor.section(QLatin1Char(','), 1, 1).trimmed().toInt(&ok);
            if (ok)
                o.Alto = n;
        }
    }
    // Searched in the whole options text, not line by line, so it also counts inside another line.
    o.Html = Opciones.contains(QLatin1String("Interprete=HTML"));
    return o;
}

QString TextoPlanoDeHtml(const QString& Html)
{
    // The loops repeat until no pair is left, because one pass over a longer run can leave a new
    // pair behind: four line breaks become two and then one. The tags are replaced before
    // HtmlToText, while they can still be found.
    QString t = Html;
    while (t.contains(QStringLiteral("\r\n\r\n")))
        t.replace(QStringLiteral("\r\n\r\n"), CRLF);
    while (t.contains(QStringLiteral("<br><br>")))
        t.replace(QStringLiteral("<br><br>"), CRLF);
    t.replace(QStringLiteral("<hr>"), QString(125, QLatin1Char('-')) + CRLF);
    return HtmlToText(t);
}

void MostrarDetalle(const QString& Texto, const QString& Titulo, const QString& Opciones)
{
    // Blank means that no character lies above the space, so spaces, tabs and line breaks alone
    // open no window, while a non-breaking space counts as text.
    bool vacio = true;
    for (QChar c : Texto)
        if (c > QLatin1Char(' ')) {
            vacio = false;
            break;
        }
    if (vacio)
        return;
    TfGENEDETA* f = Instancia(fGENEDETA);
    f->setWindowTitle(Titulo);
    try {
        const TOpcionesDetalle o = TOpcionesDetalle::Leer(Opciones);
        // Starts from the font the memo already has, so only the parts named in "Fuente" change.
        QFont fuente = f->MemoDetalle->font();
        if (!o.Fuente.isEmpty())
            fuente.setFamily(o.Fuente);
        if (o.TamanoFuente > 0)
            fuente.setPointSize(o.TamanoFuente);
        f->MemoDetalle->setFont(fuente);
        f->MemoDetalle->setPlainText(Texto);
        f->resize(o.Ancho, o.Alto);
        // With this policy rule the page is never loaded in the browser view; the memo, filled
        // with the raw HTML just above, gets the plain version instead.
        if (o.Html && StartupSettings().PolicyRules.contains(QLatin1String("IgnoreTEdgeBrowser"))) {
            f->MemoDetalle->setPlainText(TextoPlanoDeHtml(Texto));
            f->MemoDetalle->show();
            f->WebBrowserDetalle->hide();
        } else if (o.Html) {
            // The browser reads the page from a file, so that the page's
            // relative links and pictures resolve as they would in a browser.
            TStringList lineas;
            lineas.SetText(f->MemoDetalle->toPlainText());
            lineas.SaveToFile(ArchivoHtmlDetalle());
            f->WebBrowserDetalle->clearHistory();
            f->WebBrowserDetalle->setSource(QUrl::fromLocalFile(ArchivoHtmlDetalle()));
            // The page has the same address for each detail, and setting an unchanged source does
            // not read the file again; without the reload an earlier page could stay on screen.
            f->WebBrowserDetalle->reload();
            f->WebBrowserDetalle->show();
            f->MemoDetalle->hide();
        } else {
            f->MemoDetalle->show();
            f->WebBrowserDetalle->hide();
        }
        Interaction().execDialog(*f);
    } catch (const std::exception&) {
        // Reached when something above raises, for example when the page file cannot be written.
        // Only the answer "SI" goes on to saving; other answers drop the text.
        QString respuesta;
        MensajeConfirmacion(QStringLiteral("Esta información excede la capacidad de visualización. ¿Desea guardar esta "
                                           "información en un archivo? "),
                            QStringLiteral("NO"), respuesta);
        if (respuesta != QLatin1String("SI"))
            return;
        FileRequest r;
        r.kind = FileRequest::Save;
        r.directory = Titulo + QStringLiteral(".TXT");
        const QString archivo = Interaction().chooseFile(r);
        if (archivo.isEmpty())
            return;
        try {
            TStringList lineas;
            // Saves the text as the caller gave it, not what the memo holds, which may be the
            // version without tags.
            lineas.SetText(Texto);
            lineas.SaveToFile(archivo);
        } catch (const std::exception&) {
        }
    }
}

QString ArchivoHtmlDetalle()
{
    // fileName() keeps the extension, so a program PROG.EXE shows its details from PROG.EXE.html.
    return CarpetaTemporalInstalacion() + QFileInfo(QCoreApplication::applicationFilePath()).fileName()
           + QStringLiteral(".html");
}

// ---------------------------------------------------------- text-field viewer

TfGENEVMEM::TfGENEVMEM(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fGENEVMEM"));
    setWindowTitle(QStringLiteral("Visor de Campos de Texto"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* v = new QVBoxLayout(this);
    DataSource1 = new TDataSource(this);
    DBMemo = new TDBMemo(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    // Tab types a tab character into the text instead of moving to the next control.
    DBMemo->setTabChangesFocus(false);
    DBMemo->SetDataSource(DataSource1);
    // Mouse events of a scrolling text widget arrive at its viewport, so a filter on DBMemo itself
    // would miss the double click.
    DBMemo->viewport()->installEventFilter(this);
    v->addWidget(DBMemo);
    resize(500, 400);
}

TfGENEVMEM::~TfGENEVMEM() = default;

QString SinLineasVaciasFinales(const QString& Texto)
{
    // Strips only line feeds and carriage returns: "a\n\n" becomes "a", but "a\n \n" keeps its
    // last line because of the space in it.
    QString t = Texto;
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    return t;
}

// Accepting, cancelling and closing the window all end here, so the trimming happens on each way
// out. The memo is rewritten only when the trimming changes something and it may be edited; a
// read-only field is left as it is.
void TfGENEVMEM::done(int r)
{
    const QString t = DBMemo->toPlainText();
    const QString limpio = SinLineasVaciasFinales(t);
    if (limpio != t && !DBMemo->isReadOnly())
        DBMemo->setPlainText(limpio);
    QDialog::done(r);
}

// A double click runs the search described by DatosBusquedas and appends what was chosen. With
// "ARTICULO;2;Nombre" it searches ARTICULO with index 2 and inserts the Nombre of the chosen
// record; without a third part it inserts the key itself. With no search set, or in a read-only
// memo, the event takes its normal course.
bool TfGENEVMEM::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::MouseButtonDblClick || DatosBusquedas.isEmpty() || DBMemo->isReadOnly())
        return QDialog::eventFilter(o, e);
    try {
        const QString tabla = DatosBusquedas.section(QLatin1Char(';'), 0, 0);
        const QString campo = DatosBusquedas.section(QLatin1Char(';'), 2, 2);
        QVariant r;
        Seam<ServiciosRegistros>::get().BuscarDatos(tabla, QString::number(DatosBusquedas.section(QLatin1Char(';'), 1, 1).toInt()),
                                                    QString(), r);
        if (!r.isNull()) {
            const QString clave = r.toList().value(0).toString();
            QString valor = clave;
            if (!campo.isEmpty() && ModuloDatos)
                valor = VariantATexto(ModuloDatos->MirarRegistroSinTabla(tabla, clave, campo).toList().value(0));
            // The value goes at the end wherever the caret was, each on a line of its own; done()
            // removes the line break left after the last one.
            DBMemo->moveCursor(QTextCursor::End);
            DBMemo->insertPlainText(valor + QStringLiteral("\n"));
        }
    } catch (const std::exception&) {
    }
    // The click is consumed even when nothing was chosen or the search raised, so the memo does
    // not also select the word under the mouse.
    return true;
}

namespace {
QString Abrir(TDataSet* DataSet, const QString& Titulo, const QString& NombreCampo, bool SoloLectura, bool CursorAlFinal)
{
    // The dataset is linked before the field is named, and the caret is placed after both, once
    // the memo holds the field's text.
    TfGENEVMEM* f = Instancia(fGENEVMEM);
    f->setWindowTitle(Titulo);
    f->DataSource1->SetDataSet(DataSet);
    f->DBMemo->SetDataField(NombreCampo);
    f->DBMemo->SetReadOnly(SoloLectura);
    QTextCursor c = f->DBMemo->textCursor();
    c.movePosition(CursorAlFinal ? QTextCursor::End : QTextCursor::Start);
    f->DBMemo->setTextCursor(c);
    Interaction().execDialog(*f);
    // The text is read while the memo is still bound to its field. The widget separates lines with
    // "\n" alone, so they are turned into CRLF for the caller.
    const QString texto = SinLineasVaciasFinales(f->DBMemo->toPlainText()).replace(QStringLiteral("\n"), CRLF);
    // Returns the shared viewer to its neutral state, so it does not hold on to a dataset that its
    // owner may close or destroy. Clearing DatosBusquedas also means that a search set by an
    // opener serves one opening only.
    f->DBMemo->SetDataField(QString());
    f->DataSource1->SetDataSet(nullptr);
    f->DBMemo->SetReadOnly(false);
    f->DatosBusquedas.clear();
    return texto;
}
}  // namespace

void VisualizarCampoTexto(TDataSet* DataSet, const QString& Titulo, const QString& NombreCampo)
{
    Abrir(DataSet, Titulo, NombreCampo, true, false);
}

void VisualizarAsignarCampoTexto(TDataSet* DataSet, const QString& Titulo, const QString& NombreCampo, QString& Texto,
                                 const QString& Opciones)
{
    // Texto is replaced however the viewer is closed, since Abrir does not look at the dialog's
    // result.
    Texto = Abrir(DataSet, Titulo, NombreCampo, false, Opciones.contains(QLatin1String("CursorAlFinal")));
}
