/*
 * Converts the personal settings between their stored texts and the Valores struct, and supplies
 * the choices and size check that go with them. Leer fills the struct through a reader passed by
 * the caller, and Escritura answers an ordered list of key and text pairs without storing anything
 * itself. The dashboard panels go through PanelesMostrados on the way in and PanelesAlmacenados on
 * the way out, so the struct holds them in their shown form.
 */
#include "genew/dialogs/ConfiguracionPersonal.h"

#include "genew/helpers/Valores.h"

#include <QRegularExpression>

namespace configpersonal {

// The defaults given here are also what a reinitialised setting returns to, because the reader
// answers the default for an empty value and Escritura resets by writing empty texts.
Valores Leer(const Lector& leer)
{
    Valores v;
    v.AspectoAplicacion = leer(QStringLiteral("AspectoAplicacion"), QStringLiteral("Dariza"));
    v.MagnificacionAplicacion = leer(QStringLiteral("MagnificacionAplicacion"), QStringLiteral("Auto"));
    v.DimensionesVentanaPrincipal = leer(QStringLiteral("DimensionesVentanaPrincipal"), QStringLiteral("FullScreen"));
    v.ModalidadInterfazOperativa = leer(QStringLiteral("ModalidadInterfazOperativa"), QStringLiteral("Tabulada"));
    // Only the exact text "SI" counts as true; any other text reads as false. This flag defaults
    // to "NO", while the diagnosis flags below default to "SI".
    v.AnularModalidadCoat = leer(QStringLiteral("AnularModalidadCoat"), QStringLiteral("NO")) == QLatin1String("SI");
    v.SituacionInicialMiDashboard = leer(QStringLiteral("SituacionInicialMiDashboard"), QStringLiteral("Desactivado"));
    v.Dashboard = PanelesMostrados(leer(QStringLiteral("CfgMiDashboardDefault"), QString()));
    auto si = [&leer](const char* clave) { return leer(QLatin1String(clave), QStringLiteral("SI")) == QLatin1String("SI"); };
    v.DiagnosticoConfiguracionRegistro = si("DiagnosticoConfiguracionRegistro");
    v.DiagnosticoComprobacionDLLs = si("DiagnosticoComprobacionDLLs");
    v.DiagnosticoRealizacionBackupBD = si("DiagnosticoRealizacionBackupBD");
    v.DiagnosticoAgenteMSSQL = si("DiagnosticoAgenteMSSQL");
    v.DiagnosticoPswMSSQL = si("DiagnosticoPswMSSQL");
    v.CertificadoFirmaElectronica = leer(QStringLiteral("CertificadoFirmaElectronica"), QString());
    v.CertificadoOrganismoTributario = leer(QStringLiteral("CertificadoOrganismoTributario"), QString());
    v.TipoUbicacionCertificado = leer(QStringLiteral("TipoUbicacionCertificado"), QString());
    return v;
}

// Each entry but "FullScreen" ends in a space and WIDTHxHEIGHT, the form DimensionesCriticas looks
// for. The comma separates entries, so no entry may contain one.
QStringList DimensionesVentana()
{
    return QStringLiteral("FullScreen,VGA 640x480,SVGA 800x600,XGA 1024x768,HD 1280x720,WXGA 1280x768,WXGA 1360x768,"
                          "SXGA 1280x1024,WXGA+ 1440x900,WSXGA 1600x1024,UXGA 1600x1200,FHD 1920x1080,QHD 2560x1440,"
                          "4KUHD 2560x1440")
        .split(QLatin1Char(','));
}

QStringList ModalidadesInterfaz() { return QStringLiteral("Auto,Tabulada,Lateral,Clasica").split(QLatin1Char(',')); }

// "Ventas|dir1·Stock|dir2·" gives "Ventas - dir1" and "Stock - dir2". The closing separator leaves
// an empty last piece, which is skipped; an empty text gives an empty list.
QStringList PanelesMostrados(const QString& Almacenados)
{
    QStringList out;
    for (const QString& p : Almacenados.split(QChar(0x00B7), Qt::SkipEmptyParts))
        out << QString(p).replace(QLatin1Char('|'), QStringLiteral(" - "));
    return out;
}

// The separator follows the last panel too, and Escritura compares this exact text with the stored
// one, so a change to the format would make unchanged panels look different.
QString PanelesAlmacenados(const QStringList& Mostrados)
{
    QString out;
    for (const QString& p : Mostrados)
        out += QString(p).replace(QStringLiteral(" - "), QStringLiteral("|")) + QChar(0x00B7);
    return out;
}

bool DimensionesCriticas(const QString& Dimensiones)
{
    if (Dimensiones == QLatin1String("FullScreen"))
        return false;
    // The leading space ties the match to the size after the name. A text without a size is not
    // critical.
    static const QRegularExpression tamano(QStringLiteral(" (\\d+)x(\\d+)"));
    const QRegularExpressionMatch m = tamano.match(Dimensiones);
    if (!m.hasMatch())
        return false;
    // Either side being short is enough: "XGA 1024x768" is critical for its width, while "HD
    // 1280x720" sits exactly on both limits and is not.
    return m.captured(1).toInt() < 1280 || m.captured(2).toInt() < 720;
}

QList<QPair<QString, QString>> Escritura(const Valores& v, bool Reinicializar, bool ForzarReinicioDashboard,
                                          const QString& DashboardAlmacenado)
{
    QList<QPair<QString, QString>> w;
    const QString paneles = PanelesAlmacenados(v.Dashboard);
    // The comparison is of whole texts, so order counts: going from "A|1·B|2·" to "B|2·A|1·"
    // resets the layout just as adding a panel does.
    const bool reiniciarDashboard = ForzarReinicioDashboard || paneles != DashboardAlmacenado;
    if (Reinicializar) {
        // The window size, interface mode and dashboard keys are left out of the list here, so
        // this branch asks for no change to them.
        w << qMakePair(QStringLiteral("AnularModalidadCoat"), QString())
          << qMakePair(QStringLiteral("AspectoAplicacion"), QString())
          << qMakePair(QStringLiteral("MagnificacionAplicacion"), QString());
    } else {
        w << qMakePair(QStringLiteral("AnularModalidadCoat"), SiNo(v.AnularModalidadCoat))
          << qMakePair(QStringLiteral("AspectoAplicacion"), v.AspectoAplicacion)
          << qMakePair(QStringLiteral("MagnificacionAplicacion"), v.MagnificacionAplicacion)
          << qMakePair(QStringLiteral("DimensionesVentanaPrincipal"), v.DimensionesVentanaPrincipal)
          << qMakePair(QStringLiteral("ModalidadInterfazOperativa"), v.ModalidadInterfazOperativa)
          << qMakePair(QStringLiteral("SituacionInicialMiDashboard"), v.SituacionInicialMiDashboard)
          << qMakePair(QStringLiteral("CfgMiDashboardDefault"), paneles);
        // CfgMiDashboard is a separate key from CfgMiDashboardDefault, which has just received the
        // panel list; only the former is emptied.
        if (reiniciarDashboard)
            w << qMakePair(QStringLiteral("CfgMiDashboard"), QString());
    }
    // These keys are written on both branches with the values in v, so reinitialising does not
    // return them to their defaults.
    w << qMakePair(QStringLiteral("DiagnosticoConfiguracionRegistro"), SiNo(v.DiagnosticoConfiguracionRegistro))
      << qMakePair(QStringLiteral("DiagnosticoComprobacionDLLs"), SiNo(v.DiagnosticoComprobacionDLLs))
      << qMakePair(QStringLiteral("DiagnosticoRealizacionBackupBD"), SiNo(v.DiagnosticoRealizacionBackupBD))
      << qMakePair(QStringLiteral("DiagnosticoAgenteMSSQL"), SiNo(v.DiagnosticoAgenteMSSQL))
      << qMakePair(QStringLiteral("DiagnosticoPswMSSQL"), SiNo(v.DiagnosticoPswMSSQL))
      << qMakePair(QStringLiteral("CertificadoFirmaElectronica"), v.CertificadoFirmaElectronica)
      << qMakePair(QStringLiteral("CertificadoOrganismoTributario"), v.CertificadoOrganismoTributario)
      << qMakePair(QStringLiteral("TipoUbicacionCertificado"), v.TipoUbicacionCertificado);
    return w;
}

}  // namespace configpersonal
