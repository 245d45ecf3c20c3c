/*
 * Gives the print engine fixed, neutral answers to its database questions, and does the real
 * printing, joining and converting through Qt, lp, qpdf and LibreOffice. A printer is used in
 * order: select it, Preparar, Comenzar, draw on Lienzo with NuevaHoja between sheets, then
 * Terminar. EnviarBruto stands apart from that sequence and feeds its bytes to lp. The file
 * operations answer with a text in which empty stands for success, and ImprimirDocumentoExt builds
 * on them. The cancel flag is one variable shared by the whole process.
 */
#include "genew/printing/engine/ServiciosImpreso.h"

#include "genew/helpers/Ficheros.h"
#include "platform/office/LibreOffice.h"

#include "platform/core/Interaction.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

TImpresora::~TImpresora() = default;

namespace {

// Holds one QPrinter for its whole life and a painter only while a job is open, so the settings
// made before Comenzar carry over into the job.
class TImpresoraSistema : public TImpresora {
public:
    TImpresoraSistema() : m_printer(QPrinter::HighResolution) {}
    // A job still open is ended here, while m_printer exists for the painter to finish on.
    ~TImpresoraSistema() override { Terminar(); }

    void SeleccionarPredeterminada() override
    {
        m_printer.setPrinterName(QPrinterInfo::defaultPrinterName());
        // An empty name stands for the default printer; EnviarBruto then passes no "-d" and lp
        // picks its own default.
        m_nombre.clear();
    }
    bool Seleccionar(const QString& nombre) override
    {
        // The name is checked before anything is changed, so a refusal leaves both m_printer and
        // m_nombre as they were.
        if (!QPrinterInfo::availablePrinterNames().contains(nombre))
            return false;
        m_printer.setPrinterName(nombre);
        m_nombre = nombre;
        return true;
    }
    QString NombreSeleccionado() const override { return m_nombre; }
    bool Dialogo(const QString& Titulo) override
    {
        m_printer.setDocName(NombreArchivoDeTitulo(Titulo));
        if (!Interaction().printSetup(m_printer, nullptr))
            return false;
        // Choosing the default printer in the dialog is stored as an empty name, the same state
        // SeleccionarPredeterminada leaves.
        m_nombre = m_printer.printerName() == QPrinterInfo::defaultPrinterName() ? QString() : m_printer.printerName();
        return true;
    }
    void Preparar(const TFormatoPagina& f, const QString& titulo) override
    {
        switch (f.Papel) {
        case TFormatoPagina::PapelA4:
            m_printer.setPageSize(QPageSize(QPageSize::A4));
            break;
        case TFormatoPagina::PapelA5:
            m_printer.setPageSize(QPageSize(QPageSize::A5));
            break;
        case TFormatoPagina::PapelUsuario:
            // The user size comes in tenths of a millimetre: "210x297" arrives as 2100 and 2970
            // and gives 210.0 x 297.0 mm.
            m_printer.setPageSize(QPageSize(QSizeF(f.PapelAnchoDecimas / 10.0, f.PapelLargoDecimas / 10.0),
                                            QPageSize::Millimeter));
            break;
        case TFormatoPagina::PapelSinCambio:
            break;
        }
        m_printer.setDocName(NombreArchivoDeTitulo(titulo));
        // The paper size above stays the upright one and the turn is made here, so "A4-Apaisado"
        // is A4 paper set to landscape.
        m_printer.setPageOrientation(f.Apaisado ? QPageLayout::Landscape : QPageLayout::Portrait);
        // With the full page the origin is the corner of the paper, and width() and height()
        // measure the whole sheet instead of the area inside the margins. AnchoFisico and
        // AltoFisico rely on this, so they are to be read after Preparar.
        m_printer.setFullPage(true);
    }
    bool Comenzar() override
    {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_printer)) {
            // A painter that did not begin is dropped, so Lienzo gives null and NuevaHoja does
            // nothing.
            m_painter.reset();
            return false;
        }
        return true;
    }
    // Beginning the painter already opens the first sheet, so this is called between sheets: three
    // sheets take two calls.
    void NuevaHoja() override
    {
        if (m_painter)
            m_printer.newPage();
    }
    // The object keeps ownership; the pointer is dead after Terminar.
    QPainter* Lienzo() override { return m_painter.get(); }
    int AnchoFisico() const override { return m_printer.width(); }
    int AltoFisico() const override { return m_printer.height(); }
    double PuntosPorPulgada() const override { return m_printer.resolution(); }
    void EnviarBruto(const QByteArray& bytes) override
    {
        // The spooler takes the bytes as they are; the printer name is one
        // argument of its own, so no name can change the command.
        QProcess lp;
        QStringList args{QStringLiteral("-o"), QStringLiteral("raw")};
        if (!m_nombre.isEmpty())
            args << QStringLiteral("-d") << m_nombre;
        lp.start(QStringLiteral("lp"), args);
        if (!lp.waitForStarted(5000))
            return;
        lp.write(bytes);
        // Closing the channel gives lp its end of input; without it lp would go on waiting for
        // more bytes.
        lp.closeWriteChannel();
        // The wait also moves the buffered bytes into the pipe, and it keeps the QProcess alive
        // meanwhile, since its destructor kills a program still running.
        lp.waitForFinished(30000);
    }
    // Ending the painter closes the print job. A second call finds no painter and does nothing, so
    // the destructor can call it after a normal end.
    void Terminar() override
    {
        if (m_painter) {
            m_painter->end();
            m_painter.reset();
        }
    }

