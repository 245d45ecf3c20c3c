// The program map files of the suite: help numbers of program and window
// titles, the programs each title comprises, and the help videos.
#include "genew/framework/Mensajes.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/AjustesArranque.h"
#include "genew/framework/TfGENEINIC.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

// Loads the suite's map files from the working folder into three lists and answers lookups from
// them. CargarMapasProgramas fills the lists, and until it has run GetEntradaTELQARMAP and
// GetURLVideoAyuda return an empty string. MostrarVideoAyuda turns a control's tooltip into a list
// name, asks for its URL and opens it. A file that is absent or unreadable gives false or an empty
// list, not an exception.
bool TfGENEINIC::LoadFromFile(TStringList& Objeto, const QString& Archivo)
{
    if (Archivo.isEmpty() || !QFileInfo::exists(Archivo))
        return false;
    try {
        Objeto.LoadFromFile(Archivo);
        return true;
    } catch (const std::exception&) {
        Objeto.Clear();
        return false;
    }
}

bool TfGENEINIC::LoadFromFile(QImage& Objeto, const QString& Archivo)
{
    if (Archivo.isEmpty() || !QFileInfo::exists(Archivo))
        return false;
    // Read into a local image first, so that a failed load leaves the caller's image as it was.
    QImage imagen;
    if (!imagen.load(Archivo))
        return false;
    Objeto = imagen;
    return true;
}

void TfGENEINIC::CargarMapasProgramas()
{
    const QString carpeta = StartupSettings().DirectorioTrabajo;
    // Cleared here because LoadFromFile leaves its list untouched when the file does not exist;
    // old entries would otherwise survive a reload.
    ListaTELQARMAP.Clear();
    ListaKessarERPMAP.Clear();
    ListaTELQARVDE.Clear();
    TStringList mapa;
    if (LoadFromFile(mapa, carpeta + QStringLiteral("TELQAR.MAP")))
        for (const QString& linea : mapa.lines()) {
            if (linea.trimmed().isEmpty())
                continue;
            // The space separates the two tokens, so a title writes its own spaces as "_", turned
            // back only after the split: "Alta_Clientes 120" becomes "Alta Clientes=120".
            QString entrada = ExtraerToken(1, linea, QStringLiteral(" ")) + QLatin1Char('=')
                              + ExtraerToken(2, linea, QStringLiteral(" "));
            entrada.replace(QLatin1Char('_'), QLatin1Char(' '));
            ListaTELQARMAP.Add(entrada);
        }
    LoadFromFile(ListaKessarERPMAP, carpeta + QStringLiteral("KessarERP.MAP"));
    LoadFromFile(ListaTELQARVDE, carpeta + QStringLiteral("TELQAR.VDE"));
}

QString TfGENEINIC::GetEntradaTELQARMAP(int Id) const
{
    for (int i = 0; i < ListaTELQARMAP.Count(); ++i) {
        bool ok = false;
        const int numero = ListaTELQARMAP.ValueFromIndex(i).trimmed().toInt(&ok);
        // A value that is not a number counts as 0, so Id 0 finds the first such entry.
        if ((ok ? numero : 0) == Id)
            return ListaTELQARMAP.Names(i);
    }
    return QString();
}

QString TfGENEINIC::GetURLVideoAyuda(const QString& Nombre) const
{
    const int i = Nombre.isEmpty() ? -1 : ListaTELQARVDE.IndexOfName(Nombre);
    if (i < 0)
        return QString();
    const QString url = ListaTELQARVDE.ValueFromIndex(i).trimmed();
    if (url.isEmpty())
        return QString();
    return url.contains(QLatin1String("://")) ? url : QStringLiteral("http://") + url;
}

void TfGENEINIC::MostrarVideoAyuda(QObject* Sender)
{
    QString pista;
    if (auto* b = qobject_cast<QAbstractButton*>(Sender))
        pista = b->toolTip();
    else if (auto* a = qobject_cast<QAction*>(Sender))
        pista = a->toolTip();
    QString nombre = ExtraerTextoEntre(pista, QStringLiteral("("), QStringLiteral(")"));
    // Names in the video list carry "_" for spaces: a tooltip "Ayuda (Alta de Clientes)" looks up
    // "Alta_de_Clientes".
    nombre.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString url = GetURLVideoAyuda(nombre);
    if (url.isEmpty()) {
        MensajeAdvertencia(QStringLiteral("¡La URL no es correcta!"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromUserInput(url));
}
