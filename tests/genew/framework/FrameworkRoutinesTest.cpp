/*
 * Runs the framework's general routines and a few methods of its form against real Qt objects,
 * temporary files and child processes. The shared fixture gives a test the form with its settings,
 * scripted answers for prompts and a record of the messages shown, so most checks compare a result
 * and then that record. Where a routine asks a service for a decision or a window, the test puts a
 * local double in its place through a seam, which must not outlive the double. State that belongs
 * to the whole process, such as the registry variable, the assistant hook and the start-up
 * settings, is put back by the test that changes it.
 */
#include "tests/genew/framework/FrameworkFixture.h"

#include "genew/framework/RutinasGenerales.h"
#include "components/QZLDBGrid.h"
#include "genew/framework/AjustesArranque.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {


class FrameworkRoutines : public ::testing::Test {
protected:
    FrameworkFixture f;
};

// Sends registry reads and writes to an ini file of the test's own. The directory exists before
// SetUp runs and is deleted after TearDown; the variable belongs to the process, so leaving it set
// would point later tests at a deleted directory.
class Registry : public FrameworkRoutines {
protected:
    void SetUp() override { qputenv("VOSKELT_REGISTRY", dir.filePath("registry.ini").toUtf8()); }
    void TearDown() override { qunsetenv("VOSKELT_REGISTRY"); }
    QTemporaryDir dir;
};

TEST_F(Registry, WrittenValuesReadBackByType)
{
    const QString clave = "Software\\KessarERP\\Pruebas";
    GrabarValorRegistro("HKEY_CURRENT_USER", clave, "Ventanas", "dword", "12");
    GrabarValorRegistro("HKEY_CURRENT_USER", clave, "Nombre", "string", "Almacén 1");
    GrabarValorRegistro("HKEY_CURRENT_USER", clave, "Marca", "binary", "200");
    // Text that is not a number is accepted under "dword" and reads back as "0" below, without a
    // message.
    GrabarValorRegistro("HKEY_CURRENT_USER", clave, "Raro", "dword", "doce");
    // An unknown root must be passed over quietly; the check for no messages at the end covers
    // this call too.
    GrabarValorRegistro("HKEY_INVENTADA", clave, "Fuera", "string", "x");
    EXPECT_EQ(s(LeerValorRegistroWindows("HKEY_CURRENT_USER", clave, "Ventanas", "dword")), "12");
    EXPECT_EQ(s(LeerValorRegistroWindows("HKEY_CURRENT_USER", clave, "Nombre", "string")), "Almacén 1");
    EXPECT_EQ(s(LeerValorRegistroWindows("HKEY_CURRENT_USER", clave, "Marca", "binary")), "200");
    EXPECT_EQ(s(LeerValorRegistroWindows("HKEY_CURRENT_USER", clave, "Raro", "dword")), "0");
    // The value exists, but an unknown type name gives an empty result instead of the stored 12.
    EXPECT_EQ(s(LeerValorRegistroWindows("HKEY_CURRENT_USER", clave, "Ventanas", "otro")), "");
    // Roots are kept apart.
    EXPECT_EQ(s(LeerValorRegistroWindows("HKEY_LOCAL_MACHINE", clave, "Ventanas", "dword")), "");
    EXPECT_TRUE(f.user.messages.empty());
}

TEST_F(Registry, AMissingValueIsReportedUnlessSilent)
{
    // Creates the key, so that only the value is missing. The test above reads under a root where
    // nothing was written and expects no message, whereas a missing value in an existing key is
    // reported.
    GrabarValorRegistro("HKEY_LOCAL_MACHINE", "SOFTWARE\\Kessar", "Existe", "dword", "1");
    // The request is a list of Name=value lines parted by CRLF. The silent option drops the
    // message but leaves the empty result as it is.
    EXPECT_EQ(s(LeerValorRegistro("RootKey=HKEY_LOCAL_MACHINE\r\nClave=SOFTWARE\\Kessar\r\nNombreValor=Falta\r\n"
                                  "Tipo=dword\r\nOpciones=Silenciosa")),
              "");
    EXPECT_TRUE(f.user.messages.empty());
    EXPECT_EQ(s(LeerValorRegistroWindows("HKEY_LOCAL_MACHINE", "SOFTWARE\\Kessar", "Falta", "dword")), "");
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].kind), "M");
    EXPECT_TRUE(f.user.messages[0].text.startsWith("Falta en SOFTWARE\\Kessar, presenta el siguiente error: "))
        << s(f.user.messages[0].text);
}

