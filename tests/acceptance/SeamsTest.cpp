// Every seam of the program and who answers it in the running program. The
// list is read from the sources, so a new seam fails here until it is
// placed: installed by the program's services, by the start-up, by a data
// module while it lives, or answered by its own plain implementation, which
// then is the program's answer (said why). A seam the program provides must
// also answer, with an implementation of its own, every member that a user
// reaches: a provider that leaves one at the seam's plain answer fails.
#include "bonus/TfPRIMMENU.h"
#include "components/QZLDBGrid.h"
#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/ListadoProgramable.h"
#include "genew/framework/Aplicacion.h"
#include "genew/framework/Correo.h"
#include "genew/framework/DialogosEjecucion.h"
#include "genew/framework/DocumentosExternos.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/ServiciosMantenimiento.h"
#include "genew/framework/ServiciosSQL.h"
#include "genew/framework/ServiciosVentanas.h"
#include "genew/framework/TfGENEINIC_DocumentosWeb.h"
#include "genew/framework/VentanasRegistro.h"
#include "genew/helpers/Avisos.h"
#include "genew/printing/engine/ServiciosImpreso.h"
#include "platform/core/Clock.h"
#include "platform/core/Seam.h"
#include "warehouse/TMDAlmacen.h"
#include "production/TfPRODTRAB_Calendario.h"
#include "tests/genew/framework/StartupFixture.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <map>

namespace {

using namespace startuptest;

// Who answers a seam in the running program.
enum class Proveedor {
    Programa,     // the program's services (InstalarServiciosPrograma), from the start
    Arranque,     // the start-up settings routine (InicializarAplicacion)
    Modulo,       // a data module, from its creation (the main window creates them after the login)
    Entrada,      // the program entry itself (program/main.cpp), besides the services
    Plano,        // nobody: the seam's own implementation is the program's answer
};

// The address of the member a provider runs for a virtual member, to tell
// whether it has one of its own (GCC resolves a bound member pointer).
template <class C, class M>
const void* Destino(C& objeto, M miembro)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    return (const void*)(objeto.*miembro);
#pragma GCC diagnostic pop
}

struct Miembro {
    const char* nombre;
    std::function<bool()> propio;  // the installed provider has its own
};

template <class I, class M>
Miembro miembro(const char* nombre, M I::*m)
{
    return {nombre, [m] {
                I* instalado = Seam<I>::installed();
                if (!instalado)
                    return false;
                I plano;
                return Destino(*instalado, m) != Destino(plano, m);
            }};
}

struct Costura {
    Proveedor proveedor;
    std::function<bool()> instalada;
    // Members the program answers (a member left out answers by its plain
    // implementation as the program's, for the reason given there).
    std::vector<Miembro> miembros;
    const char* porque = "";
};

template <class I>
Costura costura(Proveedor p, std::vector<Miembro> miembros = {}, const char* porque = "")
{
    return {p, [] { return Seam<I>::isInstalled(); }, std::move(miembros), porque};
}

