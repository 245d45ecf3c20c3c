// Stored texts (TEXTO), the application incident log (INCAPLIC) and the
// hand-off that starts the dashboard program.
#include "components/QZLTable.h"
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Enmascarado.h"
#include "genew/helpers/Sistema.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "genew/helpers/Textos.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTime>

namespace {



// Runs SQL through EjecutarSentenciaSQL, whose text answers signal failure with the prefix
// "Error.", and builds three services on it and on fGENEINIC. A stored text is fetched by code, or
// by the user's choice, and can go through an input form before it is returned. Incidents come in
// through the object installed in Seam, which passes them to ModuloDatos, where one row is added
// per incident. Starting the dashboard writes a temporary file first, hands its path to the
// program, waits for the end and then deletes the file.
bool EsErrorIncidencia(const QString& r) { return r.startsWith(QLatin1String("Error.")); }

}  // namespace

QString TModuloDatos::GetTextoFromTEXTO(const QString& Codigo)
{
    // A failed read gives the same empty string as an empty field, so an error message can never
    // be shown or parsed as if it were the stored text.
    auto leer = [](const QString& campo, const QString& codigo) {
        const QString r = EjecutarSentenciaSQL(QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM TEXTO WHERE Codigo = ") +
                                                   QuotedStr(codigo),
                                               QStringLiteral("Database"), QStringLiteral("DelimitadorCRLFMemo=\r\n"));
        return EsErrorIncidencia(r) ? QString() : r;
    };
    QString codigo = Codigo;
    QString texto = codigo.isEmpty() ? QString() : leer(QStringLiteral("Texto"), codigo);
    // An empty code, an unreadable row and an empty text all end here and open the chooser. The
    // code first asked for goes along as the last argument.
    if (texto.isEmpty()) {
        QVariant elegido;
        Seam<ServiciosRegistros>::get().BuscarDatosPorDefecto(QStringLiteral("TEXTO"), QString(), QString(), elegido,
                                                              QString(), Codigo);
        if (elegido.isNull())
            return QString();
        // The choice arrives as a single value or as a list. For a list, the first element is
        // taken as the code.
        codigo = VarToStr(elegido.typeId() == QMetaType::QVariantList ? elegido.toList().value(0) : elegido);
        texto = leer(QStringLiteral("Texto"), codigo);
    }
    // Only the type "Plantilla" continues to the form. If the type cannot be read, it is empty and
    // the text is returned as it stands.
    if (leer(QStringLiteral("Tipo"), codigo) != QLatin1String("Plantilla"))
        return texto;
    // Each template line defines one input field, named by what stands before its first colon:
    // "Cliente: nombre" becomes "Cliente,ftString,100;". A line without a colon is used whole as
    // the name.
    QStringList definiciones;
    for (const QString& l : texto.split(CRLF))
        definiciones << l.section(QLatin1Char(':'), 0, 0) + QStringLiteral(",ftString,100;");
    const QString respuesta = fGENEINIC->MantenimientoRegistro(
        QStringLiteral("Titulo=") + leer(QStringLiteral("Descripcion"), codigo) + CRLF +
            QStringLiteral("DefinicionCampos=") + definiciones.join(QString()) + CRLF +
            QStringLiteral("Opciones=RespetarNombresCampos") + CRLF,
        QString());
    // Turns the form's answer back into readable lines. Only the first equals sign is replaced, so
    // "Ref=a=b" becomes "Ref: a=b". A bare "=" has to be tested first, or it would come out as ":
    // " instead of a blank line.
    QStringList lineas;
    for (QString l : respuesta.split(CRLF)) {
        if (l == QLatin1String("="))
            l.clear();
        else if (l.contains(QLatin1Char('=')))
            l.replace(l.indexOf(QLatin1Char('=')), 1, QStringLiteral(": "));
        lineas << l;
    }
    return lineas.join(CRLF);
}

