/*
 * Prints, exports and restyles Quick Reports, and sends plain text, trees, rich text, web pages
 * and PDF files to a printer. The print paths set up a QPrinter, ask the user for the device where
 * needed, hand it to the DestinoImpresion seam and then print. Text and tree listings are first
 * turned into lists of lines, which EscribirLineas lays out in pages. Settings come from the open
 * ParamGenerales table through ParametroGeneralListados. The rest reads and writes printer driver
 * settings in the registry, and gives windows their restriction texts and help.
 */
#include "genew/datamodule/ImpresionQR.h"
#include "genew/framework/Ayuda.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Letras.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/IniFile.h"
#include "platform/core/Interaction.h"
#include "platform/widgets/ModalWindow.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DBControls.h"
#include "platform/data/Fields.h"
#include "platform/report/QuickRep.h"
#include "platform/widgets/WebView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QPixmap>
#include <QTransform>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <QFontDatabase>
#include <QRegularExpression>
#include "platform/core/Seam.h"
#include "platform/report/RichText.h"

namespace {

// Takes the sheet from the report's own size in millimetres. Zero margins together with full page
// put the painter's origin at the corner of the sheet, so positions count from the paper's edge.
void PrepararImpresora(qr::TQuickRep& r, QPrinter& p)
{
    p.setPageLayout(QPageLayout(QPageSize(r.PageSizeMM(), QPageSize::Millimeter), QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0)));
    p.setFullPage(true);
    p.setDocName(NombreArchivoDeTitulo(r.ReportTitle));
}

// Lays the report out only if it has no pages yet, so one that is already prepared is printed as
// it stands. False means that Prepare failed.
bool Imprimir(qr::TQuickRep& r, QPrinter& p)
{
    // Comes before any painting, because a QPrinter's destination cannot be changed once a painter
    // is active on it.
    Seam<DestinoImpresion>::get().Preparar(p);
    if (r.PageCount() == 0 && !r.Prepare())
        return false;
    // Both are 0 when no page range was set on the printer; DialogoImpresoraQR presets 1 to the
    // page count for a report that has pages.
    const int desde = p.fromPage(), hasta = p.toPage();
    r.PaintPages(p, desde, hasta);
    return true;
}

}  // namespace

// Hands out a reference to one static flag shared by the whole program, false at first, so callers
// switch it by assignment, as ExportarQR does.
bool& MostrarRestriccionesListado()
{
    static bool mostrar = false;
    return mostrar;
}

// An empty answer can mean no module, a closed table, an unknown field or an empty value. Callers
// cannot tell these apart, so each has to treat empty as its own default.
QString ParametroGeneralListados(const QString& Nombre)
{
    TQZLTable* p = ModuloDatos ? ModuloDatos->ParamGenerales : nullptr;
    if (!p || !p->Active())
        return QString();
    const TField* f = p->FindField(Nombre);
    return f ? f->AsString() : QString();
}

bool ImprimirQR(qr::TQuickRep& QuickRep, const QString& ImpresoraPorDefecto)
{
    QPrinter printer(QPrinter::HighResolution);
    PrepararImpresora(QuickRep, printer);
    // The name is matched as a case-sensitive part: "Laser" takes the first available printer
    // whose name contains it. With a name given no dialog is shown, and if no printer matches
    // nothing is printed and the answer is false.
    if (!ImpresoraPorDefecto.isEmpty()) {
        for (const QString& n : QPrinterInfo::availablePrinterNames())
            if (n.contains(ImpresoraPorDefecto)) {
                printer.setPrinterName(n);
                return Imprimir(QuickRep, printer);
            }
        return false;
    }
    // Just the exact text "NO" skips the dialog; an empty parameter, also when the table is
    // closed, still asks.
    if (ParametroGeneralListados(QStringLiteral("SolicitarDialogoImpresora")) == QLatin1String("NO"))
        return Imprimir(QuickRep, printer);
    return DialogoImpresoraQR(QuickRep, printer) && Imprimir(QuickRep, printer);
}

