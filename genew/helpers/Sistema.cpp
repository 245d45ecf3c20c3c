/*
 * Describes the machine and the default printer, makes GUID texts, and finds components and
 * handlers by name through Qt's object tree and meta-objects. Component searches walk the children
 * and ask EsFormulario where a nested form begins. Handler calls first choose a method with metodo
 * and then run it with invocar, so the existence test and both ways of calling agree on the
 * method. The printer object is shared by the measuring functions and made at the first of those
 * calls.
 */
#include "genew/helpers/Sistema.h"

#include "genew/helpers/Textos.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QPageLayout>
#include <QPrinter>
#include <QSysInfo>
#include <QUuid>
#include <QWidget>

namespace {


// The current printer, measured once it is asked for.
QPrinter& impresora()
{
    // HighResolution makes the dots per inch those of the printer, not of the screen. The object
    // lasts until the program ends, so it stays with the printer that was the default at the first
    // call.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

// A point is 1/72 inch: 18 points at 600 dots per inch give 18 * 600 / 72 = 150 device units.
int margenDispositivo(double puntos, int ppp) { return static_cast<int>(std::lround(puntos * ppp / 72.0)); }

void agregarPropios(QObject* o, bool recursivo, QList<QObject*>& out)
{
    for (QObject* c : o->children()) {
        out << c;
        auto* w = qobject_cast<QWidget*>(c);
        // Without recursivo a nested form is itself listed but not entered; plain controls and
        // objects that are no widgets are entered either way.
        if (recursivo || !w || !EsFormulario(w))
            agregarPropios(c, recursivo, out);
    }
}

// The handler of that name: the exact name first, then any letter case; a
// handler that takes the sender before one that takes nothing.
QMetaMethod metodo(const QObject* o, const QString& nombre)
{
    if (!o)
        return {};
    const QMetaObject* mo = o->metaObject();
    QMetaMethod mejor;
    // Rank of the best match so far: 4 exact name with sender, 3 exact name without, 2 other
    // letter case with sender, 1 other letter case without, 0 none yet.
    int puntos = 0;
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // Signals are public in the meta-object too, so the access check alone would let them
        // through.
        if (m.access() != QMetaMethod::Public || m.methodType() == QMetaMethod::Signal
            || m.methodType() == QMetaMethod::Constructor)
            continue;
        const QString n = QString::fromLatin1(m.name());
        if (n.compare(nombre, Qt::CaseInsensitive) != 0)
            continue;
        const bool conSender = m.parameterCount() == 1 && m.parameterMetaType(0) == QMetaType::fromType<QObject*>();
        if (m.parameterCount() != 0 && !conSender)
            continue;
        // A method a window declares hides its base class's of the same
        // name: the meta-object lists base methods first, so a later one of
        // the same rank wins.
        const int p = (n == nombre ? 2 : 0) + (conSender ? 1 : 0) + 1;
        if (p >= puntos) {
            puntos = p;
            mejor = m;
        }
    }
    return mejor;
}

bool invocar(QObject* o, const QMetaMethod& m, QObject* sender)
{
    // metodo lets through no parameters or one QObject*, so the count is enough to choose the
    // call. The connection is direct: the handler has finished when invoke returns.
    if (m.parameterCount() == 1)
        return m.invoke(o, Qt::DirectConnection, Q_ARG(QObject*, sender));
    return m.invoke(o, Qt::DirectConnection);
}

}  // namespace

QString DescripcionSistemaOperativo()
{
    QString base = QSysInfo::kernelType();
    if (!base.isEmpty())
        base[0] = base[0].toUpper();
    if (base.isEmpty())
        base = QStringLiteral("Desconocida");
    return QStringLiteral("PlataformaBase=") + base + CRLF + QStringLiteral("Plataforma=") + QSysInfo::prettyProductName()
           + CRLF + QStringLiteral("Version=") + QSysInfo::productVersion() + QStringLiteral(" (Build ")
           + QSysInfo::kernelVersion() + QStringLiteral(")") + CRLF + QStringLiteral("Nivel=");
}

bool NombreEIPEquipo(QString& Nombre, QString& IP, QString& Error)
{
    Error.clear();
    Nombre = QHostInfo::localHostName();
    if (Nombre.isEmpty()) {
        Nombre = IP = QStringLiteral("Unknown");
        Error = QStringLiteral("gethostname failed");
        return false;
    }
    // The lookup blocks until it ends. A failed one has no addresses and so ends in the same error
    // as a host without IPv4; Nombre then keeps the real host name.
    const QHostInfo info = QHostInfo::fromName(Nombre);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            IP = a.toString();
            return true;
        }
    IP = QStringLiteral("Unknown");
    Error = QStringLiteral("gethostbyname failed");
    return false;
}

QString NuevoGUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString NuevoGUIDTexto() { return NuevoGUID(); }

int ResolucionHImpresora() { return impresora().logicalDpiX(); }

int ResolucionVImpresora() { return impresora().logicalDpiY(); }

int DesplazamientoXImpresora()
{
    return margenDispositivo(impresora().pageLayout().minimumMargins().left(), ResolucionHImpresora());
}

int DesplazamientoYImpresora()
{
    return margenDispositivo(impresora().pageLayout().minimumMargins().top(), ResolucionVImpresora());
}

QList<QObject*> ComponentesPropios(QObject* Propietario, bool Recursivo)
{
    QList<QObject*> out;
    if (Propietario)
        agregarPropios(Propietario, Recursivo, out);
    return out;
}

QObject* BuscarComponente(QObject* Propietario, const QString& Nombre, bool Recursivo)
{
    // A component is followed at once by what lies inside it, so a match nested in the first child
    // wins over one in the second child.
    for (QObject* c : ComponentesPropios(Propietario, Recursivo))
        if (c->objectName().compare(Nombre, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

bool EjecutarMetodoPorNombre(QObject* Objeto, const QString& Nombre, QObject* Sender)
{
    // A null Objeto gives an invalid method, so invocar is not reached with it.
    const QMetaMethod m = metodo(Objeto, Nombre);
    if (!m.isValid())
        return false;
    try {
        return invocar(Objeto, m, Sender);
    } catch (...) {
        return false;
    }
}

void EjecutarMetodoPublicado(QObject* Objeto, const QString& Nombre)
{
    const QMetaMethod m = metodo(Objeto, Nombre);
    if (m.isValid())
        invocar(Objeto, m, nullptr);
}

bool ExisteMetodoPublicado(QObject* Objeto, const QString& Nombre) { return metodo(Objeto, Nombre).isValid(); }

bool EsFormulario(const QWidget* w)
{
    // A child form in an MDI area is not a window to Qt; it is known by the QMdiSubWindow that
    // wraps it.
    return w && (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w->parentWidget()));
}

QWidget* FormularioDeControl(QWidget* Control)
{
    // The search starts at the parent, so a form placed in another form yields the outer one.
    for (QWidget* p = Control ? Control->parentWidget() : nullptr; p; p = p->parentWidget())
        if (EsFormulario(p))
            return p;
    return nullptr;
}
