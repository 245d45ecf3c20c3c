/*
 * Gathers independent helpers that reach the rest of the program through the service form
 * fGENEINIC and through seams. Registry, process and batch file failures end in a message box
 * instead of an exception, and the box works before the service form exists. The property routines
 * form the base of the hidden-field pass, which reads field names from controls and hides or
 * disables them. The grids' AI question is routed to AbrirConsultaIA, where the access level is
 * checked before the window opens.
 */
#include "genew/framework/RutinasGenerales.h"

#include "components/QZLDBGrid.h"
#include "genew/helpers/Ficheros.h"
#include "genew/helpers/Letras.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFile.h"
#include "platform/core/Interaction.h"
#include "platform/core/Seam.h"
#include "platform/core/StringList.h"

#include <QEventLoop>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

namespace {

// Without the service form, as early in the start-up, the text goes straight to the interaction
// layer, so an error is still told.
void cajaMensaje(const QString& texto)
{
    if (fGENEINIC)
        fGENEINIC->ShowMessage(texto);
    else
        Interaction().message({QStringLiteral("M"), QString(), texto, QString(), QString()});
}

bool procesoSilencioso()
{
    return fGENEINIC && fGENEINIC->GradoSilencioProceso == QLatin1String("Silenciosa");
}

// The comparison is exact, letter case included. Reading and writing treat a name outside the list
// differently: LeerValorRegistro goes on with the root TRegistry starts with, GrabarValorRegistro
// does nothing.
bool raizValida(const QString& raiz)
{
    static const QStringList raices = {QStringLiteral("HKEY_CLASSES_ROOT"), QStringLiteral("HKEY_CURRENT_USER"),
                                       QStringLiteral("HKEY_LOCAL_MACHINE"), QStringLiteral("HKEY_USERS"),
                                       QStringLiteral("HKEY_CURRENT_CONFIG")};
    return raices.contains(raiz);
}

}  // namespace

// ------------------------------------------------------------------ registry

QString LeerValorRegistro(const QString& Descripcion)
{
    TStringList d;
    d.SetText(Descripcion);
    const QString raiz = d.Values(QStringLiteral("RootKey"));
    const QString clave = d.Values(QStringLiteral("Clave"));
    const QString nombre = d.Values(QStringLiteral("NombreValor"));
    const QString tipo = d.Values(QStringLiteral("Tipo"));
    QString resultado;
    try {
        TRegistry reg;
        if (raizValida(raiz))
            reg.RootKey = raiz;
        if (reg.OpenKey(clave, false)) {
            // Numbers come back as decimal text, and binary keeps only the low byte: a stored 511
            // reads as 255. Another type leaves the result empty without an error.
            if (tipo == QLatin1String("dword"))
                resultado = QString::number(reg.ReadInteger(nombre));
            else if (tipo == QLatin1String("string"))
                resultado = reg.ReadString(nombre);
            else if (tipo == QLatin1String("binary"))
                resultado = QString::number(reg.ReadInteger(nombre) & 0xFF);
        }
    } catch (const Exception& e) {
        resultado.clear();
        if (!d.Values(QStringLiteral("Opciones")).contains(QLatin1String("Silenciosa")))
            cajaMensaje(nombre + QStringLiteral(" en ") + clave + QStringLiteral(",")
                        + QStringLiteral(" presenta el siguiente error: ") + e.Message);
    }
    return resultado;
}

QString LeerValorRegistroWindows(const QString& RootKey, const QString& Clave, const QString& NombreValor,
                                 const QString& Tipo)
{
    // The description has no Opciones line of its own, so a read error raised here shows the box.
    const QString crlf = QStringLiteral("\r\n");
    return LeerValorRegistro(QStringLiteral("RootKey=") + RootKey + crlf + QStringLiteral("Clave=") + Clave + crlf
                             + QStringLiteral("NombreValor=") + NombreValor + crlf + QStringLiteral("Tipo=") + Tipo);
}

void GrabarValorRegistro(const QString& RootKey, const QString& Clave, const QString& NombreValor, const QString& Tipo,
                         const QString& Valor)
{
    if (!raizValida(RootKey))
        return;
    try {
        TRegistry reg;
        reg.RootKey = RootKey;
        // The second call runs only when the first answered false; the box appears when both did.
        if (!reg.OpenKey(Clave, true) && !reg.OpenKey(Clave, true)) {
            cajaMensaje(QStringLiteral("Error creando la clave ") + Clave + QStringLiteral(" en el registro de Windows."));
            return;
        }
        // Text that is not a whole number is written as 0. For binary only the low byte is kept,
        // so 300 is stored as 44. An unknown type writes nothing, though the key may already have
        // been created by OpenKey.
        if (Tipo == QLatin1String("dword"))
            reg.WriteInteger(NombreValor, Valor.trimmed().toInt());
        else if (Tipo == QLatin1String("string"))
            reg.WriteString(NombreValor, Valor);
        else if (Tipo == QLatin1String("binary"))
            reg.WriteInteger(NombreValor, Valor.trimmed().toInt() & 0xFF);
    } catch (const Exception&) {
        cajaMensaje(QStringLiteral("Error creando la clave ") + Clave + QStringLiteral(" en el registro de Windows."));
    }
}