private:
    QPrinter m_printer;
    QString m_nombre;
    // Declared after m_printer so that it is destroyed before the device it paints on.
    std::unique_ptr<QPainter> m_painter;
};

bool s_cancelarProceso = false;

// Runs a program and blocks until it ends, for at most five minutes. The arguments go as a list,
// so paths with spaces need no quotes. The callers take an empty answer as success.
QString ejecutar(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    if (!p.waitForStarted(10000))
        return QStringLiteral("No se encuentra el programa ") + programa;
    p.waitForFinished(300000);
    // qpdf answers 3 for warnings of a file it still wrote.
    if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 3))
        return QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return QString();
}

}  // namespace

std::unique_ptr<TImpresora> CrearImpresoraSistema() { return std::make_unique<TImpresoraSistema>(); }

ServiciosImpreso::~ServiciosImpreso() = default;

bool ServiciosImpreso::LeerImpreso(const QString&, TRegistroImpreso&) { return false; }
QString ServiciosImpreso::ParametroGeneral(const QString&) { return QString(); }
// No mode, or "Por Defecto", resolves to "Ninguno"; another mode stands as written, whatever the
// table.
QString ServiciosImpreso::ControlImpresionEfectivo(const QString&, const QString& modoImpreso)
{
    if (modoImpreso.isEmpty() || modoImpreso == QLatin1String("Por Defecto"))
        return QStringLiteral("Ninguno");
    return modoImpreso;
}
QString ServiciosImpreso::NombreCamposIndice(const QString&, const QString&) { return QString(); }
QList<QVariantMap> ServiciosImpreso::Consultar(const QString&) { return {}; }
// Reports success without storing anything, so a caller carries on as if the row were written.
bool ServiciosImpreso::InsertSQL(const QString&) { return true; }
// The number the first row of an empty table would get.
int ServiciosImpreso::ContadorLinea(const QString&, const QString&) { return 1; }
QString ServiciosImpreso::CodigoUsuario() { return QString(); }
QString ServiciosImpreso::FechaHoraCero() { return QStringLiteral("30/12/1899 0:00:00"); }
QString ServiciosImpreso::CarpetaTemporal() { return QDir::tempPath(); }
QString ServiciosImpreso::NombreEmpresa() { return QString(); }
QString ServiciosImpreso::Plantilla(const QString&) { return QString(); }
bool ServiciosImpreso::EsCampoNoVisible(const QString&) { return false; }
bool ServiciosImpreso::EsCampoHora(const QString&) { return false; }
QString ServiciosImpreso::Traducir(const QString& texto, const QString&) { return texto; }
TDataSet* ServiciosImpreso::TablaConexion(const QString&) { return nullptr; }
void ServiciosImpreso::LiberarTablasConexion() {}
QString ServiciosImpreso::GrupoAnalisisDelDato(const QString&, const QString&, const QString&) { return QString(); }

// Values keep the order of campos, and an empty one keeps its place: "A", "" and "12" give
// "A||12". Each name has to be a field of the dataset, as the field found is used at once.
QString ServiciosImpreso::ClaveAdjuntos(const TDataSet& tabla, const QStringList& campos, const QString&,
                                        const QString&)
{
    QStringList valores;
    for (const QString& c : campos)
        valores << tabla.FieldByName(c)->AsString();
    return valores.join(QLatin1Char('|'));
}
// Handed out by reference, so a caller both reads and sets the shared flag through it.
bool& ServiciosImpreso::CancelarProceso() { return s_cancelarProceso; }
std::unique_ptr<TImpresora> ServiciosImpreso::CrearImpresora() { return CrearImpresoraSistema(); }