bool DialogoImpresoraQR(qr::TQuickRep& QuickRep, QPrinter& printer)
{
    // A report not yet prepared has no page count to offer, so no range is preset for it.
    if (QuickRep.PageCount() > 0)
        printer.setFromTo(1, QuickRep.PageCount());
    return Interaction().printSetup(printer, WindowInFront());
}

bool ExportarQR(qr::TQuickRep& QuickRep, const QString& NombreArchivo)
{
    const QString carpeta = QFileInfo(NombreArchivo).absolutePath();
    // mkpath creates missing parent folders as well. A bare file name resolves against the current
    // directory.
    if (!QDir(carpeta).exists() && !QDir().mkpath(carpeta)) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible crear la carpeta ") + carpeta + QStringLiteral("!"));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Set before Prepare, so that code running while the report is laid out already sees it.
    MostrarRestriccionesListado() = true;
    // Stays empty on success, whichever step ran, so it is the one thing to test after the cursor
    // is restored.
    QString motivo;
    if (QuickRep.PageCount() == 0 && !QuickRep.Prepare())
        motivo = QStringLiteral("El informe no tiene páginas");
    else
        motivo = QuickRep.ExportToPDF(NombreArchivo);
    // The wait cursor has to go before a warning is shown, since an override cursor also covers
    // the message box.
    QApplication::restoreOverrideCursor();
    if (!motivo.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡No ha sido posible grabar el informe! Motivo: ") + motivo);
        return false;
    }
    return true;
}

// A company code of 0 or less gives an empty name without running a query.
QString NombreEmpresaListados()
{
    if (!fGENEINIC || fGENEINIC->CodigoEmpresaActual <= 0)
        return QString();
    const QString r = TModuloDatos::EjecutarSentenciaSQL(
        QStringLiteral("SELECT Nombre FROM EMPRESA WHERE Codigo = ") + QString::number(fGENEINIC->CodigoEmpresaActual),
        QStringLiteral("DatabaseGeneral"), QStringLiteral("Silenciosa"));
    // A failed query comes back as a text starting with "Error.", which becomes an empty name.
    // Otherwise the first line is kept: "Norte\r\n" gives "Norte".
    return r.startsWith(QLatin1String("Error.")) ? QString() : r.section(QStringLiteral("\r\n"), 0, 0);
}

namespace {

// A type of its own lets ImprimirTexto and ImprimirTreeView catch printing failures alone; other
// exceptions pass through them.
class ErrorImpresion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes lines on the printer as a text device: a fixed-pitch font, a new
// page when one is full.
void EscribirLineas(QPrinter& printer, const QStringList& lineas)
{
    Seam<DestinoImpresion>::get().Preparar(printer);
    QPainter p;
    if (!p.begin(&printer))
        throw ErrorImpresion("No se puede abrir la impresora");
    QFont letra = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    letra.setFamily(QStringLiteral("DejaVu Sans Mono"));
    letra.setPointSize(10);
    p.setFont(letra);
    // Measured against the printer, so line heights come in its pixels, the same unit as the page
    // rectangle below.
    const QFontMetricsF fm(letra, &printer);
    const QRectF pagina = printer.pageLayout().paintRectPixels(printer.resolution());
    double y = 0;
    for (const QString& l : lineas) {
        // The page changes before a line that would not fit: with a height of 1000 and lines of
        // 150, six lines fill 900 and the seventh, which would reach 1050, opens a new page. The
        // test y > 0 keeps a line taller than the page from leaving an empty page first.
        if (y + fm.height() > pagina.height() && y > 0) {
            if (!printer.newPage())
                throw ErrorImpresion("No se puede escribir en la impresora");
            y = 0;
        }
        p.drawText(QPointF(0, y + fm.ascent()), l);
        y += fm.height();
    }
    // Ending the painter is what completes the job, so a failure here counts as a failed print
    // too.
    if (!p.end())
        throw ErrorImpresion("No se puede escribir en la impresora");
}

}  // namespace