TEST_F(FrameworkRoutines, PublishedPropertiesByExactName)
{
    QLineEdit edit;
    edit.setText("hola");
    // Names match by case: "text" is a property of QLineEdit and "Text" is not. A null object
    // simply has no properties.
    EXPECT_TRUE(TienePropiedad(&edit, "text"));
    EXPECT_FALSE(TienePropiedad(&edit, "Text"));
    EXPECT_FALSE(TienePropiedad(nullptr, "text"));
    EXPECT_EQ(s(GetValorPropiedad(&edit, "text").toString()), "hola");
    // An enum property reads as the name of its key, not as its number.
    EXPECT_EQ(s(GetValorPropiedad(&edit, "echoMode").toString()), "Normal");
    EXPECT_EQ(s(GetValorPropiedad(&edit, "noExiste").toString()), "");
    SetValorPropiedad(&edit, "text", "adiós");
    SetValorPropiedad(&edit, "maxLength", 5);
    SetValorPropiedad(&edit, "noExiste", 1);
    EXPECT_EQ(s(edit.text()), "adiós");
    EXPECT_EQ(edit.maxLength(), 5);
}

// Declaring DataField as a property lets code that knows only the base class find it by name at
// run time. Q_OBJECT in a source file needs the .moc include at the end.
class EditDato : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER DataField)
public:
    using QLineEdit::QLineEdit;
    QString DataField;
};

// A plain QObject has no visibility, so hiding it shows up as Enabled turning false. DataField,
// Expression and the object name are the three places where the test puts a field name.
class EtiquetaInforme : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DataField MEMBER DataField)
    Q_PROPERTY(QString Expression MEMBER Expression)
    Q_PROPERTY(bool Enabled MEMBER Enabled)
public:
    using QObject::QObject;
    QString DataField, Expression;
    bool Enabled = true;
};

TEST_F(FrameworkRoutines, HiddenFieldsOfTheUserAreHidden)
{
    QWidget form;
    // The edits sit one level below the form, so the search has to go down into nested children.
    auto* panel = new QWidget(&form);
    auto* precio = new EditDato(panel);
    precio->DataField = "Precio";
    auto* codigo = new EditDato(panel);
    codigo->DataField = "Codigo";
    auto* expr = new EtiquetaInforme(&form);
    expr->Expression = "Coste";
    auto* porNombre = new EtiquetaInforme(&form);
    porNombre->setObjectName("Coste");
    auto* visible = new EtiquetaInforme(&form);
    visible->DataField = "Codigo";
    // A child counts as visible only once its window is shown; without this, the later check that
    // precio is hidden would pass whatever the routine did.
    form.show();

    OcultarCamposNoVisiblesUsuario(&form);  // no hidden-field list: nothing changes
    EXPECT_TRUE(precio->isVisible());

    struct Ocultos : ServiciosModuloDatos {
        bool EsCampoNoVisibleUsuarioActual(const QString& c) override { return c == "Precio" || c == "Coste"; }
    } ocultos;
    // From here to the end of the test the routine asks this double, which hides "Precio" and
    // "Coste" and leaves "Codigo" alone.
    ScopedSeam<ServiciosModuloDatos> usar(ocultos);
    OcultarCamposNoVisiblesUsuario(&form);
    EXPECT_FALSE(precio->isVisible());
    EXPECT_TRUE(codigo->isVisible());
    EXPECT_FALSE(expr->Enabled);
    EXPECT_FALSE(porNombre->Enabled);
    EXPECT_TRUE(visible->Enabled);
}

