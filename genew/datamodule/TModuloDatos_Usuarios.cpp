// Users, login, rights and sessions: the table USUARIO of the general
// database, the per-user settings, the per-user program log and the
// sessions connected to the server.
#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/Mensajes.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Sistema.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/Proveedores.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/RelevoSesion.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Numbers.h"
#include "platform/core/PasswordHash.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/SqlValues.h"
#include "platform/db/TextCollation.h"

#include <QFile>
#include <QWidget>

namespace {


bool generalConectada()
{
    return fGENEINIC && fGENEINIC->DatabaseGeneral && fGENEINIC->DatabaseGeneral->Connected();
}

// The settings that always belong to the user's own row, not the profile's.
bool esAjustePropio(const QString& nombre)
{
    // These belong to a person and not to a role: if the failed sign-ins were kept in a shared
    // profile row, one user's mistakes would lock out the others.
    static const QStringList propios = {QStringLiteral("IndicesBusqueda"), QStringLiteral("ContadorAccesos"),
                                        QStringLiteral("DatosBusqueda"), QStringLiteral("DatosBusquedaG")};
    return propios.contains(nombre, Qt::CaseInsensitive);
}

// The memo column a setting is kept in, or empty for an entry of the
// configuration memo. The column name comes from this list, never from the
// caller's text.
QString columnaMemo(const QString& nombre)
{
    static const QStringList columnas = {QStringLiteral("Empresas"), QStringLiteral("ProgramasNoAccesibles"),
                                         QStringLiteral("ProgramasSoloLectura"), QStringLiteral("ProgramasActivos"),
                                         QStringLiteral("Favoritos")};
    for (const QString& c : columnas)
        if (c.compare(nombre, Qt::CaseInsensitive) == 0)
            return c;
    return QString();
}

// A memo may be written on one line with "·" between its lines.
QString lineasMemo(QString texto) { return texto.replace(QStringLiteral("·"), CRLF); }

// The row of a user by code (as the database compares texts); false when
// there is none or it cannot be read.
bool leerUsuario(const QString& codigo, TQZLQuery& q)
{
    q.SetDatabaseName(QStringLiteral("DatabaseGeneral"));
    q.SQL.SetText(QStringLiteral("SELECT * FROM USUARIO WHERE Codigo = :Codigo"));
    // The parameters are made from the statement's text, so this must come after SetText and
    // before ParamByName.
    q.Parameters().ParseSQL(q.SQL.Text());
    q.Parameters().ParamByName(QStringLiteral("Codigo")).Value = codigo;
    // On true the query is left open on the user's row. The callers read its fields from there and
    // close it before they write to the same row.
    return TModuloDatos::EjecutarQuery(&q, QStringLiteral("Open")) && !q.Eof();
}

QString campo(const TQZLQuery& q, const QString& nombre)
{
    // A column that the table does not have reads as empty text instead of failing.
    const TField* f = q.FindField(nombre);
    return f ? f->AsString() : QString();
}

// One column of a user's row; false when the general database is not
// connected or there is no such user.
bool columnaUsuario(const QString& codigo, const QString& columna, QString& valor)
{
    if (!generalConectada())
        return false;
    TQZLQuery fila(fGENEINIC);
    if (!leerUsuario(codigo, fila))
        return false;
    // Set just on success; after a false the caller's variable is as it was.
    valor = campo(fila, columna);
    return true;
}

// Writes one column of a user's row; the error text on failure (empty when
// written). Values travel as parameters.
QString grabarColumnaUsuario(const QString& codigo, const QString& columna, const QString& valor)
{
    TQZLQuery q(fGENEINIC);
    q.SetDatabaseName(fGENEINIC->DatabaseGeneral->DatabaseName());
    // A column name cannot travel as a parameter, so it is joined into the statement. It must come
    // from the code or from columnaMemo, not from what a user typed.
    q.SQL.SetText(QStringLiteral("UPDATE USUARIO SET ") + columna + QStringLiteral(" = :Valor WHERE Codigo = :Codigo"));
    q.Parameters().ParseSQL(q.SQL.Text());
    q.Parameters().ParamByName(QStringLiteral("Valor")).Value = valor;
    q.Parameters().ParamByName(QStringLiteral("Codigo")).Value = codigo;
    try {
        q.ExecSQL();
    } catch (const std::exception& e) {
        // The transaction is marked as failed here, so callers have no more to do than show the
        // returned text.
        fGENEINIC->MarcarTransaccionFallida();
        return ExceptionMessage(e);
    }
    return QString();
}

// The hidden-field list of a user: "ClaveAcceso," and the user's fields,
// with ",," reduced to ",".
QString listaCamposNoVisibles(const QString& campos)
{
    // The password column stands first whatever the user's own list says: an empty list gives
    // "ClaveAcceso," and "Precio,,Coste" gives "ClaveAcceso,Precio,Coste".
    QString lista = QStringLiteral("ClaveAcceso,") + campos;
    // One pass is not enough for longer runs: ",,,," becomes ",," and needs a second pass to
    // become ",".
    while (lista.contains(QLatin1String(",,")))
        lista.replace(QLatin1String(",,"), QLatin1String(","));
    return lista;
}

bool enLista(const QString& lineas, const QString& texto)
{
    // The text has to match a whole line of the list; being part of a longer line does not count.
    TStringList l;
    l.SetText(lineas);
    return l.IndexOf(texto) >= 0;
}

}  // namespace