// "Margen=N" puts N empty lines on top and N spaces on both sides of the title and of each text
// line. "Margen=2" gives two empty lines, the title in capitals between two spaces, an empty line
// and then the text. Without the option the margin is 0.
QStringList LineasImprimirTexto(const QString& Texto, const QString& Titulo, const QString& Opciones)
{
    int m = 0;
    const qsizetype i = Opciones.indexOf(QLatin1String("Margen="));
    if (i >= 0) {
        // i + 7 steps over "Margen=", and the match takes the leading digits alone: "Margen=5;x"
        // reads 5, and "Margen=x" reads 0.
        const QRegularExpressionMatch n = QRegularExpression(QStringLiteral("^\\d+")).match(Opciones.mid(i + 7));
        m = n.hasMatch() ? n.captured().toInt() : 0;
    }
    const QString margen(m, QLatin1Char(' '));
    QStringList lineas;
    for (int k = 0; k < m; ++k)
        lineas << QString();
    lineas << (margen + Titulo + margen).toUpper() << QString();
    // "\r\n" stands first in the pattern, so a Windows line end counts as one break and not as
    // two.
    for (const QString& l : Texto.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r"))))
        lineas << margen + l + margen;
    return lineas;
}

// Goes to QPrinter's default printer without a dialog, and turns a printing failure into a
// warning.
void ImprimirTexto(const QString& Texto, const QString& Titulo, const QString& Opciones)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(NombreArchivoDeTitulo(Titulo));
    try {
        EscribirLineas(printer, LineasImprimirTexto(Texto, Titulo, Opciones));
    } catch (const ErrorImpresion&) {
        MensajeAdvertencia(QStringLiteral("¡Error Imprimiendo el texto!"));
    }
}

// Indents by ten spaces a level: a top item gets 10, its child 20. A null tree still yields the
// title and the empty line below it.
QStringList LineasListarOutline(QTreeWidget* Outline, const QString& Titulo)
{
    QStringList lineas{QString(10, QLatin1Char(' ')) + QStringLiteral("LISTADO DE ") + Titulo.toUpper(), QString()};
    // Items in order, each after the items above it; the top ones are level 1.
    std::function<void(QTreeWidgetItem*, int)> agregar = [&](QTreeWidgetItem* item, int nivel) {
        lineas << QString(10 * nivel, QLatin1Char(' ')) + item->text(0);
        for (int k = 0; k < item->childCount(); ++k)
            agregar(item->child(k), nivel + 1);
    };
    if (Outline)
        for (int k = 0; k < Outline->topLevelItemCount(); ++k)
            agregar(Outline->topLevelItem(k), 1);
    return lineas;
}

void ListarOutline(QTreeWidget* Outline, const QString& Titulo)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(NombreArchivoDeTitulo(Titulo));
    if (!Interaction().printSetup(printer, WindowInFront()))
        return;
    // The lines are built inside the try as well, and any standard exception, not just
    // ErrorImpresion, ends in the warning.
    try {
        EscribirLineas(printer, LineasListarOutline(Outline, Titulo));
    } catch (const std::exception& e) {
        MensajeAdvertencia(QStringLiteral("Error de impresión. Motivo: ") + QString::fromUtf8(e.what()));
    }
}

bool ImprimirDocumentoRTF(const QString& FullPathDocumento, const QString&)
{
    QTextDocument documento;
    qr::CargarTextoEnriquecido(documento, FullPathDocumento);
    QPrinter printer(QPrinter::HighResolution);
    SetRichEditPageRect(printer, 1, 1, 1, 1, QStringLiteral("Inches"));
    printer.setDocName(QFileInfo(FullPathDocumento).fileName());
    if (!Interaction().printSetup(printer, WindowInFront()))
        return true;
    Seam<DestinoImpresion>::get().Preparar(printer);
    // QTextDocument breaks the text into pages by itself, so no painter is opened here.
    documento.print(&printer);
    return true;
}

