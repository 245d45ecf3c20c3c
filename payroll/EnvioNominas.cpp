// One employee's payslip of one month mailed as a PDF file: printed through
// the payslip listing to a temporary file, signed when the signing settings
// name payslips, stored with the payslip when the payroll parameters ask for
// it, and handed to the framework's document mailing. The temporary files
// never outlive the call.
#include "payroll/TMDNominas.h"

#include "genew/datamodule/FirmaPDF.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "payroll/TfNOMILNOM.h"
#include "platform/core/Exceptions.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace {


// The first value of a statement's answer as text; a failure raises.
QString PrimeraFila(const QString& Sentencia) { return bd::Texto(Sentencia).trimmed(); }

// The value of a "Name=" option up to the next ",".
QString ValorOpcion(const QString& Opciones, const QString& Nombre)
{
    // Takes the first occurrence; "CodigoImpreso=12,Masivo" gives "12". A missing name gives an
    // empty string, so callers test for the option first when the difference matters.
    const int p = Opciones.indexOf(Nombre);
    if (p < 0)
        return QString();
    return Opciones.mid(p + Nombre.size()).section(QLatin1Char(','), 0, 0);
}

// Switches the progress window off however the mailing ends.
struct ProgresoActivo {
    ~ProgresoActivo()
    {
        // Runs on early returns and exceptions too, and ModuloDatos may be null by then.
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(QStringLiteral("OFF"), QString(), QString());
    }
};

// The payslip's temporary files are removed on every way out; a missing
// file is no error.
struct ArchivosTemporales {
    // Paths may be listed before their files exist, which covers a failure halfway through
    // writing.
    QStringList rutas;
    ~ArchivosTemporales()
    {
        for (const QString& r : rutas)
            if (!r.isEmpty())
                QFile::remove(r);
    }
};

// The listing window made for one run, freed with its child window.
struct VentanaListado {
    TfNOMILNOM* w = nullptr;
    ~VentanaListado()
    {
        if (!w)
            return;
        // Deleting the child window deletes the listing inside it as its Qt child, so only one of
        // the two may be deleted here.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            delete sub;
        else
            delete w;
    }
};

// The engine may finish the file after Listado returns: wait for it, but
// never longer than the configured PDF-writing delay.
bool EsperarArchivo(const QString& Ruta, int Milisegundos)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        // The file is tested before the clock, so a delay of 0 still accepts a file already
        // written. An empty file does not count as finished.
        const QFileInfo fi(Ruta);
        if (fi.isFile() && fi.size() > 0)
            return true;
        if (t.elapsed() >= Milisegundos)
            return false;
        EsperarMilisegundos(50);
    }
}

}  // namespace

