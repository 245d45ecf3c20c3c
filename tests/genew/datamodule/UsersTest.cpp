// Users, login, rights and sessions on a real general database, both
// backends: the login with its lock-out counter and hashed passwords, the
// profile rule, the rights, the per-user settings memo, the program log and
// the sessions connected to the server.
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/Aplicacion.h"
#include "platform/core/PasswordHash.h"
#include "tests/genew/datamodule/UsersFixture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QWidget>

namespace {

using namespace usuariostest;

const char* const kClaveIncorrecta = "¡La Clave de Acceso es incorrecta!";
const char* const kRevocado =
    "¡Su derecho de acceso ha sido revocado!. Contacte con el administrador del sistema.";

class UsersTest : public UsuariosFixture {
protected:
    struct Usuario {
        QString codigo;
        QString categoria = "Normal";
        QString clave{};  // stored as given
        QString perfil{};
        QString configuracion{};
        QString noAccesibles{};
        QString soloLectura{};
        QString empresas{};
    };
    void alta(const Usuario& u)
    {
        general("INSERT INTO USUARIO (Codigo, Nombre, Categoria, ClaveAcceso, CodigoUsuarioPerfil, Configuracion, "
                "ProgramasNoAccesibles, ProgramasSoloLectura, Empresas) VALUES (" +
                q(u.codigo) + ", " + q("Usuario " + u.codigo) + ", " + q(u.categoria) + ", " + q(u.clave) + ", " +
                q(u.perfil) + ", " + q(u.configuracion) + ", " + q(u.noAccesibles) + ", " + q(u.soloLectura) + ", " +
                q(u.empresas) + ")");
    }
    QString claveGuardada(const QString& codigo)
    {
        return general("SELECT ClaveAcceso FROM USUARIO WHERE Codigo = " + q(codigo));
    }
    // One login answering the questions in order; the answers not used are
    // reported by the test.
    bool login(const QStringList& respuestas, QString& codigo)
    {
        for (const QString& r : respuestas)
            user().answer("P", r);
        const bool ok = md->AccesoAutorizado(codigo);
        EXPECT_EQ(user().pending(), 0u) << "questions not asked";
        EXPECT_TRUE(user().unexpected.isEmpty()) << s(user().unexpected.join("\n"));
        return ok;
    }
    bool login(const QStringList& respuestas)
    {
        QString codigo;
        return login(respuestas, codigo);
    }
    // The program started again with a command line, as a restart does.
    void reiniciar(const QStringList& parametros)
    {
        md.reset();
        ModuloDatos = nullptr;
        stop();
        arrancar(QString(), parametros);
    }
    QStringList mensajes(const QString& kind)
    {
        QStringList out;
        for (const MessageRequest& m : user().messages)
            if (m.kind == kind)
                out << m.text;
        return out;
    }
};

TEST_P(UsersTest, ThreeWrongPasswordsRevokeTheAccessBeforeAnyPasswordQuestion)
{
    arrancar();
    alta({"pepe"});
    ASSERT_TRUE(md->EstablecerClaveAcceso("pepe", "k1"));
    for (int intento = 1; intento <= 3; ++intento) {
        user().messages.clear();
        EXPECT_FALSE(login({"pepe", "k2"}));
        EXPECT_EQ(mensajes("A"), QStringList{kClaveIncorrecta});
        EXPECT_EQ(s(md->LeerConfiguracionUsuario("pepe", "ContadorAccesos", "0")), std::to_string(intento));
    }
    user().messages.clear();
    EXPECT_FALSE(login({"pepe"}));  // the password is not asked any more
    EXPECT_EQ(mensajes("A"), QStringList{kRevocado});
    EXPECT_EQ(mensajes("P"), QStringList{"Introduzca el Código de Usuario:"});
    // Even the right password does not open it now.
    EXPECT_FALSE(login({"pepe"}));
    EXPECT_NE(s(form().CodigoUsuarioActual), "pepe");
    EXPECT_TRUE(IsPasswordHash(claveGuardada("pepe")));  // never "k1" itself
}

// A run that starts the program again hands its signed-in user to the new
// run, once: the new run does not ask, and no password travels.
TEST_P(UsersTest, ARestartedRunKeepsTheSignedInUserOnce)
{
    arrancar();
    alta({"pepe"});
    ASSERT_TRUE(md->EstablecerClaveAcceso("pepe", "k1"));
    ASSERT_TRUE(login({"pepe", "k1"}));
    const QStringList argumentos = ArgumentosReinicio();
    EXPECT_TRUE(argumentos.contains("U=pepe")) << s(argumentos.join(' '));
    EXPECT_EQ(argumentos.filter(QRegularExpression("^R=[0-9a-f]{64}$")).size(), 1) << s(argumentos.join(' '));
    EXPECT_FALSE(argumentos.join(' ').contains("k1"));
    EXPECT_TRUE(argumentos.contains("P=")) << "no password";

    user().messages.clear();
    reiniciar(argumentos);
    QString codigo;
    EXPECT_TRUE(login({}, codigo));
    EXPECT_EQ(s(codigo), "pepe");
    EXPECT_TRUE(user().messages.empty());
    // The password the new run did not get is checked against the stored one.
    EXPECT_TRUE(md->ClaveAccesoCorrecta("pepe", "k1"));
    EXPECT_FALSE(md->ClaveAccesoCorrecta("pepe", ""));

    // Taken once: the same command line asks again.
    reiniciar(argumentos);
    EXPECT_TRUE(login({"pepe", "k1"}));

    // A hand-off for another installation, or of a user locked out, is no login.
    form().CodigoUsuarioActual = "pepe";
    const QString token = ArgumentosReinicio().filter(QRegularExpression("^R=")).value(0);
    reiniciar({"U=pepe", token});
    StartupSettings().PathArchivoINI += ".otro";
    EXPECT_FALSE(login({""}));
    reiniciar({});
    form().CodigoUsuarioActual = "pepe";
    const QString bloqueado = ArgumentosReinicio().filter(QRegularExpression("^R=")).value(0);
    md->GrabarConfiguracionUsuario("pepe", "ContadorAccesos", "3");
    user().messages.clear();
    reiniciar({"U=pepe", bloqueado});
    EXPECT_FALSE(login({}));
    EXPECT_EQ(mensajes("A"), QStringList{kRevocado});
}

TEST_P(UsersTest, TheRightPasswordLogsInAndResetsTheCounter)
{
    arrancar();
    alta({"pepe"});
    ASSERT_TRUE(md->EstablecerClaveAcceso("pepe", "k1"));
    EXPECT_FALSE(login({"pepe", "k1 "}));
    EXPECT_EQ(s(md->LeerConfiguracionUsuario("pepe", "ContadorAccesos", "0")), "1");
    user().messages.clear();
    QString codigo;
    // The code is found as the database compares texts and taken as stored.
    EXPECT_TRUE(login({"PEPE", "k1"}, codigo));
    EXPECT_EQ(s(codigo), "pepe");
    EXPECT_EQ(s(form().CodigoUsuarioActual), "pepe");
    EXPECT_EQ(s(form().ClaveUsuarioActual), "k1");
    EXPECT_TRUE(mensajes("A").isEmpty());
    EXPECT_EQ(s(md->LeerConfiguracionUsuario("pepe", "ContadorAccesos", "?")), "0");
    // The password question masks its answer field.
    ASSERT_EQ(user().messages.size(), 2u);
    EXPECT_EQ(s(user().messages[0].answer), s(GetNombreUsuarioWindows()));  // the proposed code
    EXPECT_EQ(s(user().messages[1].text), "Introduzca la Clave de Acceso:");
    EXPECT_EQ(s(user().messages[1].answer), "Password");
}

TEST_P(UsersTest, APasswordStillKeptAsTypedIsAcceptedOnceAndHashed)
{
    arrancar();
    alta({"pepe", "Normal", "k1"});
    EXPECT_FALSE(login({"pepe", "K1"}));
    EXPECT_EQ(s(claveGuardada("pepe")), "k1");  // a wrong answer changes nothing
    EXPECT_TRUE(login({"pepe", "k1"}));
    const QString guardada = claveGuardada("pepe");
    EXPECT_TRUE(IsPasswordHash(guardada)) << s(guardada);
    EXPECT_TRUE(VerifyPasswordHash("k1", guardada));
    EXPECT_TRUE(login({"pepe", "k1"}));
    EXPECT_EQ(claveGuardada("pepe"), guardada);  // hashed once
}

TEST_P(UsersTest, UnknownUsersEmptyAnswersAndUsersWithoutPassword)
{
    arrancar();
    alta({"luis"});  // no password
    EXPECT_FALSE(login({"nadie"}));
    EXPECT_EQ(mensajes("A"), QStringList{"¡El usuario no está definido!"});
    user().messages.clear();
    EXPECT_FALSE(login({""}));  // an empty code ends the login quietly
    EXPECT_EQ(user().messages.size(), 1u);
    user().messages.clear();
    EXPECT_TRUE(login({"luis"}));
    EXPECT_EQ(mensajes("P"), QStringList{"Introduzca el Código de Usuario:"});
    EXPECT_EQ(s(form().CodigoUsuarioActual), "luis");
    EXPECT_TRUE(form().ClaveUsuarioActual.isEmpty());
}

TEST_P(UsersTest, TheCommandLineCodeAndPasswordAskNothing)
{
    arrancar(QString(), {"U=pepe", "P=" + EncriptarTextoQZL("k1")});
    alta({"pepe"});
    ASSERT_TRUE(md->EstablecerClaveAcceso("pepe", "k1"));
    EXPECT_TRUE(login({}));
    EXPECT_TRUE(user().messages.empty());
    EXPECT_EQ(s(form().CodigoUsuarioActual), "pepe");
}

TEST_P(UsersTest, WindowsAuthenticationAddsAMissingUserAndAsksNothing)
{
    // The connections use the SQL login (the test server has no integrated
    // security); only the login of the program goes by the system user.
    arrancar();
    general("SELECT COUNT(*) FROM USUARIO");
    StartupSettings().AutenticacionWindows = true;
    const QString sistema = GetNombreUsuarioWindows();
    QString codigo;
    EXPECT_TRUE(login({}, codigo));
    EXPECT_TRUE(user().messages.empty()) << s(mensajes("A").join("\n"));
    EXPECT_EQ(codigo, sistema);
    EXPECT_EQ(s(general("SELECT Nombre, Categoria FROM USUARIO WHERE Codigo = " + q(sistema))),
              s(sistema + "|Normal"));
    // A password kept as typed becomes a hash; the login still asks nothing.
    general("UPDATE USUARIO SET ClaveAcceso = 'k1' WHERE Codigo = " + q(sistema));
    EXPECT_TRUE(login({}));
    EXPECT_EQ(s(form().ClaveUsuarioActual), "k1");
    EXPECT_TRUE(IsPasswordHash(claveGuardada(sistema)));
}

TEST_P(UsersTest, ProgramRightsReadOnlyClosedAndGroups)
{
    arrancar();
    alta({"pepe", "Normal", "", "", "", "Ficha de Operarios\r\nPartes", "Bonos"});
    EXPECT_EQ(s(md->TipoAccesoPrograma("pepe", "&Bonos")), "Solo Lectura");
    EXPECT_TRUE(md->AccesoProgramaAutorizado("pepe", "&Bonos"));
    EXPECT_EQ(s(md->TipoAccesoPrograma("pepe", "Cálculo de Primas")), "Total");
    EXPECT_TRUE(user().messages.empty());
    EXPECT_EQ(s(md->TipoAccesoPrograma("pepe", "&Partes", "Silenciosa")), "Ninguno");
    EXPECT_TRUE(user().messages.empty());
    EXPECT_FALSE(md->AccesoProgramaAutorizado("pepe", "Ficha de &Operarios"));
    EXPECT_EQ(mensajes("I"), QStringList{"Vd. no tiene acceso al programa Ficha de Operarios"});

    general("UPDATE USUARIO SET ProgramasNoAccesibles = 'Bonos' WHERE Codigo = 'pepe'");
    EXPECT_EQ(s(md->TipoAccesoPrograma("pepe", "&Bonos", "Silenciosa")), "Ninguno");

    // A title the family map lists as a group is open while one member is.
    form().ListaKessarERPMAP.SetText("Personal=Ficha de Operarios,Partes\r\nPrimas=Bonos, Cálculo de Primas\r\n");
    general("UPDATE USUARIO SET ProgramasNoAccesibles = 'Bonos' WHERE Codigo = 'pepe'");
    EXPECT_EQ(s(md->TipoAccesoPrograma("pepe", "Primas", "Silenciosa")), "Total");
    EXPECT_EQ(s(md->TipoAccesoPrograma("pepe", "Personal", "Silenciosa")), "Total");
    general("UPDATE USUARIO SET ProgramasNoAccesibles = 'Bonos·Cálculo de Primas' WHERE Codigo = 'pepe'");
    EXPECT_EQ(s(md->TipoAccesoPrograma("pepe", "Primas", "Silenciosa")), "Ninguno");
}

TEST_P(UsersTest, TheProfileRowAnswersExceptForTheUsersOwnSettings)
{
    arrancar();
    alta({"jefe", "Administrador", "", "", "ContadorAccesos=2·IndicesBusqueda=dbo.BONO:5·Idioma=EN", "", "", "1\r\n3"});
    alta({"ana", "Normal", "", "jefe", "ContadorAccesos=1\r\nIndicesBusqueda=dbo.BONO:2,dbo.PARTE:x\r\nIdioma=ES"});
    EXPECT_EQ(s(md->GetCodigoUsuarioPerfil("ana")), "jefe");
    EXPECT_EQ(s(md->GetCodigoUsuarioPerfil("jefe")), "jefe");
    EXPECT_EQ(s(md->GetCodigoUsuarioPerfil("nadie")), "nadie");
    EXPECT_TRUE(md->EsUsuarioAdministrador("ana"));
    EXPECT_TRUE(md->EsUsuarioConfigurador("ana"));
    EXPECT_EQ(s(md->LeerConfiguracionUsuario("ana", "Idioma", "-")), "EN");
    EXPECT_EQ(s(md->LeerConfiguracionUsuario("ana", "ContadorAccesos", "-")), "1");
    EXPECT_EQ(s(md->LeerConfiguracionUsuario("ana", "Falta", "-")), "-");
    EXPECT_EQ(s(md->LeerConfiguracionUsuario("nadie", "Idioma", "-")), "-");
    EXPECT_TRUE(md->AccesoEmpresaAutorizado("ana", 3));
    EXPECT_FALSE(md->AccesoEmpresaAutorizado("ana", 13));
    EXPECT_FALSE(md->AccesoEmpresaAutorizado("nadie", 1));

    form().CodigoUsuarioActual = "ana";
    EXPECT_EQ(md->IndiceBusquedaUsuario("BONO"), 2);
    EXPECT_EQ(md->IndiceBusquedaUsuario("PARTE"), -1);
    EXPECT_EQ(md->IndiceBusquedaUsuario("OPERARIO"), -1);

    // Writes follow the same rule; an empty value removes the entry; a memo
    // column keeps the text as given.
    md->GrabarConfiguracionUsuario("ana", "Idioma", "FR");
    md->GrabarConfiguracionUsuario("ana", "ContadorAccesos", "");
    md->GrabarConfiguracionUsuario("ana", "Favoritos", "Bonos·Partes");
    EXPECT_EQ(s(general("SELECT Configuracion FROM USUARIO WHERE Codigo = 'jefe'")),
              "ContadorAccesos=2\r\nIndicesBusqueda=dbo.BONO:5\r\nIdioma=FR\r\n");
    EXPECT_EQ(s(general("SELECT Configuracion FROM USUARIO WHERE Codigo = 'ana'")),
              "IndicesBusqueda=dbo.BONO:2,dbo.PARTE:x\r\nIdioma=ES\r\n");
    EXPECT_EQ(s(general("SELECT Favoritos FROM USUARIO WHERE Codigo = 'jefe'")), "Bonos·Partes");
    EXPECT_EQ(s(md->LeerConfiguracionUsuario("ana", "Favoritos", "-")), "Bonos\r\nPartes");
    md->GrabarConfiguracionUsuario("nadie", "Idioma", "FR");  // no row: nothing written
    EXPECT_TRUE(user().messages.empty());
}

TEST_P(UsersTest, CategoriesTablesProcessesAndHiddenFields)
{
    arrancar();
    alta({"pepe", "Normal", "",  "",
          "CamposNoVisibles=Precio,,-PrecioVenta·TablasNoAccesibles=BONO,PARTE·ProcesosNoAutorizados=:Calculo:Cierre:"});
    alta({"conf", "Configurador"});
    // Tables are tested silently, also for users who are no configurators.
    EXPECT_FALSE(md->EsTablaAccesible("pepe", "BONO"));
    EXPECT_FALSE(md->EsTablaAccesible("pepe", "PARTE"));
    EXPECT_TRUE(md->EsTablaAccesible("pepe", "OPERARIO"));
    EXPECT_TRUE(md->EsTablaAccesible("conf", "BONO"));
    EXPECT_TRUE(user().messages.empty()) << s(mensajes("A").join("\n"));
    EXPECT_FALSE(md->EsProcesoAutorizado("pepe", ":Cierre:"));
    EXPECT_TRUE(md->EsProcesoAutorizado("pepe", ":Copia:"));
    EXPECT_TRUE(md->EsProcesoAutorizado("pepe", ""));

    EXPECT_FALSE(md->EsUsuarioAdministrador("conf", "Silencio"));
    EXPECT_TRUE(user().messages.empty());
    EXPECT_FALSE(md->EsUsuarioConfigurador("pepe"));
    EXPECT_FALSE(md->EsUsuarioAdministrador("pepe"));
    EXPECT_EQ(mensajes("A"),
              (QStringList{"¡Es necesario ser un usuario con categoría de Configurador para realizar este proceso!",
                           "¡Es necesario ser un usuario con categoría de Administrador para realizar este proceso!"}));

    // The password column is hidden from everybody, before and after a login.
    EXPECT_TRUE(md->EsCampoNoVisibleUsuarioActual("ClaveAcceso"));
    EXPECT_FALSE(md->EsCampoNoVisibleUsuarioActual("PrecioVenta"));
    user().messages.clear();
    ASSERT_TRUE(login({"pepe"}));
    EXPECT_EQ(s(form().CamposNoVisiblesUsuarioActual), "ClaveAcceso,Precio,-PrecioVenta");
    EXPECT_TRUE(md->EsCampoNoVisibleUsuarioActual("claveacceso"));
    EXPECT_TRUE(md->EsCampoNoVisibleUsuarioActual("PrecioCompra"));
    EXPECT_TRUE(md->EsCampoNoVisibleUsuarioActual("UltimoPRECIO"));
    EXPECT_FALSE(md->EsCampoNoVisibleUsuarioActual("PrecioVenta"));
    EXPECT_FALSE(md->EsCampoNoVisibleUsuarioActual("Importe"));
    // The framework asks through the module's services while the module exists.
    ASSERT_TRUE(Seam<ServiciosModuloDatos>::isInstalled());
    EXPECT_TRUE(Seam<ServiciosModuloDatos>::get().EsCampoNoVisibleUsuarioActual("PrecioCompra"));
    // and does the plain thing again once it is gone.
    md.reset();
    EXPECT_FALSE(Seam<ServiciosModuloDatos>::isInstalled());
    EXPECT_FALSE(Seam<ServiciosModuloDatos>::get().EsCampoNoVisibleUsuarioActual("PrecioCompra"));
}

TEST_P(UsersTest, StoredQueriesAreAuthorisedByProfileCode)
{
    arrancar();
    alta({"jefe"});
    alta({"ana", "Normal", "", "jefe"});
    alta({"pepe"});
    alta({"conf", "Configurador"});
    // The stored queries live in the company's database, read through the
    // framework's plain connection, which a chosen company sets up. Company 1
    // and its database came with the company table, which the data module's
    // creation made.
    ASSERT_EQ(s(general("SELECT COUNT(*) FROM sys.databases WHERE name = " + q(form().DatabaseNameEmpresa(1)))), "1");
    form().ActivarBaseDatosEmpresa(1);
    auto filtro = [&](const QString& descripcion, const QString& instrucciones) {
        const QString r = TModuloDatos::EjecutarSentenciaSQL(
            "INSERT INTO FILTRO (NombreTabla, Descripcion, Instrucciones) VALUES ('SQL', " + q(descripcion) + ", " +
                q(instrucciones) + ")",
            "Database", "XML");
        ASSERT_EQ(s(r), "");
    };
    filtro("Bonos del mes", "SQL=SELECT 1\r\nUsuariosAutorizados=luis, jefe");
    filtro("Libre", "SQL=SELECT 2");
    EXPECT_TRUE(md->EsConsultaSQLAutorizada("Bonos del mes", "ana"));
    EXPECT_TRUE(md->EsConsultaSQLAutorizada("Bonos del mes", "JEFE"));
    EXPECT_FALSE(md->EsConsultaSQLAutorizada("Bonos del mes", "pepe"));
    EXPECT_TRUE(md->EsConsultaSQLAutorizada("Bonos del mes", "conf"));
    EXPECT_TRUE(md->EsConsultaSQLAutorizada("Libre", "pepe"));
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

TEST_P(UsersTest, ProgramLogKeepsTheLast101Lines)
{
    arrancar("MonitorizarActividadUsuario=SI\r\n");
    QWidget ventana;
    ventana.setObjectName("fPRIMBONO");
    ventana.setWindowTitle("Introducción de Bonos");
    const QString archivo = dir.filePath(GetNombreUsuarioWindows() + ".log");
    md->RegistrarAccesoAPrograma(&ventana, "Start,Show");
    TStringList log;
    log.LoadFromFile(archivo);
    ASSERT_EQ(log.Count(), 1);
    const QRegularExpression linea("^.+, Show, fPRIMBONO, Introducción de Bonos, .+, $");
    EXPECT_TRUE(linea.match(log[0]).hasMatch()) << s(log[0]);

    TStringList lleno;
    for (int i = 0; i < 101; ++i)
        lleno.Add("linea " + QString::number(i));
    lleno.SaveToFile(archivo);
    md->RegistrarAccesoAPrograma(&ventana, "Create");
    log.LoadFromFile(archivo);
    ASSERT_EQ(log.Count(), 101);
    EXPECT_EQ(s(log[0]), "linea 1");
    EXPECT_TRUE(log[100].contains(", Create, fPRIMBONO, "));

    md->RegistrarAccesoAPrograma(&ventana, "Start,Restore");  // a new log
    log.LoadFromFile(archivo);
    ASSERT_EQ(log.Count(), 1);
    EXPECT_TRUE(log[0].contains(", Restore, fPRIMBONO, "));
    md->RegistrarAccesoAPrograma(nullptr, "Show");
    log.LoadFromFile(archivo);
    EXPECT_EQ(log.Count(), 1);
}

TEST_P(UsersTest, AccessHistoryPurgeSessionsAndTheSqlLog)
{
    arrancar("RegistroAccesoHorizonte=2\r\n");
    auto registro = [&](int dias) {
        const QString r = TModuloDatos::EjecutarSentenciaSQL(
            "INSERT INTO REGACCES (NombreTabla, ClaveTabla, CodigoUsuario, Fecha, Accion) VALUES ('BONO', '1', 'pepe', "
            "DATEADD(day, -" + QString::number(dias) + ", GETDATE()), 'Modificar')",
            "Database", QString());
        ASSERT_EQ(s(r), "");
    };
    registro(20);
    registro(15);
    registro(5);
    md->LimpiarHistorialRegistroAccesos();
    EXPECT_EQ(s(TModuloDatos::EjecutarSentenciaSQL("SELECT COUNT(*) FROM REGACCES", "Database")), "1");

    // This process is one client of the installation's company databases.
    EXPECT_EQ(md->GetNumeroInstanciasAplicacion("KessarERP"), 1);
    EXPECT_EQ(md->GetNumeroInstanciasAplicacion("OtroPrograma"), 0);
    const QString usuarios = md->GetNombreUsuariosRed();
    EXPECT_FALSE(usuarios.startsWith("Error.")) << s(usuarios);
    if (!qEnvironmentVariable("USER").isEmpty()) {
        EXPECT_TRUE(SplitLines(usuarios).contains(qEnvironmentVariable("USER"))) << s(usuarios);
    }

    md->RegistrarLog("nada");  // no file configured: nothing written
    md->ArchivoLogSQL = dir.filePath("sql.log");
    form().CodigoUsuarioActual = "pepe";
    md->RegistrarLog("Error en\r\nla sentencia");
    md->RegistrarLog("otro");
    TStringList log;
    log.LoadFromFile(md->ArchivoLogSQL);
    ASSERT_EQ(log.Count(), 2);
    EXPECT_TRUE(QRegularExpression("^pepe\\|\\d{4}/\\d\\d/\\d\\d\\|\\d\\d:\\d\\d:\\d\\d:\\d{3}\\|Error en la sentencia$")
                    .match(log[0])
                    .hasMatch())
        << s(log[0]);
    EXPECT_TRUE(log[1].endsWith("|otro"));
    EXPECT_TRUE(user().messages.empty()) << s(warnings().join("\n"));
}

VOSKELT_STARTUP_BACKENDS(UsersTest);

}  // namespace