std::map<QString, Costura> Costuras()
{
    using P = Proveedor;
    std::map<QString, Costura> c;
    c["ServiciosSQL"] = costura<ServiciosSQL>(P::Programa);
    c["ServiciosModuloDatos"] = costura<ServiciosModuloDatos>(
        P::Modulo, {miembro("GetMsgIdioma", &ServiciosModuloDatos::GetMsgIdioma),
                    miembro("EsCampoNoVisibleUsuarioActual", &ServiciosModuloDatos::EsCampoNoVisibleUsuarioActual),
                    miembro("DecimalesMonedaBase", &ServiciosModuloDatos::DecimalesMonedaBase)});
    // The rebuild hook does nothing by the framework's own rule.
    c["ServiciosIncidencias"] = costura<ServiciosIncidencias>(
        P::Programa, {miembro("IncidenciaAplicacion", &ServiciosIncidencias::IncidenciaAplicacion)});
    c["ServiciosCorreo"] = costura<ServiciosCorreo>(
        P::Modulo, {miembro("GetCfgCorreoElectronico", &ServiciosCorreo::GetCfgCorreoElectronico),
                    miembro("GetValorInstruccionTabla", &ServiciosCorreo::GetValorInstruccionTabla),
                    miembro("GetAsuntoEMailEnvioDocs", &ServiciosCorreo::GetAsuntoEMailEnvioDocs),
                    miembro("GetTextoEMailEnvioDocs", &ServiciosCorreo::GetTextoEMailEnvioDocs)});
    // The record views of the current record are the service form's own.
    c["ServiciosRegistros"] = costura<ServiciosRegistros>(
        P::Programa, {miembro("MostrarDetalle", &ServiciosRegistros::MostrarDetalle),
                      miembro("TieneRegistrosAsociados", &ServiciosRegistros::TieneRegistrosAsociados),
                      miembro("EliminarRegistrosAsociados", &ServiciosRegistros::EliminarRegistrosAsociados),
                      miembro("BuscarDatos", &ServiciosRegistros::BuscarDatos),
                      miembro("BuscarDatosPorDefecto", &ServiciosRegistros::BuscarDatosPorDefecto),
                      miembro("SeleccionarEmpresasAConsolidar", &ServiciosRegistros::SeleccionarEmpresasAConsolidar),
                      miembro("SeleccionDesdeHasta", &ServiciosRegistros::SeleccionDesdeHasta),
                      miembro("DuplicarValorUltimoRegistro", &ServiciosRegistros::DuplicarValorUltimoRegistro)});
    c["ServiciosDialogos"] = costura<ServiciosDialogos>(
        P::Programa, {miembro("CrearVentanaProgreso", &ServiciosDialogos::CrearVentanaProgreso),
                      miembro("AbrirVentanaIA", &ServiciosDialogos::AbrirVentanaIA)});
    // A time field is one whose name holds "Hora", and the record views are
    // the service form's: the plain answers are the program's.
    using SV = ServiciosVentanas;
    c["ServiciosVentanas"] = costura<SV>(
        P::Programa,
        {miembro("ModuloDatosDisponible", &SV::ModuloDatosDisponible),
         miembro("TipoAccesoPrograma", &SV::TipoAccesoPrograma),
         miembro("AccesoProgramaAutorizado", &SV::AccesoProgramaAutorizado),
         miembro("EsUsuarioConfigurador", &SV::EsUsuarioConfigurador),
         miembro("LeerConfiguracionUsuario", &SV::LeerConfiguracionUsuario),
         miembro("GrabarConfiguracionUsuario", &SV::GrabarConfiguracionUsuario),
         miembro("GetFormatosPersonalizados", &SV::GetFormatosPersonalizados),
         miembro("RegistrarAccesoAPrograma", &SV::RegistrarAccesoAPrograma),
         miembro("ExtraerCaptiondeArbol", &SV::ExtraerCaptiondeArbol), miembro("LlamarPrograma", &SV::LlamarPrograma),
         miembro("AbrirConfiguracionImpresos", &SV::AbrirConfiguracionImpresos),
         miembro("GetTextoFromTEXTO", &SV::GetTextoFromTEXTO), miembro("GetTablaBusqueda", &SV::GetTablaBusqueda),
         miembro("SetTablaBusqueda", &SV::SetTablaBusqueda),
         miembro("CopiarRegistroAlBuffer", &SV::CopiarRegistroAlBuffer),
         miembro("PegarRegistroDelBuffer", &SV::PegarRegistroDelBuffer),
         miembro("AccesoMensajeriaInterna", &SV::AccesoMensajeriaInterna),
         miembro("InicializaCampoControl", &SV::InicializaCampoControl),
         miembro("DialogoFuente", &SV::DialogoFuente), miembro("GetMainSQLTable", &SV::GetMainSQLTable),
         miembro("IntercambiarListas", &SV::IntercambiarListas),
         miembro("BuscarYSeleccionarOpcion", &SV::BuscarYSeleccionarOpcion),
         miembro("EjecutarConsultaSQL", &SV::EjecutarConsultaSQL),
         miembro("EjecutarInformePersonalizado", &SV::EjecutarInformePersonalizado),
         miembro("VisualizarGrafico", &SV::VisualizarGrafico), miembro("PrepararAlmacenIA", &SV::PrepararAlmacenIA),
         miembro("ConfiguracionIA", &SV::ConfiguracionIA), miembro("ConmutarDictado", &SV::ConmutarDictado)});
    c["RelojActividad"] = costura<RelojActividad>(P::Plano, {}, "the system's clock");
    c["ServiciosAplicacion"] = costura<ServiciosAplicacion>(
        P::Plano, {},
        "the end, the restart, a program started detached and the exception handler of the running application");
    using VD = VentanasDialogos;
    c["VentanasDialogos"] = costura<VD>(
        P::Programa, {miembro("MantenimientoLista", &VD::MantenimientoLista),
                      miembro("SeleccionOpciones", &VD::SeleccionOpciones), miembro("EditarTexto", &VD::EditarTexto),
                      miembro("IntercambiarListas", &VD::IntercambiarListas),
                      miembro("BuscarYSeleccionarOpcion", &VD::BuscarYSeleccionarOpcion),
                      miembro("Calculadora", &VD::Calculadora)});
    using VR = VentanasRegistro;
    c["VentanasRegistro"] = costura<VR>(
        P::Programa, {miembro("VisorCampos", &VR::VisorCampos), miembro("EditarRegistroINI", &VR::EditarRegistroINI),
                      miembro("ResponsabilidadDocumental", &VR::ResponsabilidadDocumental),
                      miembro("DocumentacionElectronica", &VR::DocumentacionElectronica),
                      miembro("ListadoProgramableDataSet", &VR::ListadoProgramableDataSet)});
    using SM = ServiciosMantenimiento;
    c["ServiciosMantenimiento"] = costura<SM>(
        P::Programa, {miembro("ExisteRegistro", &SM::ExisteRegistro), miembro("BuscarRegistro", &SM::BuscarRegistro),
                      miembro("FiltrarRegistros", &SM::FiltrarRegistros),
                      miembro("EliminacionMultiple", &SM::EliminacionMultiple),
                      miembro("CopiarRegistrosAOtrasEmpresas", &SM::CopiarRegistrosAOtrasEmpresas),
                      miembro("ListadoProgramable", &SM::ListadoProgramable)});
    c["PreguntarIA"] = costura<PreguntarIA>(
        P::Arranque, {miembro("Disponible", &PreguntarIA::Disponible), miembro("Preguntar", &PreguntarIA::Preguntar)});
    c["InformesTabla"] = costura<InformesTabla>(
        P::Programa, {miembro("EsDataSetDeInforme", &InformesTabla::EsDataSetDeInforme)});
    c["AvisosAyudas"] = costura<AvisosAyudas>(P::Programa, {miembro("Advertencia", &AvisosAyudas::Advertencia)});
    c["ServiciosBloqueo"] = costura<ServiciosBloqueo>(
        P::Programa, {miembro("ReintentarRegistroBloqueado", &ServiciosBloqueo::ReintentarRegistroBloqueado)});
    c["Clock"] = costura<Clock>(P::Plano, {}, "the system's local time");
    c["VentanaDiagnosticoInstalacion"] = costura<VentanaDiagnosticoInstalacion>(P::Programa);
    c["DocumentosWord"] = costura<DocumentosWord>(
        P::Programa, {miembro("Rellenar", &DocumentosWord::Rellenar), miembro("Texto", &DocumentosWord::Texto)});
    c["ProgramaDocumentosExterno"] =
        costura<ProgramaDocumentosExterno>(P::Plano, {}, "starts the document program's stand-in and waits");
    c["ServicioListadoProgramable"] = costura<ServicioListadoProgramable>(
        P::Programa,
        {miembro("ListadoProgramableTabla", &ServicioListadoProgramable::ListadoProgramableTabla),
         miembro("ListadoProgramableTablaLogica", &ServicioListadoProgramable::ListadoProgramableTablaLogica),
         miembro("ListadoProgramableDataSet", &ServicioListadoProgramable::ListadoProgramableDataSet)});
    c["EntornoListados"] = costura<EntornoListados>(
        P::Programa, {miembro("PathLogoEmpresa", &EntornoListados::PathLogoEmpresa)});
    using SI = ServiciosImpreso;
    c["ServiciosImpreso"] = costura<SI>(
        P::Programa,
        {miembro("LeerImpreso", &SI::LeerImpreso), miembro("ParametroGeneral", &SI::ParametroGeneral),
         miembro("ControlImpresionEfectivo", &SI::ControlImpresionEfectivo), miembro("Consultar", &SI::Consultar),
         miembro("InsertSQL", &SI::InsertSQL), miembro("ContadorLinea", &SI::ContadorLinea),
         miembro("TablaConexion", &SI::TablaConexion), miembro("EsProcesoAutorizado", &SI::EsProcesoAutorizado),
         miembro("CambioEmpresa", &SI::CambioEmpresa), miembro("EmpresaActual", &SI::EmpresaActual),
         miembro("HerramientaRegistro", &SI::HerramientaRegistro), miembro("TablasEmpresa", &SI::TablasEmpresa),
         miembro("AbrirTabla", &SI::AbrirTabla), miembro("ContextoAyuda", &SI::ContextoAyuda),
         miembro("MostrarAyuda", &SI::MostrarAyuda), miembro("ObjetosEnBLOBTAB", &SI::ObjetosEnBLOBTAB)});
    c["DestinoImpresion"] = costura<DestinoImpresion>(P::Plano, {}, "prints go to the printer the user chose");
    c["CosteProduccion"] = costura<CosteProduccion>(P::Modulo);
    c["TiempoCalendarioProduccion"] = costura<TiempoCalendarioProduccion>(P::Modulo);
    // Seams of units whose plain implementation is the real one; tests stand
    // in for the outside world through them.
    for (const auto& [nombre, porque] : std::initializer_list<std::pair<const char*, const char*>>{
             {"UserInteraction", "the program entry installs the message window's (main.cpp)"},
             {"WebViewFactory", "the program entry installs the browser engine's (main.cpp)"},
             {"EnvioSmtp", "sends through libcurl"},
             {"ProgramaCorreo", "hands the mail to the desktop's mail program"},
             {"Desktop", "hands addresses and files to the desktop's opener and listens for its answer"},
             {"PortFactory", "opens the serial ports"},
             {"WritersTurnLocks", "locks bytes of a data folder's writers' queue file (fcntl)"},
             {"AudioInputs", "records from the computer's audio input"},
             {"ProgramaEnEjecucion", "the running program's file name"},
             {"ServiciosAlmacenProduccion", "forwards to the warehouse data module"},
             {"DialogosAlmacen", "the service form's run-time dialogs"},
             {"EsperaTerminales", "waits the time asked"},
             {"DispositivosSerie", "the device of the port number"},
             {"TraspasoParadas", "forwards to the time-and-attendance data module"},
             {"TranscriptorAudio", "the AI service's transcription"},
             {"EditorArchivosTexto", "the desktop's program for plain text"},
             {"PedirFiltroPartes", "the record editor of the record tools"},
             {"FiltroOperarios", "the record filter window of the record tools"},
             {"BusquedaCalendario", "the general search of the record tools"},
             {"InteractionWatch", "lets every request to the user through; the test suite fails one met inside a unit of work or a transaction"}}) {
        const Proveedor p = QString::fromLatin1(nombre) == QLatin1String("UserInteraction") ||
                                    QString::fromLatin1(nombre) == QLatin1String("WebViewFactory")
                                ? P::Entrada
                                : P::Plano;
        c[QString::fromLatin1(nombre)] = {p, [] { return true; }, {}, porque};
    }
    return c;
}