TEST_F(FrameworkRoutines, BaseCurrencyRoundsHalfAwayFromZero)
{
    // 2.125 has an exact binary form, so this is a true tie: half to even would give 2.12, while
    // away from zero gives 2.13, and -2.13 for the negative.
    EXPECT_DOUBLE_EQ(RedondearMonedaBase(2.125), 2.13);
    EXPECT_DOUBLE_EQ(RedondearMonedaBase(-2.125), -2.13);
    // The double nearest to 1.005 lies slightly below it, so multiplying by 100 and rounding would
    // see 100.4999... and give 1.00. The routine must still reach 1.01.
    EXPECT_DOUBLE_EQ(RedondearMonedaBase(1.005), 1.01);
    struct SinDecimales : ServiciosModuloDatos {
        int DecimalesMonedaBase() override { return 0; }
    } sinDecimales;
    ScopedSeam<ServiciosModuloDatos> usar(sinDecimales);
    // With no decimals the tie falls on whole units: half to even would give 2 here, not 3.
    EXPECT_DOUBLE_EQ(RedondearMonedaBase(2.5), 3.0);
    EXPECT_DOUBLE_EQ(RedondearMonedaBase(-2.5), -3.0);
}

TEST_F(FrameworkRoutines, PedirFechaAsksUntilAValidDate)
{
    TDateTime fecha = EncodeDate(2024, 1, 10);
    // The replies are used in order: a date that is refused, an empty one, then a good one. That
    // makes four messages: prompt, warning, prompt, prompt.
    f.user.answer("P", "31/12/1889").answer("P", "").answer("P", "15/03/2024");
    PedirFecha("¿Fecha de cálculo?", fecha);
    EXPECT_EQ(s(DateToStr(fecha)), "15/03/2024");
    ASSERT_EQ(f.user.messages.size(), 4u);
    // The first prompt's record holds the date passed in, which is the value proposed to the user,
    // not the scripted reply.
    EXPECT_EQ(s(f.user.messages[0].answer), "10/01/2024");
    EXPECT_EQ(s(f.user.messages[1].kind), "A");
    EXPECT_EQ(s(f.user.messages[1].text), "¡La fecha de 31/12/1889 es incorrecta! Repita por favor.");
    // An empty answer is asked again without a warning.
    EXPECT_EQ(s(f.user.messages[2].kind), "P");
    EXPECT_EQ(s(f.user.messages[3].kind), "P");
}

TEST_F(FrameworkRoutines, PedirFechaInASilentProcessDoesNotLoop)
{
    f.form->SetGradoSilencioProceso("Silenciosa");
    // A date that is refused and nobody to correct it: the call must return with the date
    // unchanged and add the warning to the process message, where asking again would never end.
    TDateTime fecha = EncodeDate(1850, 1, 1);
    PedirFecha("¿Fecha?", fecha);
    EXPECT_EQ(s(DateToStr(fecha)), "01/01/1850");
    EXPECT_EQ(s(f.form->MensajeProceso), "\r\n¡La fecha de 01/01/1850 es incorrecta! Repita por favor.");
}

TEST_F(FrameworkRoutines, HelperProcessesAreWaitedFor)
{
    QTemporaryDir dir;
    const QString hecho = dir.filePath("hecho");
    bool vivo = false;
    // A zero timer fires only when events are processed, and the test runs no event loop itself,
    // so vivo can turn true only inside the call below.
    QTimer::singleShot(0, [&] { vivo = true; });
    // The file appears only after 0.2 seconds, so finding it right after the call shows that the
    // call waited for the process to end. The arguments repeat the program name as their first
    // word.
    EjecutarYEsperar("/bin/sh", "sh -c \"sleep 0.2; echo fin > '" + hecho + "'\"");
    EXPECT_TRUE(QFileInfo::exists(hecho));
    EXPECT_TRUE(vivo) << "window messages are processed while waiting";
    EXPECT_TRUE(f.user.messages.empty());

    EjecutarYEsperar("/no/existe/programa", "");
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].text), "Error de Creación del Proceso: 2");
}

TEST_F(FrameworkRoutines, CommandFilesAreWrittenExecutable)
{
    QTemporaryDir dir;
    const QString bat = dir.filePath("copia.bat");
    EXPECT_TRUE(CrearArchivoBat(bat, "echo hola\n"));
    QFile file(bat);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "echo hola\n");
    EXPECT_TRUE(QFileInfo(bat).isExecutable());

    // Missing parent folders are not created: the call returns false and leaves one message.
    EXPECT_FALSE(CrearArchivoBat(dir.filePath("no/existe/x.bat"), "x"));
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_TRUE(f.user.messages[0].text.startsWith("Error de Creación del Archivo (.bat). Motivo: "));
}