bool SetRichEditPageRect(QPrinter& printer, double RTLeftMargin, double RTRightMargin, double RTTopMargin,
                         double RTBottomMargin, const QString& MeasurementType)
{
    // Without a unit the printer keeps the margins it has.
    if (MeasurementType.isEmpty())
        return true;
    // Any unit other than "Centimeters" counts as inches; 2.54 centimetres become 1 inch.
    const double f = MeasurementType == QLatin1String("Centimeters") ? 1 / 2.54 : 1;
    // QMarginsF takes left, top, right, bottom, while the parameters run left, right, top, bottom,
    // so the middle two are crossed here on purpose.
    printer.setPageMargins(QMarginsF(RTLeftMargin * f, RTTopMargin * f, RTRightMargin * f, RTBottomMargin * f),
                           QPageLayout::Inch);
    return true;
}

void SetStandardMargins(QWidget* Margins)
{
    if (!Margins)
        return;
    // Without fGENEINIC there is no scale to apply and the plain 3 is used.
    const int m = fGENEINIC ? fGENEINIC->ScaleValue(3) : 3;
    Margins->setContentsMargins(m, m, m, m);
}

namespace {

// Writes valor only when the text is a number, so the caller's starting value stands otherwise.
// "1,5" and "1.5" both give 1.5; "1.234,5" turns into "1.234.5" and is refused.
bool ParametroNumero(const QString& nombre, double& valor)
{
    // The parameters are texts; a decimal comma or point both read.
    bool ok = false;
    const double v = ParametroGeneralListados(nombre).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok)
        valor = v;
    return ok;
}

}  // namespace

// Restyles the report in place: left margin, logo, colours by scheme, then sizes and font.
// Compression works on the current positions and sizes, so a second call on the same report would
// shrink it again.
void AplicarParametrosQuickReport(qr::TQuickRep& QuickReport)
{
    using namespace qr;
    TQZLTable* parametros = ModuloDatos ? ModuloDatos->ParamGenerales : nullptr;
    if (!parametros || !parametros->Active())
        return;
    double margen = 0;
    // A margin that is 0, missing or unreadable leaves the report's own.
    if (ParametroNumero(QStringLiteral("MargenIzquierdoImpresora"), margen) && margen != 0)
        QuickReport.LeftMargin = margen;
    if (auto* logo = dynamic_cast<TQRImage*>(QuickReport.FindControl(QStringLiteral("TituloLogotipoEmpresa"))))
        logo->Stretch = false;

    const QString esquema = ParametroGeneralListados(QStringLiteral("TipoCombinacionTramas"));
    const QColor plata(0xC0, 0xC0, 0xC0);
    // Both schemes take the dark background from white labels; "Blanco y Negro" also turns shape
    // pens and the other texts black. An empty or unknown scheme is not "Standard", so silver
    // bands still become white under it.
    const bool sinColor = esquema == QLatin1String("Basica") || esquema == QLatin1String("Blanco y Negro");
    const bool blancoNegro = esquema == QLatin1String("Blanco y Negro");
    for (const auto& b : QuickReport.Bands()) {
        // The band is recoloured before its controls, because labels and data texts copy its
        // colour below.
        if (esquema != QLatin1String("Standard") && b->Color == plata)
            b->Color = Qt::white;
        for (const auto& c : b->Controls()) {
            // Read before the label's colours change, as the black and white step further down
            // asks for it again.
            const bool textoBlanco = c->FontColor == QColor(Qt::white);
            if (auto* l = dynamic_cast<TQRLabel*>(c.get())) {
                if (textoBlanco) {
                    // White text would vanish once its background is gone, so it turns black
                    // inside a frame. In the other schemes it stays white and gets a black
                    // background.
                    if (sinColor) {
                        l->FontColor = Qt::black;
                        l->Color = Qt::transparent;
                        l->Frame = true;
                    } else {
                        l->Color = Qt::black;
                    }
                } else if (esquema != QLatin1String("Standard")) {
                    l->Color = b->Color;
                }
            } else if (dynamic_cast<TQRDBText*>(c.get()) && esquema != QLatin1String("Standard")) {
                c->Color = b->Color;
            }
            if (blancoNegro) {
                if (auto* sh = dynamic_cast<TQRShape*>(c.get()))
                    sh->PenColor = Qt::black;
                else if (c->EsTexto() && !(dynamic_cast<TQRLabel*>(c.get()) && textoBlanco))
                    c->FontColor = Qt::black;
            }
        }
    }

    double f = 0, g = 0;
    ParametroNumero(QStringLiteral("FCompresionListados"), f);
    ParametroNumero(QStringLiteral("FCompresionTLetraListados"), g);
    const QString letra = ParametroGeneralListados(QStringLiteral("TipoLetraListados"));
    const bool porDefecto = letra == QLatin1String("Por Defecto");
    // A factor of 0 means missing or unreadable, so one absent factor leaves all sizes and the
    // font alone. Factors of 1 and 1 still go on when another font is named.
    if (f == 0 || g == 0 || (f == 1 && g == 1 && porDefecto))
        return;
    for (const auto& b : QuickReport.Bands())
        for (const auto& c : b->Controls()) {
            // The fixed 4 is added after scaling: with f = 0.8, a Left of 100 becomes 84 and a
            // Width of 50 becomes 40.
            c->Left = std::trunc(c->Left * f) + 4;
            c->Width = std::trunc(c->Width * f);
            if (c->EsTexto()) {
                // Truncates, so 10 points at 0.85 give 8. The floor of 1 is needed because Qt
                // refuses point sizes of 0 or less.
                c->Font.setPointSize(std::max(1, int(std::trunc(c->Font.pointSizeF() * g))));
                if (!porDefecto && !letra.isEmpty())
                    c->Font.setFamily(letra);
            }
        }
}