QString ServiciosImpreso::UnirPDF(const QStringList& archivos, const QString& destino)
{
    // qpdf starts from an empty document and takes the pages of each file in list order. The "--"
    // closes that list, so that destino is read as the output: --empty --pages a.pdf b.pdf --
    // c.pdf.
    QStringList args{QStringLiteral("--empty"), QStringLiteral("--pages")};
    args << archivos << QStringLiteral("--") << destino;
    return ejecutar(QStringLiteral("qpdf"), args);
}

// Goes through the virtual ConvertirDocumento, so a provider that overrides that one changes this
// conversion too.
QString ServiciosImpreso::WordAPDF(const QString& origen, const QString& destino)
{
    return ConvertirDocumento(origen, QStringLiteral("pdf"), destino);
}

QString ServiciosImpreso::ConvertirDocumento(const QString& origen, const QString& formato, const QString& destino)
{
    // A folder of its own for the result, so that no other file of that name
    // is overwritten.
    QTemporaryDir salida;
    const office::Conversion c = office::convert(origen, formato, salida.path());
    // The message names the format up to the first colon, so "pdf:writer_pdf_Export" is shown as
    // "pdf".
    if (c.outcome != office::Outcome::Done)
        return office::describeFailure(c.outcome,
                                       QStringLiteral("convertir ") + QFileInfo(origen).fileName() +
                                           QStringLiteral(" a ") + formato.section(QLatin1Char(':'), 0, 0),
                                       c.output);
    // One step that replaces the old file: a move that fails leaves it.
    QString motivo;
    // The move has to happen before returning, because salida deletes its folder and what is left
    // in it when it goes out of scope.
    if (!MoverArchivo(c.file, destino, &motivo))
        return motivo;
    return QString();
}

bool ServiciosImpreso::EsProcesoAutorizado(const QString&) { return true; }
bool ServiciosImpreso::CambioEmpresa(QString& abreviatura)
{
    // Cleared so that text the caller had in the variable is not taken for the company's
    // abbreviation.
    abreviatura.clear();
    return true;
}
bool ServiciosImpreso::EmpresaActual(QString& abreviatura)
{
    abreviatura.clear();
    return true;
}
bool ServiciosImpreso::HerramientaRegistro(const QString&, TDataSet*) { return false; }
QStringList ServiciosImpreso::TablasEmpresa() { return {}; }
std::unique_ptr<TDataSet> ServiciosImpreso::AbrirTabla(const QString&) { return nullptr; }
int ServiciosImpreso::ContextoAyuda(const QString&) { return 0; }
void ServiciosImpreso::MostrarAyuda(int) {}
void ServiciosImpreso::ExportarRegistrosAExcel(TDataSet*, TDataSet*, const QString&, const QString&)
{
    Interaction().message({QStringLiteral("A"), QString(),
                           QStringLiteral("¡No es posible exportar a Excel sin la base de datos del programa!"), QString(),
                           QString()});
}
QStringList ServiciosImpreso::ObjetosEnBLOBTAB(const QString&, const QString&) { return {}; }
QString ServiciosImpreso::GetTipoObjetoEnBLOBTAB(const QString&, const QString&, const QString&) { return QString(); }
QString ServiciosImpreso::GetArchivoEnBLOBTAB(const QString&, const QString&, const QString&) { return QString(); }

bool ServiciosImpreso::ImprimirDocumentoExt(const QString& archivo, const QString& impresora, const QString& tipo,
                                             QString& error)
{
    QString pdf = archivo;
    // Declared outside the condition so that the converted file still exists when lp reads it; the
    // folder goes when the function returns.
    QTemporaryDir carpeta;
    // The comparison is exact, so whatever is not "PDF" in capitals is converted first.
    if (tipo != QLatin1String("PDF")) {
        pdf = carpeta.filePath(QStringLiteral("documento.pdf"));
        error = WordAPDF(archivo, pdf);
        if (!error.isEmpty())
            return false;
    }
    // The printer name and the file are arguments of their own.
    QStringList args;
    // An empty name, "Predeterminada" and "Ninguna" all leave "-d" out, and lp uses its default
    // destination.
    if (!impresora.isEmpty() && impresora != QLatin1String("Predeterminada") && impresora != QLatin1String("Ninguna"))
        args << QStringLiteral("-d") << impresora;
    args << QStringLiteral("--") << QFileInfo(pdf).absoluteFilePath();
    error = ejecutar(QStringLiteral("lp"), args);
    return error.isEmpty();
}
