/*
 * Builds the text of an installation report from values its caller has gathered; the backup folder
 * is the one thing it reads itself. InformeDiagnostico runs two checks, backup age and missing
 * password, and joins their lines under a heading, or returns an empty text when neither adds a
 * line. MascaraCopias gives the file pattern the backup check lists with, while AccesoConClave and
 * MotivoSinComprobacion answer separate questions for callers. No state is kept between calls.
 */
#include "genew/dialogs/DiagnosticoInstalacion.h"

#include "platform/core/Numbers.h"
#include "platform/core/StringList.h"
#include "platform/core/TDateTime.h"

#include <QDir>
#include <QFileInfo>

namespace diagnostico {

namespace {

const QString SaltoLinea = QStringLiteral("\r\n");

// The newest modification time among the database's backups; the zero date
// when it has none, so its age is counted from there.
TDateTime UltimaCopia(const QString& Carpeta, const QString& BaseDatos)
{
    TDateTime ultima = TDateTime::zero();
    // Hidden files count as backups too. A missing folder gives an empty list and so ends like a
    // database without backups.
    const QFileInfoList copias =
        QDir(Carpeta).entryInfoList(QStringList{MascaraCopias(BaseDatos)}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& fi : copias) {
        const TDateTime t = TDateTime::fromQDateTime(fi.lastModified());
        if (t.value() > ultima.value())
            ultima = t;
    }
    return ultima;
}

}  // namespace

QString MascaraCopias(const QString& BaseDatos)
{
    return QStringLiteral("dbb_") + BaseDatos + QStringLiteral("_*.bak");
}

bool AccesoConClave(const QString& Proveedor, bool AutenticacionSistema)
{
    // Only the start of the provider name is compared, so whatever follows it, such as a version,
    // doesn't matter.
    return Proveedor.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) && !AutenticacionSistema;
}

QString MotivoSinComprobacion(const QString& Clave, bool ConClave)
{
    if (Clave == QLatin1String("DiagnosticoConfiguracionRegistro"))
        return QStringLiteral("Este sistema no tiene Registro de Windows.");
    if (Clave == QLatin1String("DiagnosticoComprobacionDLLs"))
        return QStringLiteral("Este sistema no tiene librerías que registrar: sus funciones forman parte del programa.");
    if (Clave == QLatin1String("DiagnosticoAgenteMSSQL"))
        return QStringLiteral("El programa no trabaja con SQL Server: no hay Agente que comprobar.");
    if (Clave == QLatin1String("DiagnosticoPswMSSQL") && !ConClave)
        return QStringLiteral("Esta instalación no entra en la base de datos con un usuario y una contraseña de "
                              "servidor.");
    return QString();
}

QString InformeDiagnostico(const TDatosDiagnostico& Datos)
{
    TStringList claves;
    claves.SetText(Datos.OpcionesDiagnostico);
    const auto valor = [&claves](const char* clave) { return claves.Values(QLatin1String(clave)); };

    // "Configuracion" and "RegistroDLL" have nothing to look at here.
    if (!Datos.Opciones.contains(QLatin1String("MotorBaseDatos")))
        return QString();

    QString lineas;
    if (valor("DiagnosticoRealizacionBackupBD") == QLatin1String("SI") && !Datos.UbicacionArchivosCopia.isEmpty()) {
        // Midnight of the current day, so the hour of the check doesn't change the result. A copy
        // from yesterday at 00:00 or later gives at most 1 and passes; one from noon the day
        // before gives 1.5 and is reported.
        const double hoy = TDateTime::fromQDate(Datos.Ahora.date()).value();
        QString nombres = Datos.BasesDatos;
        // SetText splits by lines, so each separator becomes a line break. "A··B" leaves an empty
        // line between the names, which the loop skips.
        nombres.replace(QStringLiteral("·"), SaltoLinea);
        TStringList bases;
        bases.SetText(nombres);
        for (int i = 0; i < bases.Count(); ++i) {
            const QString base = bases[i];
            if (base.isEmpty())
                continue;
            const double dias = hoy - UltimaCopia(Datos.UbicacionArchivosCopia, base).value();
            if (dias > 1)
                lineas += QStringLiteral("- La base de datos ") + base +
                          QStringLiteral(" no tiene copia de seguridad desde hace ") + FloatToStr(dias) +
                          QStringLiteral(" días.") + SaltoLinea;
        }
    }
    // This check runs unless the key says "NO", so an absent key counts as yes; the backup check
    // above needs an explicit "SI".
    if (valor("DiagnosticoPswMSSQL") != QLatin1String("NO") && Datos.LoginSinClave)
        lineas += QStringLiteral("- No hay definida una contraseña para MS SQL Server. ") +
                  QStringLiteral("Una contraseña evitará accesos no deseados a los datos del sistema desde una "
                                 "aplicación externa.") +
                  SaltoLinea;
    if (lineas.isEmpty())
        return QString();
    return QStringLiteral("Las siguientes anomalías han sido detectadas en Microsoft SQL Server ") +
           QStringLiteral("y deben ser reconfiguradas manualmente: ") + SaltoLinea + SaltoLinea + lineas;
}

}  // namespace diagnostico