TServiciosModuloDatos::TServiciosModuloDatos(TModuloDatos& Modulo) : m_modulo(Modulo)
{
    Seam<ServiciosModuloDatos>::install(this);
}

TServiciosModuloDatos::~TServiciosModuloDatos()
{
    // Uninstalls itself just while it is still the installed service, so that destroying an old
    // object does not remove its successor.
    if (Seam<ServiciosModuloDatos>::installed() == this)
        Seam<ServiciosModuloDatos>::install(nullptr);
}

QString TServiciosModuloDatos::GetMsgIdioma(const QString& ClaveTexto, const QString& Valores)
{
    return TModuloDatos::GetMsgIdioma(ClaveTexto, Valores);
}

bool TServiciosModuloDatos::EsCampoNoVisibleUsuarioActual(const QString& Campo)
{
    return m_modulo.EsCampoNoVisibleUsuarioActual(Campo);
}

int TServiciosModuloDatos::DecimalesMonedaBase()
{
    // Until the base currency has been read, the base class answers, and MonedaBase is not called.
    return MonedaBaseLeida ? MonedaBase().Decimales : ServiciosModuloDatos::DecimalesMonedaBase();
}

// ------------------------------------------------------------------ login

bool TModuloDatos::AccesoAutorizado(QString& CodUsuario)
{
    if (!fGENEINIC)
        return false;
    const TStartupSettings& st = StartupSettings();
    const bool autenticacionWindows = st.AutenticacionWindows;
    const QString usuarioSistema = GetNombreUsuarioWindows();
    // Both are needed to sign in without questions. With a code alone the user is still asked, and
    // the code is offered as the answer.
    const bool codigoYClave = !st.CodigoUsuario.isEmpty() && !st.PasswordUsuario.isEmpty();
    // A run that another started again, handing its signed-in user over.
    QString relevado;
    if (!st.RelevoSesion.isEmpty()) {
        // The handover is taken and then cleared from the settings, so a later sign-in of this run
        // does not try it again.
        relevado = relevo::Tomar(st.RelevoSesion, st.PathArchivoINI);
        StartupSettings().RelevoSesion.clear();
        // When the settings name a user, the one handed over must be the same, apart from case;
        // otherwise the sign-in goes on as if there had been no handover.
        if (!st.CodigoUsuario.isEmpty() && relevado.compare(st.CodigoUsuario, Qt::CaseInsensitive) != 0)
            relevado.clear();
    }

    // The first candidate for the code: the system user under Windows authentication or when none
    // is configured, else the configured one. A handover or the user's answer may replace it
    // below.
    QString codigo = autenticacionWindows || st.CodigoUsuario.isEmpty() ? usuarioSistema : st.CodigoUsuario;
    if (!relevado.isEmpty()) {
        codigo = relevado;
    } else if (!autenticacionWindows && !codigoYClave) {
        QString respuesta = codigo;
        fGENEINIC->Mensaje(QStringLiteral("P"), QStringLiteral("Introduzca el Código de Usuario:"), respuesta, QString());
        // An empty answer gives up the sign-in without a message.
        if (respuesta.isEmpty())
            return false;
        codigo = respuesta;
    }

    TQZLQuery fila(fGENEINIC);
    bool existe = leerUsuario(codigo, fila);
    // Under Windows authentication a user without a row gets one on first entry, with the system
    // name as code and name and the category Normal.
    if (autenticacionWindows && !existe) {
        TQZLQuery alta(fGENEINIC);
        alta.SetDatabaseName(fGENEINIC->DatabaseGeneral->DatabaseName());
        alta.SQL.SetText(QStringLiteral(
            "INSERT INTO USUARIO (Codigo, Nombre, Categoria) VALUES (:Codigo, :Nombre, :Categoria)"));
        alta.Parameters().ParseSQL(alta.SQL.Text());
        alta.Parameters().ParamByName(QStringLiteral("Codigo")).Value = usuarioSistema;
        alta.Parameters().ParamByName(QStringLiteral("Nombre")).Value = usuarioSistema;
        alta.Parameters().ParamByName(QStringLiteral("Categoria")).Value = QStringLiteral("Normal");
        try {
            alta.ExecSQL();
        } catch (const std::exception&) {
            // A failed insert does not end the sign-in by itself: the row is read again below, and
            // that result decides.
            fGENEINIC->MarcarTransaccionFallida();
            MensajeAdvertencia(QStringLiteral("¡Imposible dar de alta el usuario!"));
        }
        fila.Close();
        existe = leerUsuario(codigo, fila);
    }
    if (!existe) {
        MensajeAdvertencia(QStringLiteral("¡El usuario no está definido!"));
        return false;
    }
    // From here on the code is spelled as the table keeps it. If the database ignores case, a
    // typed "ana" becomes the stored "ANA".
    codigo = campo(fila, QStringLiteral("Codigo"));

    // EsCampoNoVisibleUsuarioActual works from this list. It is filled before the password is
    // checked, so it may already be the new user's when the sign-in is refused.
    fGENEINIC->CamposNoVisiblesUsuarioActual =
        listaCamposNoVisibles(LeerConfiguracionUsuario(codigo, QStringLiteral("CamposNoVisibles"), QString()));

    const int contador = StrToIntDef(LeerConfiguracionUsuario(codigo, QStringLiteral("ContadorAccesos"), QStringLiteral("0")), 0);
    // Three wrong passwords raise the counter from 0 to 3, and the next attempt stops here even
    // with the right one. The test stands before the password check and also covers Windows
    // authentication and handed-over users.
    if (contador >= 3) {
        MensajeAdvertencia(QStringLiteral(
            "¡Su derecho de acceso ha sido revocado!. Contacte con el administrador del sistema."));
        return false;
    }

    // Emptied first, so that a refused sign-in does not leave the password of an earlier user
    // behind.
    fGENEINIC->ClaveUsuarioActual.clear();
    const TField* columnaClave = fila.FindField(QStringLiteral("ClaveAcceso"));
    // A copy, so the row can be closed before EstablecerClaveAcceso writes to it.
    const QString guardada = columnaClave ? columnaClave->AsString() : QString();
    fila.Close();
    // A user with no stored password is not asked for one, and the counter is left alone.
    if (!guardada.isEmpty()) {
        // The column may hold a hash or a password as it was typed. Both are accepted, and the
        // second kind is replaced by a hash when it is met below.
        const bool esHuella = IsPasswordHash(guardada);
        if (!relevado.isEmpty()) {
            // Signed in by the run that handed the user over.
        } else if (autenticacionWindows) {
            // The operating system vouched for the user. A password still
            // kept as typed is known here, so it is hashed now; a hashed one
            // cannot be known and stays empty.
            if (!esHuella) {
                fGENEINIC->ClaveUsuarioActual = guardada;
                EstablecerClaveAcceso(codigo, guardada);
            }
        } else {
            QString clave;
            if (codigoYClave) {
                clave = st.PasswordUsuario;
            } else {
                clave = QStringLiteral("Password");  // masks the answer field
                fGENEINIC->Mensaje(QStringLiteral("P"), QStringLiteral("Introduzca la Clave de Acceso:"), clave, QString());
            }
            const bool correcta = esHuella ? VerifyPasswordHash(clave, guardada) : SecretsEqual(clave, guardada);
            if (!correcta) {
                MensajeAdvertencia(QStringLiteral("¡La Clave de Acceso es incorrecta!"));
                // The counter read above is raised by one in the user's own row; esAjustePropio
                // keeps it out of the profile's.
                GrabarConfiguracionUsuario(codigo, QStringLiteral("ContadorAccesos"), QString::number(contador + 1));
                return false;
            }
            // The password has just matched, so its hash can replace the typed text. The next
            // sign-in then goes through VerifyPasswordHash.
            if (!esHuella)
                EstablecerClaveAcceso(codigo, clave);
            // Wrong attempts count in a row: a right password sets them back to 0. The test spares
            // a write at an ordinary sign-in.
            if (contador != 0)
                GrabarConfiguracionUsuario(codigo, QStringLiteral("ContadorAccesos"), QStringLiteral("0"));
            fGENEINIC->ClaveUsuarioActual = clave;
        }
    }

    // The current user and the caller's variable change at the very end, so after a false both
    // keep their former values.
    fGENEINIC->CodigoUsuarioActual = codigo;
    CodUsuario = codigo;
    return true;
}