QString TextoRestriccionesVentana(QWidget* Ventana)
{
    QString t;
    if (!Ventana)
        return t;
    // The focus chain is the tab order.
    QList<QWidget*> controles;
    // The focus chain is a ring, so the walk ends on coming back to Ventana. The contains test
    // also ends it if the chain loops without passing Ventana, which would otherwise run for ever.
    for (QWidget* w = Ventana->nextInFocusChain(); w && w != Ventana; w = w->nextInFocusChain()) {
        if (controles.contains(w))
            break;
        // The chain can run through widgets outside Ventana when it is not a top-level window;
        // those are passed over.
        if (Ventana->isAncestorOf(w))
            controles << w;
    }
    for (QWidget* w : controles) {
        if (w->objectName() == QLatin1String("VisualizacionPrevia") || !w->isEnabled())
            continue;
        // A box of the current record shows its values, not a restriction.
        if (dynamic_cast<TDBFieldControl*>(w))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (qobject_cast<QComboBox*>(e->parentWidget()))
                continue;  // the edit of an editable combo box
            t += SepararPalabras(w->objectName()) + QStringLiteral(": ") + e->text() + QStringLiteral(", ");
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            t += SepararPalabras(w->objectName()) + QStringLiteral(": ") + c->currentText() + QStringLiteral(", ");
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* b = static_cast<QAbstractButton*>(w);
            if (b->isChecked())
                t += b->text().remove(QLatin1Char('&')) + QStringLiteral(", ");
        }
    }
    t.remove(QStringLiteral("\r\n"));
    t.remove(QStringLiteral("Edit"));
    return t;
}

int ContextoAyudaVentana(const QString& Caption)
{
    // toInt gives 0 for a caption without a number, the same answer as when fGENEINIC is missing.
    return fGENEINIC ? fGENEINIC->ListaTELQARMAP.Values(Caption).toInt() : 0;
}

void MostrarAyudaVentana(const QString& Caption) { MostrarAyudaPrograma(Caption); }