TEST_F(FrameworkRoutines, AssistantAccessDependsOnLevelAndOrigin)
{
    struct Asistente : ServiciosDialogos {
        QString AbrirVentanaIA(const QString& adj, const QString& p, bool m) override
        {
            EXPECT_EQ(s(adj), "datos.csv");
            params = p;
            modal = m;
            ++abiertas;
            return QStringLiteral("respuesta");
        }
        QString params;
        bool modal = false;
        int abiertas = 0;
    } asistente;
    ScopedSeam<ServiciosDialogos> usar(asistente);
    const QString aviso = "Su nivel de acceso a la IA es insuficiente. Póngase en contacto con su Administrador.";
    // Starts non-empty so that the check below proves a refused call clears the result.
    QString r = "x";
    AbrirConsultaIA("datos.csv", "Origen:TQZLDBGrid", r);  // default level "Ninguno"
    EXPECT_EQ(asistente.abiertas, 0);
    EXPECT_TRUE(r.isEmpty());

    f.form->NivelAccesoIA = "Consultas";
    // "Consultas" admits a question that comes from a grid but not a general one, so the counter
    // stays at 0 here and reaches 1 with the next call.
    AbrirConsultaIA("datos.csv", "Origen:General", r);
    EXPECT_EQ(asistente.abiertas, 0);
    AbrirConsultaIA("datos.csv", "Origen:TQZLDBGrid", r);
    EXPECT_EQ(asistente.abiertas, 1);
    EXPECT_EQ(s(asistente.params), "Origen:TQZLDBGrid");
    EXPECT_TRUE(asistente.modal);
    EXPECT_EQ(s(r), "respuesta");

    f.form->NivelAccesoIA = "Total";
    // Only the recognised origin is passed on, without the "x" before it. A text with no origin,
    // as in the next call, becomes "Origen:General" and opens the window non-modal.
    AbrirConsultaIA("datos.csv", "x Origen:GetTransactSQL(FullAccess)", r);
    EXPECT_EQ(s(asistente.params), "Origen:GetTransactSQL(FullAccess)");
    AbrirConsultaIA("datos.csv", "cualquiera", r);
    EXPECT_EQ(s(asistente.params), "Origen:General");
    EXPECT_FALSE(asistente.modal);

    ASSERT_EQ(f.user.messages.size(), 2u);
    EXPECT_EQ(s(f.user.messages[0].text), s(aviso));
    EXPECT_EQ(s(f.user.messages[1].text), s(aviso));
}

TEST_F(FrameworkRoutines, AfterStartUpTheGridsEntryOpensTheAssistantWithItsRows)
{
    struct Asistente : ServiciosDialogos {
        QString AbrirVentanaIA(const QString& adj, const QString& p, bool m) override
        {
            adjunto = adj;
            params = p;
            modal = m;
            // Looked up during the call, because the file is deleted once the assistant returns.
            existia = QFile::exists(adj);
            return QStringLiteral("respuesta");
        }
        QString adjunto, params;
        bool modal = false, existia = false;
    } asistente;
    ScopedSeam<ServiciosDialogos> usar(asistente);
    const TStartupSettings ajustes = StartupSettings();
    // Removes the hook behind the grid's menu entry, so the entry starts disabled and the start-up
    // call below is what enables it.
    Seam<PreguntarIA>::install(nullptr);

    TClientDataSet ds;
    ds.MutableFieldDefs() << TFieldDef{"Codigo", ftString, 10};
    ds.CreateDataSet();
    ds.AppendRecord({QStringLiteral("A1")});
    TDataSource src;
    src.SetDataSet(&ds);
    TQZLDBGrid grid;
    grid.setObjectName("GridOperarios");
    grid.SetDataSource(&src);
    grid.Loaded();
    // The entry's state is refreshed when the menu is about to show; emitting the signal does that
    // without opening a menu.
    auto mostrarMenu = [&] { emit grid.PopupMenu()->aboutToShow(); };
    mostrarMenu();
    EXPECT_FALSE(grid.PreguntarIAAction()->isEnabled());

    QTemporaryDir trabajo;
    InicializarAplicacion("AnularModalidadCoat=NO", {}, trabajo.path());
    mostrarMenu();
    ASSERT_TRUE(grid.PreguntarIAAction()->isEnabled());

    // "Consultas" opens it modal for the grid's rows; the file is gone after.
    f.form->NivelAccesoIA = "Consultas";
    grid.PreguntarIAAction()->trigger();
    EXPECT_EQ(s(asistente.params), "Origen:TQZLDBGrid");
    EXPECT_TRUE(asistente.modal);
    EXPECT_TRUE(asistente.existia);
    EXPECT_EQ(s(QFileInfo(asistente.adjunto).fileName()), "GridOperarios_IA.xlsx");
    EXPECT_FALSE(QFile::exists(asistente.adjunto));

    // "Ninguno" refuses with its warning, and leaves no file either.
    f.form->NivelAccesoIA = "Ninguno";
    // Both records still hold the previous round; emptying them lets the checks below speak for
    // this refusal alone.
    asistente.params.clear();
    f.user.messages.clear();
    grid.PreguntarIAGrid();
    EXPECT_TRUE(asistente.params.isEmpty());
    ASSERT_EQ(f.user.messages.size(), 1u);
    EXPECT_EQ(s(f.user.messages[0].text),
              "Su nivel de acceso a la IA es insuficiente. Póngase en contacto con su Administrador.");

    Seam<PreguntarIA>::install(nullptr);
    StartupSettings() = ajustes;
}