bool TModuloDatos::ClaveAccesoCorrecta(const QString& CodUsuario, const QString& Clave)
{
    QString guardada;
    if (!columnaUsuario(CodUsuario, QStringLiteral("ClaveAcceso"), guardada))
        return false;
    // With no password stored, just an empty one is correct. Unlike AccesoAutorizado, this check
    // neither reads nor raises the counter of failed attempts.
    if (guardada.isEmpty())
        return Clave.isEmpty();
    return IsPasswordHash(guardada) ? VerifyPasswordHash(Clave, guardada) : SecretsEqual(Clave, guardada);
}

bool TModuloDatos::EstablecerClaveAcceso(const QString& CodUsuario, const QString& Clave)
{
    QString codigo;
    // Reading the code back finds out whether the user exists and gives the stored spelling for
    // the update.
    if (!columnaUsuario(CodUsuario, QStringLiteral("Codigo"), codigo))
        return false;
    // An empty password is stored as empty text and not as its hash, because both checks take an
    // empty column to mean that there is no password.
    const QString error =
        grabarColumnaUsuario(codigo, QStringLiteral("ClaveAcceso"), Clave.isEmpty() ? QString() : HashPassword(Clave));
    if (!error.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡Imposible grabar la configuración del usuario!. Motivo: ") + error);
        return false;
    }
    return true;
}