// The seam interfaces the program's libraries name: every Seam<…> and
// ScopedSeam<…> of their sources (by the class's own name, without its
// namespace), and the message seam of the platform.
QSet<QString> CosturasDeLasFuentes()
{
    QSet<QString> nombres{QStringLiteral("UserInteraction")};
    static const QRegularExpression uso(QStringLiteral("(?:Scoped)?Seam<([A-Za-z_:]+)>"));
    const QString raiz = testsupport::sourceDir();
    for (const char* carpeta : {"platform", "components", "genew", "bonus", "production", "attendance", "warehouse",
                                "payroll", "webservices", "program"}) {
        QDirIterator it(raiz + "/" + carpeta, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            if (ruta.endsWith(QLatin1String("platform/core/Seam.h")))
                continue;  // its examples
            QFile f(ruta);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString texto = QString::fromUtf8(f.readAll());
            for (auto m = uso.globalMatch(texto); m.hasNext();) {
                const QString nombre = m.next().captured(1).section(QStringLiteral("::"), -1);
                if (nombre != QLatin1String("Interface") && nombre != QLatin1String("I"))
                    nombres << nombre;
            }
        }
    }
    return nombres;
}

TEST(Seams, EverySeamOfTheSourcesHasItsProvider)
{
    const std::map<QString, Costura> costuras = Costuras();
    const QSet<QString> fuentes = CosturasDeLasFuentes();
    for (const QString& n : fuentes)
        EXPECT_TRUE(costuras.count(n)) << "a seam nobody placed: " << n.toStdString();
    for (const auto& [n, c] : costuras)
        EXPECT_TRUE(fuentes.contains(n)) << "no longer a seam: " << n.toStdString();
}