TEST_F(FrameworkRoutines, AcronymOfAConfigurationParameter)
{
    // Words before the last shrink to their initial and the last stays whole. A capital starts a
    // word even without a space, as in "COperario", while "SQL" keeps all its letters.
    EXPECT_EQ(s(f.form->GetAcronimoParametroCfg("Tiempo Forzar Terminacion Aplicacion")), "TFTAplicacion");
    EXPECT_EQ(s(f.form->GetAcronimoParametroCfg("CodigoOperario")), "COperario");
    EXPECT_EQ(s(f.form->GetAcronimoParametroCfg("Codigo")), "Codigo");
    EXPECT_EQ(s(f.form->GetAcronimoParametroCfg("2Campo Otro")), "2CampoOtro");
    EXPECT_EQ(s(f.form->GetAcronimoParametroCfg("Nivel SQL Servidor")), "NSQLServidor");
}

class InactivityTimer : public FrameworkRoutines {};

TEST_F(InactivityTimer, EndsOnlyAfterTheSetMinutes)
{
    f.form->TiempoForzarTerminacionAplicacion = "5";
    f.form->TimerAplicacion->start();
    // Times are counted in days, so minutes are divided by MinsPerDay. Moving the last activity
    // back 4.9 and then 5.1 minutes tests both sides of the limit of 5 without waiting.
    f.form->UltimaActividad = Now() - 4.9 / MinsPerDay;
    f.form->TimerAplicacionTimer();
    EXPECT_EQ(f.terminaciones, 0);
    EXPECT_TRUE(f.form->TimerAplicacion->isActive());
    f.form->UltimaActividad = Now() - 5.1 / MinsPerDay;
    f.form->TimerAplicacionTimer();
    EXPECT_EQ(f.terminaciones, 1);
    // The timer stops once the end has been requested, so it does not ask again.
    EXPECT_FALSE(f.form->TimerAplicacion->isActive());
    EXPECT_EQ(f.form->TimerAplicacion->interval(), 15000);
}

TEST_F(InactivityTimer, ASettingThatIsNotANumberSwitchesItOff)
{
    for (const char* valor : {"cinco", ""}) {
        f.form->TiempoForzarTerminacionAplicacion = valor;
        // A whole day idle, 1440 minutes, would exceed a limit such as the 5 above, so no ending
        // here means the setting was not taken as a number.
        f.form->UltimaActividad = Now() - 1.0;
        // Started again in each round, because the handler is expected to stop it.
        f.form->TimerAplicacion->start();
        f.form->TimerAplicacionTimer();
        EXPECT_EQ(f.terminaciones, 0) << valor;
        EXPECT_FALSE(f.form->TimerAplicacion->isActive()) << valor;
    }
}

}  // namespace

#include "FrameworkRoutinesTest.moc"