// ----------------------------------------------------------------- rights

bool TModuloDatos::AccesoEmpresaAutorizado(const QString& CodUsuario, int CodigoEmpresa)
{
    const QString empresas = LeerConfiguracionUsuario(CodUsuario, QStringLiteral("Empresas"), QString());
    const QString codigo = QString::number(CodigoEmpresa);
    // Whole lines are compared, so company 1 is not let in by a line "10". An empty list gives
    // access to no company.
    for (const QString& linea : SplitLines(empresas))
        if (linea == codigo)
            return true;
    return false;
}

bool TModuloDatos::AccesoProgramaAutorizado(const QString& CodUsuario, const QString& TituloPrograma,
                                            const QString& Opciones)
{
    // Read-only access counts as authorised. A refusal shows the message of TipoAccesoPrograma
    // unless Opciones holds "Silenciosa".
    return TipoAccesoPrograma(CodUsuario, TituloPrograma, Opciones) != QLatin1String("Ninguno");
}

QString TModuloDatos::TipoAccesoPrograma(const QString& CodUsuario, const QString& TituloPrograma,
                                         const QString& Opciones)
{
    QString titulo = TituloPrograma;
    // Menu captions carry "&" for their shortcut and the lists do not: "&Clientes" is looked up as
    // "Clientes".
    titulo.remove(QLatin1Char('&'));
    const QString noAccesibles = LeerConfiguracionUsuario(CodUsuario, QStringLiteral("ProgramasNoAccesibles"), QString());
    const QString soloLectura = LeerConfiguracionUsuario(CodUsuario, QStringLiteral("ProgramasSoloLectura"), QString());

    QString resultado;
    const QString grupo = fGENEINIC ? GetValorLista(titulo, fGENEINIC->ListaKessarERPMAP) : QString();
    // A title mapped to several programs is judged by them and not by its own name. An entry
    // without a comma is no group, and the title itself is then looked up.
    if (grupo.contains(QLatin1Char(','))) {
        resultado = QStringLiteral("Ninguno");
        for (const QString& miembro : grupo.split(QLatin1Char(',')))
            if (!enLista(noAccesibles, miembro.trimmed())) {
                // One member that is not blocked opens the group: with "Ventas,Compras" and Ventas
                // blocked, the result is "Total". The read-only list plays no part for groups.
                resultado = QStringLiteral("Total");
                break;
            }
    } else if (enLista(noAccesibles, titulo)) {
        // The blocked list is asked first, so a title in both lists gives "Ninguno".
        resultado = QStringLiteral("Ninguno");
    } else if (enLista(soloLectura, titulo)) {
        resultado = QStringLiteral("Solo Lectura");
    } else {
        resultado = QStringLiteral("Total");
    }
    if (resultado == QLatin1String("Ninguno") && !Opciones.contains(QLatin1String("Silenciosa")))
        MensajeInformacion(QStringLiteral("Vd. no tiene acceso al programa ") + titulo);
    return resultado;
}