// ---------------------------------------------------------------- properties

bool TienePropiedad(const QObject* Componente, const QString& Propiedad)
{
    // Finds declared properties, inherited ones included, but not dynamic ones set at run time. A
    // null component answers false, which the two routines below rely on.
    return Componente && Componente->metaObject()->indexOfProperty(Propiedad.toLatin1().constData()) >= 0;
}

QVariant GetValorPropiedad(const QObject* Componente, const QString& Propiedad)
{
    // Each failure answers an empty text, not an invalid variant, so callers can compare or
    // convert the result without checking first.
    if (!TienePropiedad(Componente, Propiedad))
        return QString();
    const QMetaObject* mo = Componente->metaObject();
    const QMetaProperty p = mo->property(mo->indexOfProperty(Propiedad.toLatin1().constData()));
    if (!p.isReadable())
        return QString();
    const QVariant v = p.read(Componente);
    if (!v.isValid())
        return QString();
    // Combined flags come back as their names joined by |. A number that no name stands for gives
    // an empty text.
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        return QString::fromLatin1(p.isFlagType() ? e.valueToKeys(v.toInt()) : QByteArray(e.valueToKey(v.toInt())));
    }
    return v;
}

void SetValorPropiedad(QObject* Componente, const QString& Propiedad, const QVariant& Valor)
{
    if (!TienePropiedad(Componente, Propiedad))
        return;
    // Best effort: the answer of write is not looked at and exceptions are swallowed, so a caller
    // that needs to know whether the value was taken must read it back.
    try {
        const QMetaObject* mo = Componente->metaObject();
        mo->property(mo->indexOfProperty(Propiedad.toLatin1().constData())).write(Componente, Valor);
    } catch (...) {
    }
}

// ------------------------------------------------------------ hidden fields

void OcultarCamposNoVisiblesUsuario(QObject* Componente)
{
    ServiciosModuloDatos& servicios = Seam<ServiciosModuloDatos>::get();
    // An empty name never counts as hidden. This lets the report branch ask for both DataField and
    // Expression when a label has only one of them, since the missing one reads as empty.
    const auto oculto = [&servicios](const QVariant& campo) {
        const QString c = campo.toString();
        return !c.isEmpty() && servicios.EsCampoNoVisibleUsuarioActual(c);
    };
    // This pass only hides or disables, so a control it has touched does not come back when the
    // rights change and it runs again. Widgets are judged by DataField alone, report labels also
    // by Expression and by their own name.
    for (QObject* c : ComponentesPropios(Componente, false)) {
        if (auto* w = qobject_cast<QWidget*>(c)) {
            if (TienePropiedad(w, QStringLiteral("DataField")) && oculto(GetValorPropiedad(w, QStringLiteral("DataField"))))
                w->hide();
        } else if (TienePropiedad(c, QStringLiteral("Enabled"))
                   && (TienePropiedad(c, QStringLiteral("DataField")) || TienePropiedad(c, QStringLiteral("Expression")))) {
            // A report label: disabled, so not printed.
            if (oculto(GetValorPropiedad(c, QStringLiteral("DataField")))
                || oculto(GetValorPropiedad(c, QStringLiteral("Expression"))) || oculto(c->objectName()))
                SetValorPropiedad(c, QStringLiteral("Enabled"), false);
        }
    }
}

// -------------------------------------------------------------- small tools

bool EsErrorTablaInexistente(const QString& Error)
{
    // The Spanish message carries the object's name between its two halves, so both are looked for
    // separately. Upper case is applied first, which is why the fragments are written in capitals.
    const QString e = Error.toUpper();
    return e.contains(QLatin1String("TABLE DOES NOT EXIST"))
           || (e.contains(QStringLiteral("EL NOMBRE DE OBJETO")) && e.contains(QStringLiteral("NO ES VÁLIDO")))
           || e.contains(QLatin1String("TABLE UNKNOWN"));
}

double RedondearMonedaBase(double Valor)
{
    return RedondearDecimales(Valor, Seam<ServiciosModuloDatos>::get().DecimalesMonedaBase());
}

void PedirFecha(const QString& Pregunta, TDateTime& Fecha)
{
    QString respuesta;
    // A date that is not finite, or that cannot be turned into text, starts the question with an
    // empty answer.
    if (std::isfinite(Fecha.value())) {
        try {
            respuesta = DateToStr(Fecha);
        } catch (const Exception&) {
        }
    }
    // respuesta is both the text offered and the answer received, so a refused text is what the
    // next question starts from. The silent way out leaves Fecha as it came in.
    for (;;) {
        MensajePregunta(Pregunta, respuesta);
        if (ValidarFecha(respuesta, respuesta))
            break;
        // Nobody answers in a silent process: asking again would never end.
        if (procesoSilencioso())
            return;
    }
    TDateTime d;
    if (TryStrToDate(respuesta, d))
        Fecha = d;
}

