#include "genew/helpers/Ficheros.h"

#include "genew/helpers/Textos.h"
#include "platform/core/FileBeside.h"
#include "platform/core/Interaction.h"
#include "platform/core/StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {


// Masks kept in settings and callers may use "\" between folders.
QString normalizar(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString conSeparador(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A file-name pattern as the suite's masks mean it: letter case
// ignored, "*.*" and "*" every name, "name.*" also the name without extension.
QRegularExpression patron(const QString& mascara)
{
    if (mascara == QLatin1String("*.*") || mascara == QLatin1String("*"))
        return QRegularExpression(QStringLiteral(".*"), QRegularExpression::DotMatchesEverythingOption);
    QString base = mascara;
    QString cola;
    if (base.endsWith(QLatin1String(".*"))) {
        base.chop(2);
        cola = QStringLiteral("(\\..*)?");
    }
    QString re;
    for (QChar c : base) {
        if (c == QLatin1Char('*'))
            re += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(re + cola),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

struct Mascara {
    QString carpeta;  // with a final separator, or empty for the working folder
    QString nombre;
};

Mascara partir(const QString& mascara)
{
    const QString m = normalizar(mascara);
    const int barra = m.lastIndexOf(QLatin1Char('/'));
    if (barra < 0)
        return {QString(), m};
    return {m.left(barra + 1), m.mid(barra + 1)};
}

QFileInfoList entradas(const Mascara& m, QDir::Filters tipo)
{
    QDir dir(m.carpeta.isEmpty() ? QStringLiteral(".") : m.carpeta);
    const QRegularExpression re = patron(m.nombre);
    QFileInfoList out;
    for (const QFileInfo& fi : dir.entryInfoList(tipo | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        if (re.match(fi.fileName()).hasMatch())
            out << fi;
    return out;
}

bool eliminar(const QString& mascara)
{
    const Mascara m = partir(mascara);
    bool ok = true;
    for (const QFileInfo& fi : entradas(m, QDir::Files | QDir::Hidden | QDir::System))
        ok = QFile::remove(m.carpeta + fi.fileName()) && ok;
    return ok;
}

void mostrarCaja(const QString& texto)
{
    Interaction().message({QStringLiteral("M"), QString(), texto, QString(), QString()});
}

}  // namespace

TRutasInstalacion& RutasInstalacion()
{
    static TRutasInstalacion rutas;
    return rutas;
}

namespace {

// True when both names reach one file: the same path written otherwise
// ("./", "..", a link to it, a hard link).
bool mismoArchivo(const QString& a, const QString& b)
{
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

namespace {

// Writes Origen's bytes beside Destino and puts them in its place whole at
// the end, so a copy that fails leaves the old Destino as it was, and one
// killed midway leaves a part file, open to its writer alone, that the next
// copy to Destino removes. The copy keeps the owner and group of the Destino
// it replaces where the user may give them. With permisosOrigen it takes
// Origen's permissions; otherwise those a file the user saves gets (those of
// the file it replaces, or of any new file in its folder). On false, Motivo
// (when given) receives why, for the user.
bool escribirCopia(const QString& Origen, const QString& Destino, bool permisosOrigen, QString* Motivo)
{
    const auto falla = [Motivo](const QString& motivo) {
        if (Motivo)
            *Motivo = motivo;
        return false;
    };
    const auto noEscrito = [&](const QString& porque) {
        return falla(QStringLiteral("No es posible escribir ") + Destino + QStringLiteral(": ") + porque);
    };
    const auto delSistema = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    QFile entrada(Origen);
    if (!entrada.open(QIODevice::ReadOnly))
        return falla(QStringLiteral("No es posible leer ") + Origen + QStringLiteral(": ") + entrada.errorString());
    FileBeside copia(Destino);
    if (!copia.isOpen())
        return noEscrito(delSistema(errno));
    QFile salida;
    if (!salida.open(copia.handle(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return noEscrito(salida.errorString());
    while (!entrada.atEnd()) {
        const QByteArray bloque = entrada.read(1 << 20);
        if (bloque.isEmpty())
            return falla(QStringLiteral("No es posible leer ") + Origen + QStringLiteral(": ") + entrada.errorString());
        if (salida.write(bloque) != bloque.size())
            return noEscrito(salida.errorString());
    }
    struct stat derechos {};
    if (permisosOrigen && ::fstat(entrada.handle(), &derechos) != 0)
        return falla(QStringLiteral("No es posible leer ") + Origen + QStringLiteral(": ") + delSistema(errno));
    if (!(permisosOrigen ? copia.commit(derechos.st_mode) : copia.commit()))
        return noEscrito(delSistema(errno));
    return true;
}

bool copiar(const QString& Origen, const QString& Destino, bool permisosOrigen, QString* Motivo)
{
    if (!QFileInfo(Origen).isFile()) {
        if (Motivo)
            *Motivo = QStringLiteral("No existe el archivo ") + Origen;
        return false;
    }
    // Onto itself there is nothing to copy, and a destination cleared first
    // would be the source.
    if (mismoArchivo(Origen, Destino))
        return true;
    return escribirCopia(Origen, Destino, permisosOrigen, Motivo);
}

}  // namespace

bool CopiarArchivo(const QString& Origen, const QString& Destino, QString* Motivo)
{
    return copiar(Origen, Destino, true, Motivo);
}

bool CopiarComoArchivoNuevo(const QString& Origen, const QString& Destino, QString* Motivo)
{
    return copiar(Origen, Destino, false, Motivo);
}

bool MoverArchivo(const QString& Origen, const QString& Destino, QString* Motivo)
{
    const auto falla = [Motivo](const QString& motivo) {
        if (Motivo)
            *Motivo = motivo;
        return false;
    };
    if (!QFileInfo(Origen).isFile())
        return falla(QStringLiteral("No existe el archivo ") + Origen);
    if (mismoArchivo(Origen, Destino))
        return true;
    // One step that replaces the destination, within one file system.
    if (::rename(QFile::encodeName(Origen).constData(), QFile::encodeName(Destino).constData()) == 0)
        return true;
    const int error = errno;
    if (error != EXDEV)
        return falla(QStringLiteral("No es posible escribir ") + Destino + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(error)));
    if (!CopiarArchivo(Origen, Destino, Motivo))
        return false;
    // The copy is in place, but a source still there was not moved: a
    // caller that takes the file for gone would leave it behind.
    QFile origen(Origen);
    if (!origen.remove())
        return falla(QStringLiteral("El archivo se ha copiado a ") + Destino + QStringLiteral(" pero no ha sido posible "
                                                                                                "borrar ") +
                     Origen + QStringLiteral(": ") + origen.errorString());
    return true;
}

bool EliminarArchivos(const QString& Mascara) { return eliminar(Mascara); }

bool BorrarArchivos(const QString& Mascara) { return eliminar(Mascara); }

QString ListaArchivos(const QString& Mascaras)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList encontrados;
    QStringList mascaras;
    for (const QString& l : SplitLines(Mascaras))
        if (!l.isEmpty())
            mascaras << l;
    while (!mascaras.isEmpty()) {
        QStringList nuevas;
        for (const QString& mascara : mascaras) {
            const Mascara m = partir(mascara);
            for (const QFileInfo& fi : entradas(m, QDir::Files))
                encontrados << m.carpeta + fi.fileName();
        }
        for (const QString& mascara : mascaras) {
            const Mascara m = partir(mascara);
            for (const QFileInfo& fi : entradas(m, QDir::Dirs))
                nuevas << m.carpeta + fi.fileName() + QStringLiteral("/*.*");
        }
        mascaras = nuevas;
    }
    QString out;
    for (const QString& archivo : encontrados) {
        const QStringList partes = archivo.split(QLatin1Char('/'));
        // An absolute path starts with the root's empty part.
        const int primera = archivo.startsWith(QLatin1Char('/')) ? 1 : 0;
        QString camino = primera ? QStringLiteral("/") : QString();
        for (int i = primera; i < partes.size() - 1; ++i) {
            if (partes[i].isEmpty())
                break;
            camino += (i > primera ? QStringLiteral("/") : QString()) + partes[i];
            out += camino + CRLF;
        }
        out += archivo + CRLF;
    }
    QGuiApplication::restoreOverrideCursor();
    return out;
}

QString NombreArchivoDeTitulo(const QString& Titulo)
{
    // A folder takes names of 255 bytes; the rest is room for an extension.
    constexpr int kBytes = 240;
    QString nombre;
    int bytes = 0;
    for (char32_t c : Titulo.toUcs4()) {
        if (c == U'/')
            c = U'-';
        else if (c == U':' || c == U'.' || QChar::category(c) == QChar::Other_Control)
            c = U' ';
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes > kBytes)
            break;
        nombre += QString::fromUcs4(&c, 1);
    }
    return nombre;
}

QString ConExtension(const QString& Nombre, const QString& Extension)
{
    return Nombre.endsWith(Extension, Qt::CaseInsensitive) ? Nombre : Nombre + Extension;
}

QString CarpetaTemporal() { return conSeparador(QDir::tempPath()); }

QString CarpetaTemporalInstalacion()
{
    const QString t = RutasInstalacion().DirectorioTemporal;
    return t.isEmpty() ? CarpetaTemporal() : conSeparador(normalizar(t));
}

QString CarpetaPrograma() { return conSeparador(QCoreApplication::applicationDirPath()); }

QString RutaDatabaseTXT() { return RutaDatabaseTXT(RutasInstalacion().PathBaseDatosGeneral); }

QString RutaDatabaseTXT(const QString& CarpetaDatos)
{
    const QString c = normalizar(CarpetaDatos);
    return conSeparador(c) + QStringLiteral("DATABASE.TXT");
}

QString RutaAyuda() { return RutaAyuda(CarpetaTemporalInstalacion(), CarpetaPrograma()); }

QString RutaAyuda(const QString& CarpetaTemporal, const QString& CarpetaPrograma)
{
    const QString nombre = QStringLiteral("TELQAR.CHM");
    const QString temporal = conSeparador(normalizar(CarpetaTemporal)) + nombre;
    const QString programa = conSeparador(normalizar(CarpetaPrograma)) + nombre;
    if (QFileInfo::exists(temporal) || CopiarArchivo(programa, temporal))
        return temporal;
    return programa;
}

bool EsEjecutableActual(const QString& Nombre)
{
    if (Nombre.isEmpty())
        return false;
    const QString actual = Seam<ProgramaEnEjecucion>::get().NombreArchivo().toUpper();
    return actual.contains(Nombre.toUpper());
}

QString ProgramaEnEjecucion::NombreArchivo() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

void EsperarMilisegundos(int N)
{
    if (N <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // The messages are processed as they come instead of polling the clock.
    QEventLoop loop;
    QTimer::singleShot(N, &loop, &QEventLoop::quit);
    loop.exec();
}

int EjecutarProcesoYEsperar(const QString& LineaComando, int, const QString& Modo)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    if (Modo == QLatin1String("MSDOS")) {
        p.setProgram(QStringLiteral("/bin/sh"));
        p.setArguments({QStringLiteral("-c"), LineaComando});
    } else {
        QStringList args = QProcess::splitCommand(LineaComando);
        if (args.isEmpty())
            return -1;
        p.setProgram(args.takeFirst());
        p.setArguments(args);
    }
    p.start();
    if (!p.waitForStarted(-1))
        return -1;
    p.waitForFinished(-1);
    return 0;
}

int EjecutarMSDOSYEsperar(const QString& LineaComando, int ModoVentana)
{
    return EjecutarProcesoYEsperar(LineaComando, ModoVentana, QStringLiteral("MSDOS"));
}

namespace {

// A program and its arguments as a command line that QProcess splits back
// into them: a value that is empty or holds a blank or a quote goes within
// quotes, and a quote in it is written as three.
QString LineaDeComando(const QString& Programa, const QStringList& Argumentos)
{
    QStringList palabras;
    for (const QString& a : QStringList{Programa} + Argumentos) {
        const bool entrecomillar = a.isEmpty() || a.contains(QLatin1Char('"')) ||
                                   std::any_of(a.begin(), a.end(), [](QChar c) { return c.isSpace(); });
        QString p = a;
        p.replace(QLatin1String("\""), QLatin1String("\"\"\""));
        palabras << (entrecomillar ? QLatin1Char('"') + p + QLatin1Char('"') : p);
    }
    return palabras.join(QLatin1Char(' '));
}

// Starts the program; the failure's text, empty when it started. Linea is the
// command line the user is shown.
QString IniciarPrograma(const QString& Programa, const QStringList& Argumentos, const QString& Linea)
{
    if (Programa.isEmpty())
        return QStringLiteral("El archivo ") + Linea + QStringLiteral(" no ha sido encontrado.");
    const QFileInfo fi(Programa);
    QString ruta = Programa;
    if (!Programa.contains(QLatin1Char('/')))
        ruta = QStandardPaths::findExecutable(Programa);
    if (Programa.contains(QLatin1Char('/')) && !fi.dir().exists())
        return QStringLiteral("El camino(path) del archivo ") + Linea + QStringLiteral(" no ha sido encontrado.");
    if (ruta.isEmpty() || !QFileInfo::exists(ruta))
        return QStringLiteral("El archivo ") + Linea + QStringLiteral(" no ha sido encontrado.");
    if (QFileInfo(ruta).isDir() || !QFileInfo(ruta).isExecutable() || !QProcess::startDetached(ruta, Argumentos))
        return QStringLiteral("El archivo ") + Linea + QStringLiteral(" no es válido o no es una aplicación Win32.");
    return QString();
}

bool InformarInicio(const QString& Error, const QString& Opciones)
{
    if (!Error.isEmpty() && !Opciones.contains(QLatin1String("SinMensaje")))
        mostrarCaja(Error);
    return Error.isEmpty();
}

}  // namespace

bool EjecutarPrograma(const QString& LineaComando, const QString& Opciones)
{
    QStringList args = QProcess::splitCommand(LineaComando);
    const QString programa = args.isEmpty() ? QString() : args.takeFirst();
    return InformarInicio(IniciarPrograma(programa, args, LineaComando), Opciones);
}

bool EjecutarPrograma(const QString& Programa, const QStringList& Argumentos, const QString& Opciones)
{
    return InformarInicio(IniciarPrograma(Programa, Argumentos, LineaDeComando(Programa, Argumentos)), Opciones);
}