namespace {

// The key of the PDF printer driver's settings: its root and its path.
struct ClavePDFCreator {
    QString Completa, Raiz, Ruta;
};

// An empty ClaveRegistro falls back to the INI setting, with a fixed default behind it. The text
// is cut at the first backslash: the default gives the root HKEY_CURRENT_USER and the path
// Software\PDFCreator\Program.
ClavePDFCreator ClaveDePDFCreator(const QString& ClaveRegistro)
{
    ClavePDFCreator c;
    c.Completa = ClaveRegistro.isEmpty() ? TModuloDatos::LeerValorArchivoINI(
                                               QString(), QStringLiteral("ClaveRegistroPDFCreator"),
                                               QStringLiteral("HKEY_CURRENT_USER\\Software\\PDFCreator\\Program"))
                                         : ClaveRegistro;
    c.Raiz = c.Completa.section(QLatin1Char('\\'), 0, 0);
    c.Ruta = c.Completa.section(QLatin1Char('\\'), 1);
    return c;
}

// Takes full root names in exact capitals; a short form such as "HKCU" is refused.
bool EsRaizRegistro(const QString& Raiz)
{
    static const QStringList raices{QStringLiteral("HKEY_CLASSES_ROOT"), QStringLiteral("HKEY_CURRENT_USER"),
                                    QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("HKEY_USERS"),
                                    QStringLiteral("HKEY_CURRENT_CONFIG")};
    return raices.contains(Raiz);
}

void AvisoClaveRegistro(const QString& Clave)
{
    const QString texto = QStringLiteral("Error creando la clave ") + Clave + QStringLiteral(" en el registro de Windows.");
    if (fGENEINIC)
        fGENEINIC->ShowMessage(texto);
    else
        Interaction().message({QStringLiteral("M"), QString(), texto, QString(), QString()});
}

}  // namespace

// Writes one registry value for each "Name=Value" line. Each line is tried on its own, so a
// failure warns and the next line is still written; the result is true either way.
bool SetConfigPDFCreator(const QString& Opciones, const QString& ClaveRegistro)
{
    const ClavePDFCreator clave = ClaveDePDFCreator(ClaveRegistro);
    for (QString linea : Opciones.split(QLatin1Char('\n'))) {
        // The text is split at "\n", so the "\r" of a Windows line end has to go or it would be
        // stored as part of the value.
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        const int igual = linea.indexOf(QLatin1Char('='));
        // This also passes over a line that begins with "=", which has no name to write under.
        if (igual <= 0 || igual == linea.size() - 1)
            continue;  // a line without a value writes nothing
        TRegistry registro;
        try {
            // The exception just leads to the catch below, so an unknown root ends in the same
            // warning as a key that cannot be opened.
            if (!EsRaizRegistro(clave.Raiz))
                throw EInOutError(clave.Raiz);
            registro.RootKey = clave.Raiz;
            if (!registro.OpenKey(clave.Ruta, true))
                throw EInOutError(clave.Ruta);
            // The first "=" splits the line, so "A=B=C" stores "B=C" under "A".
            registro.WriteString(linea.left(igual), linea.mid(igual + 1));
        } catch (const std::exception&) {
            AvisoClaveRegistro(clave.Completa);
        }
    }
    return true;
}

// Answers in the "Name=Value" lines that SetConfigPDFCreator takes, so the result can be handed
// back to it. If the key cannot be opened the names still get their lines, with nothing behind the
// sign: "A,B" gives "A=" and "B=", which SetConfigPDFCreator would skip.
QString GetConfigPDFCreator(const QString& Opciones, const QString& ClaveRegistro)
{
    const ClavePDFCreator clave = ClaveDePDFCreator(ClaveRegistro);
    TRegistry registro;
    bool abierta = false;
    if (EsRaizRegistro(clave.Raiz)) {
        registro.RootKey = clave.Raiz;
        abierta = registro.OpenKeyReadOnly(clave.Ruta);
    }
    QStringList lineas;
    for (const QString& nombre : Opciones.split(QLatin1Char(','))) {
        if (nombre.isEmpty())
            continue;
        lineas << nombre + QLatin1Char('=') + (abierta ? registro.ReadString(nombre) : QString());
    }
    return lineas.join(QLatin1String("\r\n"));
}