// The program's services are in force before anything of the program runs;
// each answers every member its users reach.
TEST(Seams, TheProgramsServicesAnswerEveryMemberTheirUsersReach)
{
    for (const auto& [n, c] : Costuras()) {
        if (c.proveedor != Proveedor::Programa)
            continue;
        EXPECT_TRUE(c.instalada()) << "not installed: " << n.toStdString();
        for (const Miembro& m : c.miembros)
            EXPECT_TRUE(m.propio()) << n.toStdString() << "::" << m.nombre << " answers the seam's plain answer";
    }
}

// After the start-up and the login, the data modules' seams are in force too.
class SeamsOfTheStartedProgram : public StartupTest {};

TEST_P(SeamsOfTheStartedProgram, TheStartUpAndTheDataModulesInstallTheirs)
{
    startInstalled({});
    ASSERT_TRUE(form().InicioCorrecto);
    {
        TfPRIMMENU menu;
        SetMainForm(&menu);
        user().answer("P", "ADMIN");
        menu.FormShow();
        ASSERT_EQ(form().CodigoEmpresaActual, 1) << warnings().join("\n").toStdString();
        for (const auto& [n, c] : Costuras()) {
            if (c.proveedor == Proveedor::Plano || c.proveedor == Proveedor::Entrada)
                continue;
            EXPECT_TRUE(c.instalada()) << "not installed: " << n.toStdString();
            for (const Miembro& m : c.miembros)
                EXPECT_TRUE(m.propio()) << n.toStdString() << "::" << m.nombre << " answers the seam's plain answer";
        }
        SetMainForm(nullptr);
    }
}

VOSKELT_STARTUP_BACKENDS(SeamsOfTheStartedProgram);

}  // namespace