// Adds one row to the log and reports a failed write as a warning, so a standard exception does
// not reach the caller. The level "Ninguno" drops the incident. Without fGENEINIC it is still
// recorded, with an empty user and company 0.
void TModuloDatos::GeneracionIncidenciaAplicacion(const QString& Descripcion, const QString& Condiciones,
                                                  QObject* Sender)
{
    if (fGENEINIC && fGENEINIC->NivelCapturaIncidencias == QLatin1String("Ninguno"))
        return;
    QString descripcion = Descripcion;
    if (Sender) {
        descripcion += CRLF + QStringLiteral("Sender: ") + Sender->objectName() + QStringLiteral(" = ") +
                       QString::fromLatin1(Sender->metaObject()->className());
        if (QObject* padre = Sender->parent()) {
            descripcion += CRLF + QStringLiteral("Parent: ") + padre->objectName() + QStringLiteral(" = ") +
                           QString::fromLatin1(padre->metaObject()->className());
            descripcion += CRLF + QStringLiteral("Owner: ") + padre->objectName();
        }
    }
    QString programa;
    // Only a top-level window supplies a title. For a button or another inner control the field
    // stays empty, although its name and class are in the description.
    if (auto* w = qobject_cast<QWidget*>(Sender); w && w->isWindow())
        programa = w->windowTitle();
    QString plataforma;
    // The 11 characters skipped are the length of "Plataforma=", so only the value is kept.
    for (const QString& l : DescripcionSistemaOperativo().split(CRLF))
        if (l.startsWith(QLatin1String("Plataforma=")))
            plataforma = l.mid(11);
    try {
        if (!IncAplicacion->Active())
            IncAplicacion->Open();
        // The new number is the highest one plus 1: 41 gives 42. A result that is not a number
        // reads as 0, so the first row of an empty table gets number 1.
        const QString maximo = EjecutarSentenciaSQL(QStringLiteral("SELECT MAX(NumeroIncidencia) FROM INCAPLIC"),
                                                    QStringLiteral("DatabaseGeneral"), QString());
        IncAplicacion->Append();
        IncAplicacion->FieldByName(QStringLiteral("NumeroIncidencia"))->SetAsInteger(maximo.toInt() + 1);
        IncAplicacion->FieldByName(QStringLiteral("Fecha"))->SetAsDateTime(Date());
        IncAplicacion->FieldByName(QStringLiteral("Hora"))->SetAsString(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        IncAplicacion->FieldByName(QStringLiteral("CodigoUsuario"))->SetAsString(fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString());
        IncAplicacion->FieldByName(QStringLiteral("CodigoEmpresa"))->SetAsInteger(fGENEINIC ? fGENEINIC->CodigoEmpresaActual : 0);
        IncAplicacion->FieldByName(QStringLiteral("Descripcion"))->SetAsString(descripcion);
        IncAplicacion->FieldByName(QStringLiteral("Condiciones"))->SetAsString(Condiciones);
        IncAplicacion->FieldByName(QStringLiteral("Aplicacion"))->SetAsString(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        IncAplicacion->FieldByName(QStringLiteral("Programa"))->SetAsString(programa);
        IncAplicacion->FieldByName(QStringLiteral("SistemaOperativo"))->SetAsString(plataforma);
        IncAplicacion->Post();
        IncAplicacion->Close();
    } catch (const std::exception&) {
        // A row that was begun but not posted is discarded, so the table is not left in insert
        // state for the next incident. If opening failed there is nothing to cancel.
        if (IncAplicacion->State() == dsInsert || IncAplicacion->State() == dsEdit)
            IncAplicacion->Cancel();
        MensajeAdvertencia(QStringLiteral("¡Imposible grabar la incidencia de la aplicación!"));
    }
}

namespace {

// The framework's incidents go to the general data module's log while the
// module exists. An incident raised while one is being written (the log's
// own table failing to open) is dropped, so that recording never recurses.
class TServiciosIncidenciasModulo final : public ServiciosIncidencias {
public:
    void IncidenciaAplicacion(const QString& Descripcion, const QString& Condiciones, QObject* Sender) override
    {
        if (!ModuloDatos || m_grabando)
            return;
        // The flag returns to its old value on every way out, also by exception, so one failed
        // write does not silence the incidents that follow.
        const QScopedValueRollback<bool> grabando(m_grabando, true);
        ModuloDatos->GeneracionIncidenciaAplicacion(Descripcion, Condiciones, Sender);
    }

private:
    bool m_grabando = false;
};

}  // namespace

void InstalarServiciosIncidencias()
{
    // The object is static because Seam is given its address, which must stay valid after this
    // function returns. A second call installs the same object again.
    static TServiciosIncidenciasModulo servicios;
    Seam<ServiciosIncidencias>::install(&servicios);
}

// Returns the path of the new file, which the caller has to delete. Raises EInOutError when the
// file cannot be created or its permissions cannot be set.
QString TModuloDatos::EscribirArchivoDashboardQB(const QString& Configuracion)
{
    QString carpeta = CarpetaTemporalInstalacion();
    if (!carpeta.endsWith(QLatin1Char('/')) && !carpeta.endsWith(QLatin1Char('\\')))
        carpeta += QLatin1Char('/');
    QString guid = NuevoGUID();
    guid.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    const QString ruta = carpeta + QStringLiteral("QB_") + guid + QStringLiteral(".TMP");
    // NewOnly makes the opening fail if the name already exists, so no other file is overwritten.
    // The permissions are set before the first byte is written.
    QFile f(ruta);
    // The file holds the user's access key: only the user may read it, and
    // it goes once the dashboard has ended.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EInOutError(QStringLiteral("No se puede crear el archivo: ") + ruta);
    QString texto = QStringLiteral("__CodigoUsuario=") + (fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString()) + CRLF +
                    QStringLiteral("__ClaveAcceso=") + EncriptarTextoQZL(fGENEINIC ? fGENEINIC->ClaveUsuarioActual : QString()) +
                    CRLF + QStringLiteral("__CodigoEmpresa=") +
                    QString::number(fGENEINIC ? fGENEINIC->CodigoEmpresaActual : 0) + CRLF;
    // Extra settings follow the fixed lines and are closed with a line break if they lack one, so
    // the last line is always complete.
    if (!Configuracion.isEmpty())
        texto += Configuracion + (Configuracion.endsWith(QLatin1Char('\n')) ? QString() : CRLF);
    // The file is closed when f leaves scope, so the content is on disk before the caller starts
    // the program that reads it.
    f.write(texto.toUtf8());
    return ruta;
}

// Blocks the caller until the dashboard has ended. The program is looked for first, so no
// temporary file is written when it is missing.
void TModuloDatos::MostrarDashboardQB(const QString& Parametros, const QString& Configuracion)
{
    const QString programa = QDir(CarpetaPrograma()).filePath(QStringLiteral("Quellbrook/Quellbrook.exe"));
    if (!QFileInfo(programa).isExecutable()) {
        MensajeAdvertencia(QStringLiteral("No se encuentra el programa del cuadro de mando: ") + programa);
        return;
    }
    const QString archivo = EscribirArchivoDashboardQB(Configuracion);
    // Splits on blanks but keeps double-quoted parts together, so a path with blanks must come
    // quoted in Parametros.
    QStringList argumentos = QProcess::splitCommand(Parametros);
    argumentos << QStringLiteral("C=") + archivo;
    const TStartupSettings& st = StartupSettings();
    if (!st.PathArchivoINI.isEmpty())
        argumentos << QStringLiteral("I=") + st.PathArchivoINI;
    // Only these four exact names are passed on. With another appearance the A= argument is left
    // out.
    if (QStringList{QStringLiteral("Delhi"), QStringLiteral("Calpe"), QStringLiteral("Habana"), QStringLiteral("Dublin")}
            .contains(st.AspectoAplicacion))
        argumentos << QStringLiteral("A=") + st.AspectoAplicacion;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QProcess p;
    // The program's output goes straight to this process's own channels, so nobody has to read it
    // here while it runs.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programa, argumentos);
    if (p.waitForStarted(10000)) {
        // The local event loop keeps the windows responding during the wait. The state is checked
        // after connecting: a program that has already ended would send no further signal, and the
        // loop would never finish.
        QEventLoop espera;
        QObject::connect(&p, &QProcess::finished, &espera, &QEventLoop::quit);
        if (p.state() != QProcess::NotRunning)
            espera.exec();
    }
    QApplication::restoreOverrideCursor();
    QFile::remove(archivo);
}