// Has pdftoppm turn the pages into pictures in a temporary folder, then prints each picture as a
// job of its own. The folder and its contents go when the function returns.
bool ImprimirPDF(const QString& NombreArchivo, const QString& NombreImpresora)
{
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (programa.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("No es posible imprimir el archivo PDF: falta el programa pdftoppm "
                                          "(paquete poppler-utils)."));
        return false;
    }
    QPrinter elegida(QPrinter::HighResolution);
    if (!NombreImpresora.isEmpty()) {
        // A given name must match in full here, unlike in ImprimirQR; an unknown one leaves the
        // printer QPrinter chose by default.
        if (QPrinterInfo::availablePrinterNames().contains(NombreImpresora))
            elegida.setPrinterName(NombreImpresora);
    } else if (!Interaction().printSetup(elegida, WindowInFront())) {
        return false;
    }
    // The pages as pictures at the printer's resolution, at most 300 dpi (an A3
    // page stays within what an image may hold).
    QTemporaryDir carpeta;
    QProcess proceso;
    // A 1200 dpi printer gets pictures at 300, and the drawing below stretches them over the
    // sheet.
    const int dpi = std::clamp(elegida.resolution(), 72, 300);
    proceso.start(programa, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), NombreArchivo,
                             carpeta.filePath(QStringLiteral("p"))});
    // Blocks the caller for up to 300000 ms, five minutes. A timeout, a program that did not
    // start, a crash and a non-zero exit code all count as failure.
    const bool hecho = proceso.waitForFinished(300000) && proceso.exitStatus() == QProcess::NormalExit &&
                       proceso.exitCode() == 0;
    // pdftoppm pads the page numbers to equal width, so name order is page order: "p-02.png" comes
    // before "p-10.png".
    QStringList paginas = QDir(carpeta.path()).entryList({QStringLiteral("p-*.png")}, QDir::Files, QDir::Name);
    if (!hecho || paginas.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("No es posible imprimir el archivo PDF ") + NombreArchivo +
                           QStringLiteral(". Motivo: ") + QString::fromLocal8Bit(proceso.readAllStandardError()).trimmed());
        return false;
    }
    // Just the printer's name and the number of copies pass from the chosen printer to the one
    // built for each page.
    const QString nombre = elegida.printerName();
    const int copias = elegida.copyCount();
    for (const QString& pagina : paginas) {
        QImage imagen(carpeta.filePath(pagina));
        QPrinter printer(QPrinter::HighResolution);
        if (!nombre.isEmpty())
            printer.setPrinterName(nombre);
        printer.setCopyCount(copias);
        printer.setFullPage(true);
        printer.setDocName(QFileInfo(NombreArchivo).fileName());
        Seam<DestinoImpresion>::get().Preparar(printer);
        QPainter p;
        if (!p.begin(&printer)) {
            MensajeAdvertencia(QStringLiteral("Error de impresión. Motivo: No se puede abrir la impresora"));
            return false;
        }
        const QRectF area = printer.pageLayout().fullRectPixels(printer.resolution());
        // A wide page is turned to stand upright, so 3508 by 2480 becomes 2480 by 3508 before it
        // is drawn over the whole sheet.
        if (imagen.width() > imagen.height())
            imagen = imagen.transformed(QTransform().rotate(90));
        p.drawImage(area, imagen);
        p.end();
    }
    return true;
}

// Writes one line an item, five spaces deeper for each level, with an empty line before each top
// item. A child of a top item with the text "A|B" becomes five spaces and " - A, B".
QString TextoTreeView(QTreeWidget* TreeView)
{
    QString t;
    std::function<void(QTreeWidgetItem*, int)> agregar = [&](QTreeWidgetItem* item, int nivel) {
        if (nivel == 0)
            t += QStringLiteral("\r\n");
        t += QString(5 * nivel, QLatin1Char(' ')) + QStringLiteral(" - ") +
             item->text(0).replace(QLatin1Char('|'), QStringLiteral(", ")) + QStringLiteral("\r\n");
        for (int k = 0; k < item->childCount(); ++k)
            agregar(item->child(k), nivel + 1);
    };
    if (TreeView)
        for (int k = 0; k < TreeView->topLevelItemCount(); ++k)
            agregar(TreeView->topLevelItem(k), 0);
    return t;
}

