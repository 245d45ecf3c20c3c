// Temporary tables: one per window (or data module), instance, computer,
// session and user, registered in NOMBTTEM under a long name.
#include "genew/datamodule/TModuloDatos.h"
#include "components/QZLTable.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/db/SqlValues.h"

#include <QMdiSubWindow>
#include <QNetworkInterface>
#include <QWidget>

namespace {

// The first network adapter's hardware address, without separators.
QString direccionMAC()
{
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        // Loopback and adapters with no address or an all-zero one are passed over, as they tell
        // nothing about the computer.
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        QString mac = i.hardwareAddress();
        mac.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
        if (!mac.isEmpty() && mac != QLatin1String("000000000000"))
            return mac.toUpper();
    }
    // Stands in when no adapter qualifies, so that the long name keeps its shape.
    return QStringLiteral("000000000000");
}

QString nombrePropietario(const QObject* Sender)
{
    // An object's name counts when it is no widget, a window, or a widget placed directly in an
    // MDI subwindow; an embedded frame or field gives "Unknown".
    if (!Sender || Sender->objectName().isEmpty())
        return QStringLiteral("Unknown");
    if (const auto* w = qobject_cast<const QWidget*>(Sender))
        if (!w->isWindow() && !qobject_cast<const QMdiSubWindow*>(w->parentWidget()))
            return QStringLiteral("Unknown");
    return Sender->objectName();
}

}  // namespace

QString TModuloDatos::NombreTablaTemporalLargo(const QObject* Sender, int NInstancia)
{
    // Read once and kept for the run, so the long name does not change if an adapter appears or
    // goes meanwhile.
    static const QString mac = direccionMAC();
    // Instance 1 of Clientes in session 57 of user ANA gives "TEMP_<address>_Clientes_1_57_ANA".
    // Without fGENEINIC the session is 0 and the user part is empty.
    return QStringLiteral("TEMP_") + mac + QLatin1Char('_') + nombrePropietario(Sender) + QLatin1Char('_')
           + QString::number(NInstancia) + QLatin1Char('_') + QString::number(fGENEINIC ? fGENEINIC->NumeroSesion : 0)
           + QLatin1Char('_') + (fGENEINIC ? fGENEINIC->CodigoUsuarioActual : QString());
}

QString TModuloDatos::NombreTablaTemporal(const QObject* Sender, int NInstancia)
{
    const QString largo = NombreTablaTemporalLargo(Sender, NInstancia);
    const QString general = QStringLiteral("DatabaseGeneral");
    // Programs registering at the same moment may take the same number: the
    // insert of the loser fails and it tries again with a new maximum.
    for (int ronda = 0; ronda < 100; ++ronda) {
        // A new name is not returned by the round that inserts it: the next round finds it here. A
        // first registration therefore takes at least two rounds.
        const QString corto = EjecutarSentenciaSQL(
            QStringLiteral("SELECT NombreTablaTemporal FROM NOMBTTEM   WHERE NombreTablaTemporalOrg = ")
                + db::QuoteSqlString(largo),
            general, QString());
        // A failed query is not retried; the caller gets an empty name.
        if (corto.startsWith(QLatin1String("Error.")))
            return QString();
        if (!corto.isEmpty())
            return corto.left(20);
        // An answer that is no number counts as 0, so numbering then starts at 1.
        const int maximo = EjecutarSentenciaSQL(QStringLiteral("SELECT MAX(Contador) FROM NOMBTTEM"), general, QString()).toInt();
        // With a maximum of 41 and the owner FacturasClientes this gives "TEMP000042_FacturasC".
        // The number stands in front, so the cut to 20 characters shortens just the owner.
        const QString nuevo = (QStringLiteral("TEMP%1_").arg(maximo + 1, 6, 10, QLatin1Char('0')) + nombrePropietario(Sender)).left(20);
        // The result is not looked at, because the select of the next round shows whether the row
        // is there.
        EjecutarSentenciaSQL(QStringLiteral("INSERT INTO NOMBTTEM VALUES (") + QString::number(maximo + 1)
                                 + QStringLiteral(", ") + db::QuoteSqlString(largo) + QStringLiteral(", ")
                                 + db::QuoteSqlString(nuevo) + QStringLiteral(")"),
                             general, QStringLiteral("Silenciosa"));
    }
    MensajeAdvertencia(QStringLiteral("No ha sido posible registrar la tabla temporal de ") + nombrePropietario(Sender)
                       + QStringLiteral(" en NOMBTTEM."));
    return QString();
}

void TModuloDatos::InicializarDatosTemporales(const QString& NombreTabla)
{
    // Temporary tables live in the general database: the statement runs there.
    EjecutarSentenciaSQL(QStringLiteral("DELETE FROM ") + NombreTabla + QStringLiteral("  WHERE IdSesion = ")
                             + QString::number(fGENEINIC ? fGENEINIC->NumeroSesion : 0),
                         StartupSettings().AliasBaseDatosGeneral, QString());
}

void TModuloDatos::InicializarDatosTemporales(TQZLTable* Tabla)
{
    if (!Tabla)
        return;
    if (Tabla->Active())
        Tabla->Refresh();
    InicializarDatosTemporales(Tabla->TableName());
    const int sesion = fGENEINIC ? fGENEINIC->NumeroSesion : 0;
    // Both ends are the session number that the delete used, so the table is limited to this
    // session.
    Tabla->SetRange({sesion}, {sesion});
}