// Runs in a fixed order: presets, listing, wait for the file, signature, storage, mailing. Each
// step needs the file left by the one before, and a failed step returns false at once. The local
// guards switch off the progress window, then remove the files, since they are destroyed in
// reverse order of declaration.
bool TMDNominas::EnviarNominaPorEMail(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina,
                                      const QString& Opciones)
{
    const QString operario = QString::number(CodigoOperario);
    const QString ano = QString::number(AnoActual);
    const QString mes = QString::number(MesActual);
    const QString usuario = fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString();
    const bool atrasos = TipoNomina == QLatin1String("Atrasos");

    const QString direccion =
        PrimeraFila(QStringLiteral("SELECT DirecCorreoElectronico FROM PERSONAL   WHERE CodigoOperario = ") + operario);
    // Asked before any file or progress window exists, so an empty answer can leave with nothing
    // to undo.
    if (direccion.isEmpty() &&
        ModuloDatos->GetCfgCorreoElectronico(usuario).contains(QLatin1String("ClienteSMTP=Indy"))) {
        QString respuesta;
        MensajePregunta(QStringLiteral("Introduzca la dirección de Correo Electrónico:"), respuesta);
        if (respuesta.trimmed().isEmpty())
            return false;
    }

    const QString nombreMes = NombreMes(MesActual);
    // The new GUID keeps two runs for the same employee and month from sharing a file name.
    // "Atrasos" covers a year, so its name carries no month.
    const QString base = NuevoGUID() + QStringLiteral("_Ope_") + operario +
                         (atrasos ? QString() : QStringLiteral("_Mes_") + nombreMes) + QStringLiteral("_Año_") + ano +
                         QLatin1Char('_') + TipoNomina;
    const QDir temporal(CarpetaTemporalInstalacion());
    ArchivosTemporales temporales;
    const QString pdf = temporal.filePath(base + QStringLiteral(".pdf"));
    const QString pdfFirmado = temporal.filePath(base + QStringLiteral("_Firmada.pdf"));
    // Registered before either file is created, so every later exit removes them.
    temporales.rutas = {pdf, pdfFirmado};

    const QString titulo = QStringLiteral("Envío de la Nómina correspondiente al mes de ") + nombreMes;
    ModuloDatos->MensajeProgreso(QStringLiteral("ON"), titulo, QStringLiteral("Iniciando..."));
    // Declared after the window is switched on, so the earlier return does not switch off a window
    // this call never opened.
    ProgresoActivo progreso;
    ModuloDatos->MensajeProgreso(QString(), titulo, QStringLiteral("Convirtiendo Nóminas a formato PDF..."));

    const TDateTime primerDia = EncodeDate(AnoActual, MesActual, 1);
    // The payslip is dated on the last day of its month, for example 31/1/2024.
    const QString fechaNomina = QString::number(DiasDelMes(primerDia)) + QLatin1Char('/') + mes + QLatin1Char('/') + ano;
    // The presets are members and outlive this call, so they must be filled before the listing
    // window is created. Equal ends restrict the run to one employee.
    InicialDesdeOperario = CodigoOperario;
    InicialHastaOperario = CodigoOperario;
    if (atrasos) {
        InicialDesdeFecha = QStringLiteral("1/1/") + ano;
        InicialHastaFecha = QStringLiteral("31/12/") + ano;
    } else if (TipoNomina.startsWith(QLatin1String("Finiquito"))) {
        // A settlement is listed by the month it settles, not by the month it is filed under.
        // Token 1 of the stored value is the month and token 0 the year, so "2024;5" gives
        // 1/5/2024.
        const QString finiquitada = PrimeraFila(
            QStringLiteral("SELECT N.NominaFiniquitada FROM NOMINA N WHERE N.CodigoOperario = ") + operario +
            QStringLiteral(" AND ") + QStringLiteral("N.Ano = ") + ano + QStringLiteral(" AND ") +
            QStringLiteral("N.Mes = ") + mes + QStringLiteral(" AND ") +
            QStringLiteral("SUBSTRING(N.TipoNomina,1,9) = ") + QStringLiteral("'Finiquito'"));
        InicialDesdeFecha = QStringLiteral("1/") + ExtraerToken(1, finiquitada, QStringLiteral(";")) +
                            QLatin1Char('/') + ExtraerToken(0, finiquitada, QStringLiteral(";"));
        InicialHastaFecha = InicialDesdeFecha;
    } else {
        InicialDesdeFecha = QStringLiteral("1/") + mes + QLatin1Char('/') + ano;
        InicialHastaFecha = InicialDesdeFecha;
    }
    // These ranges are left wide so that the employee, the dates and the payslip type do the
    // selecting, and no value from an earlier run narrows the listing.
    InicialDesdeCentroTrabajo = 0;
    InicialHastaCentroTrabajo = 99;
    InicialDesdeSeccion = QString();
    InicialHastaSeccion = QStringLiteral("zzz");
    InicialDesdeGrupoCotizacion = 0;
    InicialHastaGrupoCotizacion = 99;
    InicialTipoNomina = TipoNomina;
    InicialFechaNomina = fechaNomina;
    // Without the option the member keeps the value it had before the call; the same holds for the
    // document type below.
    if (Opciones.contains(QLatin1String("CodigoImpreso=")))
        InicialCodigoImpreso = ValorOpcion(Opciones, QStringLiteral("CodigoImpreso="));
    if (Opciones.contains(QLatin1String("TipoDocumento=")))
        InicialTipoDocumento = ValorOpcion(Opciones, QStringLiteral("TipoDocumento="));

    if (!ModuloDatos->AccesoProgramaAutorizado(usuario, QStringLiteral("Listado de Nóminas"))) {
        // The presets are meant for this run only.
        InicialDesdeOperario = InicialHastaOperario = 0;
        return false;
    }

    {
        // The block ends the listing window's life before the wait for the file begins.
        VentanaListado listado;
        TModuloDatos::LlamarPrograma(listado.w, QStringLiteral("fNOMILNOM"), QStringLiteral("Create"));
        if (!listado.w)
            return false;
        listado.w->EmisionNormal->setChecked(true);
        listado.w->EmisionEMail->setChecked(true);
        if (QWidget* marco = listado.w->parentWidget())
            marco->showMinimized();
        // The listing is sent to the very path that EsperarArchivo polls and the later steps read;
        // the two must stay the same.
        listado.w->ImpresoraIncondicional = QStringLiteral("PDF:") + pdf;
        listado.w->VisualizacionPrevia->setChecked(false);
        listado.w->NumeroCopias->setText(QStringLiteral("1"));
        listado.w->Listado();
    }
    // The limit is in milliseconds and comes from the startup settings, so slow machines can be
    // given more time there.
    if (!EsperarArchivo(pdf, StartupSettings().RetardoGrabacionPDF)) {
        MensajeErrorVentana(QStringLiteral("No se ha podido generar la nómina en formato PDF (") + pdf +
                            QStringLiteral(")."));
        return false;
    }

    // From here on adjunto is the file to store and send: the plain PDF unless the signing below
    // replaces it.
    QString adjunto = pdf;
    const QString huella = ModuloDatos->GetHuellaDigitalCertificadoFirmaElectronica();
    const QString modoFirma = PrimeraFila(QStringLiteral("SELECT ModoAplicHuellaDigital FROM PARAGENE"));
    // Signing needs a certificate and a mode that is empty, meaning no restriction, or lists
    // payslips. The added commas make the match a whole entry: "Factura,Nomina" matches, while
    // "NominaExtra" does not.
    if (!huella.isEmpty() &&
        (modoFirma.isEmpty() ||
         (QLatin1Char(',') + modoFirma + QLatin1Char(',')).contains(QLatin1String(",Nomina,")))) {
        ModuloDatos->MensajeProgreso(QString(), titulo, QStringLiteral("Firmando Nómina en formato PDF..."));
        // A payslip that must be signed is never sent unsigned: the signing
        // has told the user why it failed.
        if (!FirmarPDF(pdf, pdfFirmado))
            return false;
        adjunto = pdfFirmado;
    }

    // Stored before the mailing, so the copy is kept even when the sending fails or is not wanted.
    // It is the signed file if there is one, under a key such as 12|2024|5| followed by the
    // payslip type.
    if (PrimeraFila(QStringLiteral("SELECT GuardarNominaPDFEMailBD FROM PARANOMI")) == QLatin1String("SI")) {
        ModuloDatos->MensajeProgreso(QString(), titulo, QStringLiteral("Guardando archivos en la base de datos..."));
        ModuloDatos->SetArchivoEnBLOBTAB(QStringLiteral("NOMINA"),
                                         operario + QLatin1Char('|') + ano + QLatin1Char('|') + mes +
                                             QLatin1Char('|') + TipoNomina,
                                         QStringLiteral("PDFEMail"), QStringLiteral("PDF"), adjunto,
                                         QStringLiteral("NOMINA_") + ano + QLatin1Char('_') + mes + QLatin1Char('_') +
                                             TipoNomina,
                                         QString());
    }

    ModuloDatos->MensajeProgreso(QString(), titulo, QStringLiteral("Enviando correo electrónico..."));
    // Starts true so that a run with "No Enviar", which only produces and stores the file, reports
    // success.
    bool enviado = true;
    if (!Opciones.contains(QLatin1String("No Enviar"))) {
        const QString numero =
            atrasos ? QStringLiteral("Ope.") + operario + QStringLiteral("_Atrasos_Año.") + ano + QLatin1Char('_') +
                          TipoNomina
                    : QStringLiteral("Ope.") + operario + QStringLiteral("_Mes.") + nombreMes + QStringLiteral("_Año.") +
                          ano + QLatin1Char('_') + TipoNomina;
        // The mailing receives its data as "Name=value" entries joined by line breaks, so no value
        // may contain one. The recipient is given by employee code, not by address.
        const QStringList datos = {
            QStringLiteral("Modo=") +
                (Opciones.contains(QLatin1String("Masivo")) ? QStringLiteral("Masivo") : QStringLiteral("Normal")),
            QStringLiteral("Destinatario=Personal"),
            QStringLiteral("CodigoDestinatario=") + operario,
            QStringLiteral("Documento=Nomina"),
            QStringLiteral("TipoDocumento=Nómina"),
            QStringLiteral("NumeroDocumento=") + numero,
            QStringLiteral("ArchivoTemporal=") + adjunto,
            QStringLiteral("FechaDocumento=") + fechaNomina};
        QString error;
        // Only the mailing is guarded: exceptions from the earlier steps leave this method, with
        // the guards still cleaning up.
        try {
            enviado = fGENEINIC->EnviarEMail(datos.join(CRLF), error, QString(), QString());
        } catch (const std::exception& e) {
            // A refused or unreachable server is told to the user; a bulk
            // sending goes on with the next payslip.
            ManejarExcepcion(this, e);
            enviado = false;
        }
        // A refusal without a text returns false with no message from here.
        if (!enviado && !error.isEmpty())
            MensajeErrorVentana(error);
    }

    // Only the status text changes here; the files go when temporales is destroyed on return,
    // after the mailing has finished with the attachment.
    ModuloDatos->MensajeProgreso(QString(), titulo, QStringLiteral("Eliminado archivos temporales..."));
    return enviado;
}