bool TModuloDatos::EsProgramaDeActivacionInicial(const QString& CodUsuario, const QString& TituloPrograma)
{
    return enLista(LeerConfiguracionUsuario(CodUsuario, QStringLiteral("ProgramasActivos"), QString()), TituloPrograma);
}

namespace {

// The category of the user's profile row; empty when there is none.
QString categoriaPerfil(TModuloDatos& m, const QString& CodUsuario)
{
    if (!generalConectada())
        return QString();
    TQZLQuery fila(fGENEINIC);
    // The category is taken from the profile's row, so a user with an administrator's profile
    // counts as administrator whatever the own row says.
    return leerUsuario(m.GetCodigoUsuarioPerfil(CodUsuario), fila) ? campo(fila, QStringLiteral("Categoria")) : QString();
}

}  // namespace

bool TModuloDatos::EsUsuarioAdministrador(const QString& CodUsuario, const QString& Opciones)
{
    if (categoriaPerfil(*this, CodUsuario) == QLatin1String("Administrador"))
        return true;
    // "Silenciosa" contains "Silencio" and also quiets this message, whereas TipoAccesoPrograma
    // needs the longer word.
    if (!Opciones.contains(QLatin1String("Silencio")))
        MensajeAdvertencia(QStringLiteral(
            "¡Es necesario ser un usuario con categoría de Administrador para realizar este proceso!"));
    return false;
}

bool TModuloDatos::EsUsuarioConfigurador(const QString& CodUsuario, const QString& Opciones)
{
    const QString categoria = categoriaPerfil(*this, CodUsuario);
    // An administrator may do what a configurator may; the reverse does not hold.
    if (categoria == QLatin1String("Administrador") || categoria == QLatin1String("Configurador"))
        return true;
    if (!Opciones.contains(QLatin1String("Silencio")))
        MensajeAdvertencia(QStringLiteral(
            "¡Es necesario ser un usuario con categoría de Configurador para realizar este proceso!"));
    return false;
}

bool TModuloDatos::EsCampoNoVisibleUsuarioActual(const QString& NombreCampo)
{
    // Without the service form there is no user list yet, and the password column is still hidden.
    const QString lista = fGENEINIC ? fGENEINIC->CamposNoVisiblesUsuarioActual : QStringLiteral("ClaveAcceso,");
    const QStringList items = lista.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Items with "-" are exceptions and must be tried first. With "Precio,-PrecioVenta",
    // PrecioVenta is shown while PrecioCoste is hidden by the loop below.
    for (const QString& item : items)
        if (item.startsWith(QLatin1Char('-')) && item.mid(1).compare(NombreCampo, Qt::CaseInsensitive) == 0)
            return false;
    for (const QString& item : items)
        if (NombreCampo.contains(item, Qt::CaseInsensitive))
            return true;
    return false;
}

