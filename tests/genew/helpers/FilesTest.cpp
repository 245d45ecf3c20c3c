#include "genew/helpers/Ficheros.h"
#include "platform/core/Interaction.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

// From here on this process meets a file system without unnamed files:
// opening one (O_TMPFILE) is refused as such a file system refuses it.
void SinArchivosSinNombre()
{
    constexpr unsigned kSinNombre = 020000000;  // the bit O_TMPFILE adds to O_DIRECTORY
    sock_filter filtro[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + 2 * sizeof(__u64)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kSinNombre, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog programa{static_cast<unsigned short>(sizeof filtro / sizeof filtro[0]), filtro};
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa);
}


void escribir(const QString& path, const QByteArray& data = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray leer(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Files : public ::testing::Test {
protected:
    QString p(const QString& rel) const { return dir.filePath(rel); }
    QTemporaryDir dir;
    ScriptedInteraction user;
    ScopedInteraction use{user};
};

TEST_F(Files, CopyOverwrites)
{
    escribir(p("a.txt"), "nuevo");
    escribir(p("b.txt"), "viejo contenido");
    EXPECT_TRUE(CopiarArchivo(p("a.txt"), p("b.txt")));
    EXPECT_EQ(leer(p("b.txt")).toStdString(), "nuevo");
    EXPECT_FALSE(CopiarArchivo(p("falta.txt"), p("b.txt")));
    EXPECT_EQ(leer(p("b.txt")).toStdString(), "nuevo");
}

// A copy onto another name of the same file has nothing to do: the file
// stays as it was, whichever way the destination names it.
TEST_F(Files, CopyOntoTheSameFileKeepsIt)
{
    escribir(p("datos/datos.txt"), "contenido");
    ASSERT_EQ(::symlink(p("datos/datos.txt").toLocal8Bit().constData(), p("enlace.txt").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::link(p("datos/datos.txt").toLocal8Bit().constData(), p("duro.txt").toLocal8Bit().constData()), 0);
    const QString destinos[] = {p("datos/datos.txt"), p("datos/./datos.txt"), p("datos/../datos/datos.txt"),
                                p("enlace.txt"), p("duro.txt")};
    for (const QString& destino : destinos) {
        EXPECT_TRUE(CopiarArchivo(p("datos/datos.txt"), destino)) << s(destino);
        EXPECT_EQ(leer(p("datos/datos.txt")).toStdString(), "contenido") << s(destino);
        EXPECT_EQ(leer(destino).toStdString(), "contenido") << s(destino);
    }
    // and the other way round, from the link onto the file
    EXPECT_TRUE(CopiarArchivo(p("enlace.txt"), p("datos/datos.txt")));
    EXPECT_EQ(leer(p("datos/datos.txt")).toStdString(), "contenido");
}

// A copy that fails leaves the old destination as it was, and no stray file
// beside it.
TEST_F(Files, AFailedCopyLeavesTheOldDestination)
{
    escribir(p("origen.txt"), "nuevo");
    escribir(p("destino.txt"), "viejo");
    ASSERT_TRUE(QFile::setPermissions(p("origen.txt"), QFileDevice::Permissions()));
    {
        WithoutOverrideOfFilePermissions user;
        EXPECT_FALSE(CopiarArchivo(p("origen.txt"), p("destino.txt")));
    }
    EXPECT_EQ(leer(p("destino.txt")).toStdString(), "viejo");
    EXPECT_EQ(s(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ')), "destino.txt origen.txt");
}

// A move replaces the destination in one step, across file systems too; onto
// another name of itself it leaves the file; one that fails leaves both.
TEST_F(Files, MoveReplacesTheDestinationInOneStep)
{
    escribir(p("a.txt"), "nuevo");
    escribir(p("b.txt"), "viejo");
    EXPECT_TRUE(MoverArchivo(p("a.txt"), p("b.txt")));
    EXPECT_FALSE(QFileInfo::exists(p("a.txt")));
    EXPECT_EQ(leer(p("b.txt")).toStdString(), "nuevo");

    ASSERT_EQ(::symlink(p("b.txt").toLocal8Bit().constData(), p("enlace.txt").toLocal8Bit().constData()), 0);
    EXPECT_TRUE(MoverArchivo(p("enlace.txt"), p("b.txt")));
    EXPECT_TRUE(MoverArchivo(p("b.txt"), p("./b.txt")));
    EXPECT_EQ(leer(p("b.txt")).toStdString(), "nuevo");

    EXPECT_FALSE(MoverArchivo(p("falta.txt"), p("b.txt")));
    EXPECT_EQ(leer(p("b.txt")).toStdString(), "nuevo");

    QTemporaryDir otro(QStringLiteral("/dev/shm/voskelt-XXXXXX"));
    struct stat aqui {}, alli {};
    if (!otro.isValid() || ::stat(dir.path().toLocal8Bit().constData(), &aqui) != 0 ||
        ::stat(otro.path().toLocal8Bit().constData(), &alli) != 0 || aqui.st_dev == alli.st_dev)
        return;  // no second file system at hand
    escribir(otro.filePath("c.txt"), "de otro sistema");
    EXPECT_TRUE(MoverArchivo(otro.filePath("c.txt"), p("b.txt")));
    EXPECT_FALSE(QFileInfo::exists(otro.filePath("c.txt")));
    EXPECT_EQ(leer(p("b.txt")).toStdString(), "de otro sistema");
}

// A copy killed while it writes (here by the file-size limit) leaves its
// part file; the next copy to the same place removes it, but not the one
// another copy is still writing. The killed copy runs on a file system
// without unnamed files, as some are.
TEST_F(Files, ACopyRemovesWhatAKilledCopyLeft)
{
    escribir(p("origen.txt"), QByteArray(1 << 21, 'n'));
    escribir(p("destino.txt"), "viejo");
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        SinArchivosSinNombre();
        const rlimit sinNucleo{0, 0}, tope{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_CORE, &sinNucleo);
        ::setrlimit(RLIMIT_FSIZE, &tope);
        CopiarArchivo(p("origen.txt"), p("destino.txt"));
        ::_exit(0);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the copy was not stopped midway";
    const auto archivos = [&] { return s(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ')); };
    ASSERT_NE(archivos(), "destino.txt origen.txt") << "the killed copy left nothing";
    EXPECT_EQ(leer(p("destino.txt")).toStdString(), "viejo");

    // one a copy still writes: held as its writer holds it
    escribir(p("destino.txt.enuso.part"), "a medias");
    QFile enUso(p("destino.txt.enuso.part"));
    ASSERT_TRUE(enUso.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(enUso.handle(), LOCK_EX | LOCK_NB), 0);

    escribir(p("corto.txt"), "nuevo");
    EXPECT_TRUE(CopiarArchivo(p("corto.txt"), p("destino.txt")));
    EXPECT_EQ(leer(p("destino.txt")).toStdString(), "nuevo");
    EXPECT_EQ(archivos(), "corto.txt destino.txt destino.txt.enuso.part origen.txt");
}

// Across file systems a move is a copy and a delete: when the source cannot
// be deleted the move did not happen as asked, and the caller is told why.
TEST_F(Files, AMoveThatLeavesItsSourceIsFalseAndSaysWhy)
{
    QTemporaryDir otro(QStringLiteral("/dev/shm/voskelt-XXXXXX"));
    struct stat aqui {}, alli {};
    if (!otro.isValid() || ::stat(dir.path().toLocal8Bit().constData(), &aqui) != 0 ||
        ::stat(otro.path().toLocal8Bit().constData(), &alli) != 0 || aqui.st_dev == alli.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    const QString origen = otro.filePath("fija/c.txt");
    escribir(origen, "de otro sistema");
    ASSERT_TRUE(QFile::setPermissions(otro.filePath("fija"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString motivo;
    {
        WithoutOverrideOfFilePermissions user;
        EXPECT_FALSE(MoverArchivo(origen, p("b.txt"), &motivo));
    }
    QFile::setPermissions(otro.filePath("fija"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QFileInfo::exists(origen));
    EXPECT_EQ(leer(p("b.txt")).toStdString(), "de otro sistema");
    EXPECT_TRUE(motivo.contains(origen)) << s(motivo);

    motivo.clear();
    EXPECT_FALSE(MoverArchivo(p("falta.txt"), p("b.txt"), &motivo));
    EXPECT_TRUE(motivo.contains(p("falta.txt"))) << s(motivo);
}

TEST_F(Files, DeleteByMaskAsTheOriginalMatched)
{
    for (const char* n : {"uno.tmp", "DOS.TMP", "tres.txt", "sinpunto", ".oculto.tmp"})
        escribir(p(n));
    escribir(p("sub/cuatro.tmp"));
    EXPECT_TRUE(EliminarArchivos(p("nada*.xyz")));
    EXPECT_TRUE(EliminarArchivos(p("*.tmp")));
    EXPECT_FALSE(QFileInfo::exists(p("uno.tmp")));
    EXPECT_FALSE(QFileInfo::exists(p("DOS.TMP")));
    EXPECT_FALSE(QFileInfo::exists(p(".oculto.tmp")));  // any attributes
    EXPECT_TRUE(QFileInfo::exists(p("tres.txt")));
    EXPECT_TRUE(QFileInfo::exists(p("sub/cuatro.tmp")));  // folders are not entered
    // "*.*" is every file, names without a dot included.
    EXPECT_TRUE(BorrarArchivos(p("*.*")));
    EXPECT_FALSE(QFileInfo::exists(p("tres.txt")));
    EXPECT_FALSE(QFileInfo::exists(p("sinpunto")));
    EXPECT_TRUE(QFileInfo::exists(p("sub/cuatro.tmp")));
    EXPECT_TRUE(EliminarArchivos(p("carpeta-que-no-existe/*.*")));
}

// Every folder on the path from the top down, then the file.
QString conCarpetas(const QString& file)
{
    QString out, camino;
    const QStringList partes = file.split('/');
    for (int i = 1; i < partes.size() - 1; ++i) {
        camino += "/" + partes[i];
        out += camino + "\r\n";
    }
    return out + file + "\r\n";
}

TEST_F(Files, ListWalksMatchingFoldersLevelByLevel)
{
    escribir(p("datos/a.txt"));
    escribir(p("datos/Z.TXT"));
    escribir(p("datos/b.doc"));
    escribir(p("datos/.oculto.txt"));
    escribir(p("datos/sub/c.txt"));
    escribir(p("datos/sub/hondo/d.bin"));
    escribir(p("datos/.git/e.txt"));

    // Only folders whose names match the mask are entered.
    EXPECT_EQ(s(ListaArchivos(p("datos/*.txt"))), s(conCarpetas(p("datos/a.txt")) + conCarpetas(p("datos/Z.TXT"))));

    const QString todo = ListaArchivos(p("datos/*.*") + "\r\n" + p("datos/nada.*"));
    const QString esperado = conCarpetas(p("datos/a.txt")) + conCarpetas(p("datos/b.doc")) + conCarpetas(p("datos/Z.TXT"))
                             + conCarpetas(p("datos/sub/c.txt")) + conCarpetas(p("datos/sub/hondo/d.bin"));
    EXPECT_EQ(s(todo), s(esperado));
    EXPECT_TRUE(ListaArchivos(p("vacio/*.*")).isEmpty());
}

TEST_F(Files, InstallationPaths)
{
    EXPECT_EQ(s(RutaDatabaseTXT("/srv/datos")), "/srv/datos/DATABASE.TXT");
    EXPECT_EQ(s(RutaDatabaseTXT("/srv/datos/")), "/srv/datos/DATABASE.TXT");
    EXPECT_EQ(s(RutaDatabaseTXT("C:\\Datos")), s(RutaDatabaseTXT("C:\\Datos\\")));
    RutasInstalacion().PathBaseDatosGeneral = "/srv/telqar";
    EXPECT_EQ(s(RutaDatabaseTXT()), "/srv/telqar/DATABASE.TXT");
    RutasInstalacion() = {};

    EXPECT_TRUE(CarpetaTemporal().endsWith('/'));
    EXPECT_EQ(s(CarpetaTemporalInstalacion()), s(CarpetaTemporal()));
    EXPECT_TRUE(CarpetaPrograma().endsWith('/'));
}

TEST_F(Files, HelpFileIsCopiedToTheTemporaryFolder)
{
    QDir().mkpath(p("tmp"));
    EXPECT_EQ(s(RutaAyuda(p("tmp"), p("prog"))), s(p("prog/TELQAR.CHM")));  // nowhere: the program's
    escribir(p("prog/TELQAR.CHM"), "ayuda");
    EXPECT_EQ(s(RutaAyuda(p("tmp"), p("prog/"))), s(p("tmp/TELQAR.CHM")));
    EXPECT_EQ(leer(p("tmp/TELQAR.CHM")).toStdString(), "ayuda");
}

TEST_F(Files, CurrentProgramByPartOfItsName)
{
    EXPECT_TRUE(EsEjecutableActual("test_helpers"));
    EXPECT_TRUE(EsEjecutableActual("HELPER"));
    EXPECT_FALSE(EsEjecutableActual("telqar"));
    EXPECT_FALSE(EsEjecutableActual(""));
}

TEST_F(Files, WaitingKeepsProcessingMessages)
{
    bool disparado = false;
    QTimer::singleShot(10, [&] { disparado = true; });
    EsperarMilisegundos(60);
    EXPECT_TRUE(disparado);
}

TEST_F(Files, ProcessesRunToTheirEnd)
{
    EXPECT_EQ(EjecutarProcesoYEsperar("/no/existe/programa -x", 1, ""), -1);
    EXPECT_EQ(EjecutarProcesoYEsperar("", 1, ""), -1);
    const QString f = p("salida.txt");
    EXPECT_EQ(EjecutarProcesoYEsperar("sh -c \"sleep 0.1; echo uno > '" + f + "'\"", 1, ""), 0);
    EXPECT_EQ(leer(f).toStdString(), "uno\n");
    // Through the command shell: its syntax works.
    EXPECT_EQ(EjecutarMSDOSYEsperar("echo dos > '" + f + "' && echo tres >> '" + f + "'", 0), 0);
    EXPECT_EQ(leer(f).toStdString(), "dos\ntres\n");
}

TEST_F(Files, ProgramStartFailuresAreExplained)
{
    EXPECT_FALSE(EjecutarPrograma("/no/existe/prog.exe -a", "SinMensaje"));
    EXPECT_TRUE(user.messages.empty());

    escribir(p("datos.txt"));
    struct Caso {
        QString linea;
        QString texto;
    } casos[] = {
        {"programa-que-no-existe-xyz", "El archivo programa-que-no-existe-xyz no ha sido encontrado."},
        {p("falta.exe"), "El archivo " + p("falta.exe") + " no ha sido encontrado."},
        {"/no/existe/prog.exe", "El camino(path) del archivo /no/existe/prog.exe no ha sido encontrado."},
        {p("datos.txt"), "El archivo " + p("datos.txt") + " no es válido o no es una aplicación Win32."},
    };
    for (const Caso& c : casos) {
        user.messages.clear();
        EXPECT_FALSE(EjecutarPrograma(c.linea, "Maximizado"));
        ASSERT_EQ(user.messages.size(), 1u) << s(c.linea);
        EXPECT_EQ(s(user.messages[0].kind), "M");
        EXPECT_EQ(s(user.messages[0].text), s(c.texto));
    }
    user.messages.clear();
    EXPECT_TRUE(EjecutarPrograma("true", ""));
    EXPECT_TRUE(user.messages.empty());
}

// A title becomes the name of one file: its "/" no path, its ":" and "." no
// drive or extension, its control characters blanks; a long one is cut on a
// whole character where, with the longest extension the program adds, it
// still makes a file.
TEST_F(Files, ATitleBecomesTheNameOfOneFile)
{
    const QString larga = QString(239, u'a') + QStringLiteral("é");
    const struct Caso {
        QString titulo, nombre;
    } casos[] = {
        {"Informe Resumen de Bonos (01/12/2026 - 17/12/2026)", "Informe Resumen de Bonos (01-12-2026 - 17-12-2026)"},
        {"Pedido 7/3: final.", "Pedido 7-3  final "},
        {"../..", "  -  "},
        {"Línea\tuno\r\ndos", "Línea uno  dos"},
        {"", ""},
        {QString(300, u'á'), QString(120, u'á')},
        {QString::fromUtf8("\xF0\x9F\x98\x80").repeated(70), QString::fromUtf8("\xF0\x9F\x98\x80").repeated(60)},
        {larga, larga.chopped(1)},
    };
    for (const Caso& c : casos) {
        const QString nombre = NombreArchivoDeTitulo(c.titulo);
        EXPECT_EQ(s(nombre), s(c.nombre)) << s(c.titulo);
        if (nombre.trimmed().isEmpty())
            continue;
        QFile f(p(nombre + ".XLSX"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << s(f.errorString());
        EXPECT_EQ(QFileInfo(f).absolutePath(), QDir(dir.path()).absolutePath());
    }
}

// An extension is added to a name that does not end in it in any letter case.
TEST(FileNames, AnExtensionIsAddedOnlyToANameWithoutIt)
{
    const struct {
        const char *nombre, *extension, *archivo;
    } casos[] = {
        {"tiras", ".pdf", "tiras.pdf"},           {"tiras.pdf", ".pdf", "tiras.pdf"},
        {"tiras.PDF", ".pdf", "tiras.PDF"},       {"datos.csv", ".CSV", "datos.csv"},
        {"datos.csv.txt", ".CSV", "datos.csv.txt.CSV"}, {"hoja.xlsx", ".XLSX", "hoja.xlsx"},
        {"pdf", ".pdf", "pdf.pdf"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(s(ConExtension(c.nombre, c.extension)), c.archivo) << c.nombre;
}

}  // namespace