// "SI" prints a picture of the widget as it stands on screen; any other answer prints the whole
// tree as text, collapsed branches included, through TextoTreeView.
void ImprimirTreeView(QTreeWidget* TreeView, const QString& Parametros)
{
    if (!TreeView)
        return;
    QString r;
    MensajeConfirmacion(QStringLiteral("¿Desea imprimir solo el área visible?"), QStringLiteral("NO"), r);
    QString titulo;
    // If several lines start with "Titulo=" the last one counts; with none the title stays empty.
    for (const QString& l : Parametros.split(QRegularExpression(QStringLiteral("\r\n|\n"))))
        if (l.startsWith(QLatin1String("Titulo=")))
            titulo = l.mid(7);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(NombreArchivoDeTitulo(titulo));
    if (!Interaction().printSetup(printer, WindowInFront()))
        return;
    if (r == QLatin1String("SI")) {
        const QPixmap visible = TreeView->grab();
        Seam<DestinoImpresion>::get().Preparar(printer);
        QPainter p;
        if (!p.begin(&printer))
            return;
        const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
        // The picture keeps its proportions across the page's width.
        const double escala = std::min(area.width() / std::max(1, visible.width()),
                                       area.height() / std::max(1, visible.height()));
        // The smaller factor keeps the picture on the page: an area of 4000 by 6000 and a widget
        // of 800 by 600 give 5 and 10, so it prints 4000 by 3000. The max with 1 avoids dividing
        // by zero for an empty picture.
        p.drawPixmap(QRectF(0, 0, visible.width() * escala, visible.height() * escala), visible, visible.rect());
        p.end();
        return;
    }
    try {
        EscribirLineas(printer, LineasImprimirTexto(TextoTreeView(TreeView), titulo, QStringLiteral("Margen=5")));
    } catch (const ErrorImpresion&) {
        MensajeAdvertencia(QStringLiteral("¡Error Imprimiendo el texto!"));
    }
}

// Selects the first item that fits Texto, ignoring case, and gives the tree the focus. An empty
// Texto finds an item without text or else the first item of the tree.
bool BuscarNodoTreeView(QTreeWidget* TW, const QString& Texto)
{
    if (!TW)
        return false;
    QList<QTreeWidgetItem*> nodos;
    for (QTreeWidgetItemIterator it(TW); *it; ++it)
        nodos << *it;
    // Each test runs over the whole tree before the next looser one: equal, starts with, contains.
    // Searching "Sur" therefore picks the item "Sur" even if "Surtido" stands above it.
    const std::function<bool(const QString&)> pasadas[] = {
        [&](const QString& t) { return t.compare(Texto, Qt::CaseInsensitive) == 0; },
        [&](const QString& t) { return t.startsWith(Texto, Qt::CaseInsensitive); },
        [&](const QString& t) { return t.contains(Texto, Qt::CaseInsensitive); },
    };
    for (const auto& cumple : pasadas)
        for (QTreeWidgetItem* n : nodos)
            if (cumple(n->text(0))) {
                TW->scrollToItem(n);
                TW->setCurrentItem(n);
                n->setSelected(true);
                TW->setFocus();
                return true;
            }
    return false;
}

void ImprimirWebBrowser(WebView* WebBrowser, const QString&)
{
    if (!WebBrowser) {
        MensajeInformacion(QStringLiteral("El control TEdgeBrowser no está inicializado."));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(NombreArchivoDeTitulo(WebBrowser->title()));
    if (!Interaction().printSetup(printer, WebBrowser))
        return;
    Seam<DestinoImpresion>::get().Preparar(printer);
    // The view prints itself, so no painter is opened here, and a false answer is the sign of
    // failure.
    if (!WebBrowser->print(printer))
        MensajeAdvertencia(QStringLiteral("No se ha podido imprimir la página ") + WebBrowser->url().toString());
}