bool TModuloDatos::EsProcesoAutorizado(const QString& CodUsuario, const QString& IdProceso)
{
    // A process without an identifier is not subject to rights.
    if (IdProceso.isEmpty())
        return true;
    return !LeerConfiguracionUsuario(CodUsuario, QStringLiteral("ProcesosNoAutorizados"), QString()).contains(IdProceso);
}

bool TModuloDatos::EsTablaAccesible(const QString& CodUsuario, const QString& NombreTabla)
{
    // A test, not a refusal: a user who is no configurator hears nothing here.
    if (EsUsuarioConfigurador(CodUsuario, QStringLiteral("Silencio")))
        return true;
    // Commas at both ends let the search match whole names: in ",CLIENTES,PAIS," the table PAIS is
    // found and CLIENTE is not. Blanks around a name in the setting would prevent the match.
    const QString tablas = QLatin1Char(',') + LeerConfiguracionUsuario(CodUsuario, QStringLiteral("TablasNoAccesibles"), QString())
                           + QLatin1Char(',');
    return !tablas.contains(QLatin1Char(',') + NombreTabla + QLatin1Char(','));
}

bool TModuloDatos::EsConsultaSQLAutorizada(const QString& Descripcion, const QString& CodUsuario)
{
    if (EsUsuarioConfigurador(CodUsuario, QStringLiteral("Silencio")))
        return true;
    const QString instrucciones = EjecutarSentenciaADOSQL(
        nullptr,
        QStringLiteral("SELECT Instrucciones FROM FILTRO   WHERE NombreTabla = ") + db::QuoteSqlString(QStringLiteral("SQL"))
            + QStringLiteral("    AND Descripcion = ") + db::QuoteSqlString(Descripcion),
        QStringLiteral("Database"), QString());
    // When the filter cannot be read, the answer is a refusal.
    if (instrucciones.startsWith(QLatin1String("Error.")))
        return false;
    const QString autorizados = GetValorTexto(QStringLiteral("UsuariosAutorizados"), instrucciones);
    const QStringList lista = autorizados.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A query that names no authorised users is open to everyone.
    if (lista.isEmpty())
        return true;
    // The list is compared with the profile's code: a user ANA with the profile VENTAS is let in
    // by "VENTAS", not by "ANA".
    const QString perfil = GetCodigoUsuarioPerfil(CodUsuario);
    for (const QString& u : lista)
        if (db::SameText(u.trimmed(), perfil))
            return true;
    return false;
}

int TModuloDatos::IndiceBusquedaUsuario(const QString& NombreTabla)
{
    // -1 means that the user has no preferred index for the table.
    if (StartupSettings().DesactivarIndicesPorUsuarioEnBusquedas || !fGENEINIC)
        return -1;
    QString indices = LeerConfiguracionUsuario(fGENEINIC->CodigoUsuarioActual, QStringLiteral("IndicesBusqueda"), QString());
    // The setting is turned into lines that GetValorTexto can read: "CLIENTE:2,PAIS:1" becomes
    // "CLIENTE=2" and "PAIS=1", and CLIENTE then gives 2.
    indices.replace(QLatin1Char(':'), QLatin1Char('=')).replace(QLatin1Char(','), CRLF);
    bool ok = false;
    const int indice = GetValorTexto(NombreTablaReal(NombreTabla), indices).trimmed().toInt(&ok);
    // A failed conversion yields 0, which could be a real index, so ok decides and not the number.
    return ok ? indice : -1;
}

// --------------------------------------------------------------- settings

QString TModuloDatos::GetCodigoUsuarioPerfil(const QString& CodUsuario)
{
    if (!generalConectada())
        return CodUsuario;
    TQZLQuery fila(fGENEINIC);
    if (!leerUsuario(CodUsuario, fila))
        return CodUsuario;
    const QString perfil = campo(fila, QStringLiteral("CodigoUsuarioPerfil"));
    // Just one step is followed; a profile set in the profile's own row is not. A user without a
    // profile is their own, as is one whose row cannot be read.
    return perfil.isEmpty() ? CodUsuario : perfil;
}