void EjecutarYEsperar(const QString& Programa, const QString& LineaComando)
{
    QStringList args = QProcess::splitCommand(LineaComando);
    QString programa = Programa;
    // With no Programa the first word of the line is the program. Otherwise a repeated name is
    // dropped: /usr/bin/tar with the line "tar -x a" leaves -x and a, because the file names
    // match.
    if (programa.isEmpty() && !args.isEmpty())
        programa = args.takeFirst();
    else if (!args.isEmpty()
             && (args.first() == programa || QFileInfo(args.first()).fileName() == QFileInfo(programa).fileName()))
        args.removeFirst();
    QProcess p;
    p.setProgram(programa);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    // Connected before the start, so that an end reached while the loop runs always wakes it.
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start();
    if (programa.isEmpty() || !p.waitForStarted(-1)) {
        // The system's error number: 2 for a program that is not there, 13
        // for one that may not be run.
        const QFileInfo fi(programa);
        const int codigo = !fi.exists() && QStandardPaths::findExecutable(programa).isEmpty() ? 2 : 13;
        cajaMensaje(QStringLiteral("Error de Creación del Proceso: ") + QString::number(codigo));
        return;
    }
    // A short program may already have ended inside waitForStarted. Its finished signal would then
    // have come before the loop ran, where quit has no effect, and exec would wait forever.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
}

bool CrearArchivoBat(const QString& Archivo, const QString& Texto)
{
    bool ok = true;
    QFile f(Archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Texto.toUtf8()) < 0) {
        cajaMensaje(QStringLiteral("Error de Creación del Archivo (.bat). Motivo: ") + f.errorString());
        ok = false;
    } else {
        // The execute bits are added to the permissions the file already has, and only once the
        // text was accepted.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    EsperarMilisegundos(1000);
    return ok;
}

void AbrirConsultaIA(const QString& ArchivoAdjunto, const QString& Origen, QString& Respuesta)
{
    Respuesta.clear();
    // Without the service form the level counts as Ninguno and the question is refused. A level
    // other than Ninguno and Total lets through only questions from the grid or from TfGENEPREV.
    const QString nivel = fGENEINIC ? fGENEINIC->NivelAccesoIA : QStringLiteral("Ninguno");
    bool permitido;
    if (nivel == QLatin1String("Ninguno"))
        permitido = false;
    else if (nivel == QLatin1String("Total"))
        permitido = true;
    else
        permitido = Origen.contains(QLatin1String("Origen:TQZLDBGrid")) || Origen.contains(QLatin1String("Origen:TfGENEPREV"));
    if (!permitido) {
        MensajeAdvertencia(QStringLiteral("Su nivel de acceso a la IA es insuficiente. Póngase en contacto con su Administrador."));
        return;
    }
    QString params = QStringLiteral("Origen:General");
    // The first match wins, so the order matters: Origen:GetTransactSQL is contained in the
    // (FullAccess) form and must come after it, or the longer origin would never be chosen. An
    // origin not listed stays Origen:General, which makes the last argument below false.
    for (const char* o : {"Origen:TQZLDBGrid", "Origen:TfGENEPREV", "Origen:GetTransactSQL(FullAccess)", "Origen:GetTransactSQL"})
        if (Origen.contains(QLatin1String(o))) {
            params = QLatin1String(o);
            break;
        }
    Respuesta = Seam<ServiciosDialogos>::get().AbrirVentanaIA(ArchivoAdjunto, params,
                                                              params != QLatin1String("Origen:General"));
}

void InstalarPreguntarIAGrid()
{
    struct TPreguntarIAFramework final : PreguntarIA {
        bool Disponible() const override { return true; }
        void Preguntar(const QString& Archivo, const QString& Origen, QString& Respuesta) override
        {
            AbrirConsultaIA(Archivo, Origen, Respuesta);
        }
    };
    // Static because the seam is given its address and uses it after this function has returned.
    static TPreguntarIAFramework preguntar;
    Seam<PreguntarIA>::install(&preguntar);
}

// ------------------------------------------------------------- service form

QString TfGENEINIC::GetAcronimoParametroCfg(const QString& Parametro) const
{
    // Blanks go before the shortening and dots after it, so the result holds no dot, whether it
    // came from the parameter or from AbreviarTexto.
    QString sinBlancos = Parametro;
    sinBlancos.remove(QLatin1Char(' '));
    return AbreviarTexto(sinBlancos, 1).remove(QLatin1Char('.'));
}