QString TModuloDatos::LeerConfiguracionUsuario(const QString& CodUsuario, const QString& NombreVariable,
                                               const QString& ValorPorDefecto)
{
    if (!generalConectada())
        return ValorPorDefecto;
    // For ANA with the profile VENTAS, "Favoritos" comes from the row of VENTAS and
    // "ContadorAccesos" from that of ANA. GrabarConfiguracionUsuario must choose the same way, or
    // a written value would not be read back.
    const QString codigo = esAjustePropio(NombreVariable) ? CodUsuario : GetCodigoUsuarioPerfil(CodUsuario);
    TQZLQuery q(fGENEINIC);
    q.SetDatabaseName(QStringLiteral("DatabaseGeneral"));
    q.SQL.SetText(QStringLiteral("SELECT * FROM USUARIO WHERE Codigo = ") + db::QuoteSqlString(codigo));
    if (!EjecutarQuery(&q, QStringLiteral("Open")) || q.Eof())
        return ValorPorDefecto;
    const QString columna = columnaMemo(NombreVariable);
    if (!columna.isEmpty()) {
        const TField* f = q.FindField(columna);
        // A memo column is returned whole, even when empty; the default applies just when the
        // column does not exist. For an entry of the configuration memo, an empty value also gives
        // the default.
        return f ? lineasMemo(f->AsString()) : ValorPorDefecto;
    }
    const QString valor = GetValorTexto(NombreVariable, lineasMemo(campo(q, QStringLiteral("Configuracion"))));
    return valor.isEmpty() ? ValorPorDefecto : valor;
}

void TModuloDatos::GrabarConfiguracionUsuario(const QString& CodUsuario, const QString& NombreVariable,
                                              const QString& Valor)
{
    if (!generalConectada())
        return;
    const QString codigo = esAjustePropio(NombreVariable) ? CodUsuario : GetCodigoUsuarioPerfil(CodUsuario);
    TQZLQuery fila(fGENEINIC);
    // A user who cannot be found is passed over in silence; a message appears just when the update
    // itself fails.
    if (!leerUsuario(codigo, fila))
        return;
    const QString codigoGuardado = campo(fila, QStringLiteral("Codigo"));
    QString columna = columnaMemo(NombreVariable);
    QString valor = Valor;
    if (columna.isEmpty()) {
        columna = QStringLiteral("Configuracion");
        TStringList memo;
        // An entry has no column of its own, so the whole memo is read, changed and written back.
        // One kept on a single line with "·" is split first, and is stored with real lines from
        // then on.
        memo.SetText(lineasMemo(campo(fila, columna)));
        memo.SetValue(NombreVariable, Valor);
        // Runs from the end because Delete moves the later lines up; going forward would skip the
        // line after each deleted one.
        for (int i = memo.Count() - 1; i >= 0; --i)
            if (memo[i].isEmpty())
                memo.Delete(i);
        valor = memo.Text();
    }
    // The values needed are copied by now, and the row is closed before it is updated.
    fila.Close();
    const QString error = grabarColumnaUsuario(codigoGuardado, columna, valor);
    if (!error.isEmpty())
        MensajeAdvertencia(QStringLiteral("¡Imposible grabar la configuración del usuario!. Motivo: ") + error);
}

// ------------------------------------------------------ program log, history

void TModuloDatos::RegistrarAccesoAPrograma(QWidget* Form, const QString& Accion)
{
    if (!StartupSettings().MonitorizarActividadUsuario || !Form)
        return;
    QString carpeta = StartupSettings().DirectorioTrabajo;
    if (!carpeta.isEmpty() && !carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    // One log for each Windows user, whatever user signed in to the program.
    const QString archivo = carpeta + GetNombreUsuarioWindows() + QStringLiteral(".log");
    // The log never stops the program: a file that cannot be made or read
    // simply gets no line.
    TStringList log;
    try {
        if (!QFile::exists(archivo)) {
            // Makes an empty file for the load below. The object goes out of scope before that,
            // which closes the file.
            QFile nuevo(archivo);
            if (!nuevo.open(QIODevice::WriteOnly))
                return;
        }
        log.LoadFromFile(archivo);
    } catch (const std::exception&) {
        return;
    }
    QString accion = Accion;
    if (accion.contains(QLatin1String("Start"))) {
        // "Start" begins a new log and what follows the comma is the action: "Start,Entrada" is
        // logged as "Entrada". Without a comma the whole text stays, since -1 + 1 is 0.
        accion = accion.mid(accion.indexOf(QLatin1Char(',')) + 1);
        log.Clear();
    }
    // Leaves the newest 100 lines; with the one added below, the file holds at most 101.
    while (log.Count() > 100)
        log.Delete(0);
    QString nombre, ip, error;
    // When the computer's name and address cannot be found, the error text takes their place in
    // the line.
    const QString equipo = NombreEIPEquipo(nombre, ip, error) ? nombre + QLatin1Char('/') + ip + QStringLiteral(", ")
                                                              : error + QStringLiteral(", ");
    log.Add(DateTimeToStr(Now()) + QStringLiteral(", ") + accion + QStringLiteral(", ") + Form->objectName()
            + QStringLiteral(", ") + Form->windowTitle() + QStringLiteral(", ") + equipo);
    try {
        log.SaveToFile(archivo);
    } catch (const std::exception&) {
    }
}

void TModuloDatos::LimpiarHistorialRegistroAccesos()
{
    const int semanas = StartupSettings().RegistroAccesoHorizonte;
    // A horizon of zero or less keeps the history for good.
    if (semanas <= 0)
        return;
    // The horizon is in weeks: 4 deletes what is more than 28 days older than the start of today.
    EjecutarSentenciaSQL(QStringLiteral("DELETE FROM REGACCES   WHERE Fecha < DATEADD(day, -") + QString::number(semanas * 7)
                             + QStringLiteral(", ") + ValorASQL(VarFromDateTime(Date())) + QLatin1Char(')'),
                         QStringLiteral("Database"));
}

// ---------------------------------------------------------------- sessions

QString TModuloDatos::GetNombreUsuariosRed()
{
    return EjecutarSentenciaSQL(QStringLiteral("SELECT DISTINCT nt_username   FROM master.dbo.sysprocesses   WHERE "
                                               "nt_username <> ")
                                    + db::QuoteSqlString(QString()) + QStringLiteral("  ORDER BY nt_username"),
                                QStringLiteral("Database"));
}

int TModuloDatos::GetNumeroInstanciasAplicacion(const QString& Aplicacion)
{
    // Counts processes and not connections, so a program with several connections counts once. The
    // database name has to begin with the model alias, which takes in databases named with a
    // suffix.
    const QString r = EjecutarSentenciaSQL(
        QStringLiteral("SELECT COUNT(DISTINCT P.hostprocess)   FROM master.dbo.sysprocesses P   JOIN "
                       "master.dbo.sysdatabases D     ON D.dbid = P.dbid   WHERE P.program_name LIKE ")
            + db::QuoteSqlString(QLatin1Char('%') + Aplicacion + QLatin1Char('%')) + QStringLiteral("    AND D.name LIKE ")
            + db::QuoteSqlString(StartupSettings().AliasBaseDatosModelo + QLatin1Char('%')),
        QStringLiteral("Database"));
    // An answer that is no number, such as an error text, counts as no instances.
    return StrToIntDef(r, 0);
}

void TModuloDatos::RegistrarLog(const QString& Datos)
{
    // An empty file name switches the log off.
    if (ArchivoLogSQL.isEmpty())
        return;
    const TDateTime ahora = Now();
    QString texto = Datos;
    // Line breaks inside a statement become blanks, so that one entry stays on one line.
    texto.replace(CRLF, QStringLiteral(" "));
    const QString usuario = fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString();
    m_listaLogSQL.Add(usuario + QLatin1Char('|') + FormatDateTime(QStringLiteral("yyyy/mm/dd"), ahora) + QLatin1Char('|')
                      + FormatDateTime(QStringLiteral("hh:nn:ss:zzz"), ahora) + QLatin1Char('|') + texto);
    try {
        // The whole list is written again each time. An entry that could not be saved stays in the
        // list and reaches the file with the next save that works.
        m_listaLogSQL.SaveToFile(ArchivoLogSQL);
    } catch (const std::exception&) {
    }
}
