#include "genew/helpers/Ficheros.h"
#include "platform/core/Interaction.h"
#include "tests/support/AccessLists.h"
#include "tests/support/FilePermissions.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnixUsers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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
// part file, open to its writer alone under the common mask although the
// file it replaces is open to its group. The next copy to the same place
// removes it, but not while another copy still writes it (holds it as its
// writer holds it), and never a user's own file named like a part file, not
// even one no process holds and open to its owner alone, as part files are.
// The killed copy runs on a file system without unnamed files, as some are.
TEST_F(Files, ACopyRemovesWhatAKilledCopyLeft)
{
    const unixusers::WithCreationMask mascara(022);
    escribir(p("origen.txt"), QByteArray(1 << 21, 'n'));
    escribir(p("destino.txt"), "viejo");
    ASSERT_EQ(::chmod(QFile::encodeName(p("destino.txt")).constData(), 0640), 0);
    escribir(p("destino.txt.old.part"), "del usuario");
    ASSERT_EQ(::chmod(QFile::encodeName(p("destino.txt.old.part")).constData(), 0600), 0);
    const auto archivos = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
    const QStringList antes = archivos();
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
    QStringList dejados = archivos();
    for (const QString& a : antes)
        dejados.removeOne(a);
    ASSERT_EQ(dejados.size(), 1) << s(dejados.join(u' '));
    const QString parte = p(dejados.first());
    EXPECT_EQ(s(unixusers::ownerGroupMode(parte)), s(QStringLiteral("%1:%2 0600").arg(::geteuid()).arg(::getegid())));
    EXPECT_EQ(leer(p("destino.txt")).toStdString(), "viejo");

    // still written by another copy: held as its writer holds it
    QFile enUso(parte);
    ASSERT_TRUE(enUso.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(enUso.handle(), LOCK_EX | LOCK_NB), 0);
    escribir(p("corto.txt"), "nuevo");
    EXPECT_TRUE(CopiarArchivo(p("corto.txt"), p("destino.txt")));
    EXPECT_EQ(leer(p("destino.txt")).toStdString(), "nuevo");
    EXPECT_TRUE(QFileInfo::exists(parte));
    enUso.close();

    EXPECT_TRUE(CopiarComoArchivoNuevo(p("corto.txt"), p("destino.txt")));
    EXPECT_EQ(s(archivos().join(u' ')), "corto.txt destino.txt destino.txt.old.part origen.txt");
    EXPECT_EQ(leer(p("destino.txt.old.part")).toStdString(), "del usuario");
}

// The superuser's copy over a user's file (a job run as root) leaves it the
// user's, who goes on reading it; one who may give the group but not the
// owner keeps the group; where neither may be given, the group the copy
// takes gets no more than the others had. A user who may not write the file
// does not replace it, though the folder is the user's to write: the copy
// is refused and the file stays as it was, with nothing beside it.
// Through a link, under a name with blanks and quotes, in a folder of
// another group whose files take its group.
TEST_F(Files, ACopyOverAnotherUsersFileKeepsItsOwner)
{
    if (const QString porque = unixusers::cannotRunOtherUsers(); !porque.isEmpty())
        GTEST_SKIP() << s(porque);
    using unixusers::UnixUser;
    constexpr gid_t kCompartido = 47110, kNominas = 47130;
    const UnixUser root{0, 0, {}}, ana{47111, 47121, {}}, beto{47112, 47122, {kCompartido, kNominas}},
        bea{47114, 47124, {kCompartido}}, carla{47113, 47123, {kCompartido, kNominas}};
    struct Caso {
        const char* que;
        const UnixUser& escritor;
        bool comoNuevo;        // CopiarComoArchivoNuevo; else CopiarArchivo, from a 0644 source
        const char* destino;   // as the copy is asked for
        const char* archivo;   // the file it replaces, of ana's
        gid_t grupo;           // the file's group
        mode_t modo;           // and permissions
        const char* esperado;  // afterwards; nullptr: refused, the file as it was
        const UnixUser* lector;
    } casos[] = {
        {"root over ana's own", root, true, "ana/kb.bak", "ana/kb.bak", ana.gid, 0600, "47111:47121 0600", &ana},
        {"root, the source's permissions", root, false, "ana/kb.bak", "ana/kb.bak", ana.gid, 0600, "47111:47121 0644",
         &ana},
        {"root through a link", root, true, "enlace a kb.bak", "ana/kb.bak", ana.gid, 0600, "47111:47121 0600", &ana},
        {"root, blanks and quotes", root, true, "ana/copia de l'Ana \"kb\".bak", "ana/copia de l'Ana \"kb\".bak",
         ana.gid, 0600, "47111:47121 0600", &ana},
        {"root in a folder of another group", root, true, "compartida/nominas.bak", "compartida/nominas.bak", kNominas,
         0640, "47111:47130 0640", &carla},
        {"a member of the file's group", beto, true, "compartida/nominas.bak", "compartida/nominas.bak", kNominas, 0660,
         "47112:47130 0660", &carla},
        {"the same, a file its group may only read", beto, true, "compartida/nominas.bak", "compartida/nominas.bak",
         kNominas, 0640, nullptr, nullptr},
        {"a member of the folder's group only, a file anyone may write", bea, true, "compartida/nominas.bak",
         "compartida/nominas.bak", kNominas, 0666, "47114:47110 0666", nullptr},
        {"the same, a file its group may write", bea, true, "compartida/nominas.bak", "compartida/nominas.bak", kNominas,
         0660, nullptr, nullptr},
        {"the same, a file anyone may read", bea, false, "compartida/nominas.bak", "compartida/nominas.bak", kNominas,
         0644, nullptr, nullptr},
        {"its owner, a file closed to writing", ana, true, "ana/kb.bak", "ana/kb.bak", ana.gid, 0440, nullptr, nullptr},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.que);
        const unixusers::WithCreationMask mascara(022);
        QTemporaryDir arriba;
        ASSERT_TRUE(arriba.isValid());
        const auto en = [&](const char* rel) { return arriba.filePath(QString::fromUtf8(rel)); };
        const auto c = [](const QString& ruta) { return QFile::encodeName(ruta); };
        ASSERT_EQ(::chmod(c(arriba.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(en("ana")) && QDir().mkpath(en("compartida")));
        ASSERT_EQ(::chown(c(en("ana")).constData(), ana.uid, ana.gid), 0);
        ASSERT_EQ(::chmod(c(en("ana")).constData(), 0700), 0);
        ASSERT_EQ(::chown(c(en("compartida")).constData(), 0, kCompartido), 0);
        ASSERT_EQ(::chmod(c(en("compartida")).constData(), 02770), 0);
        ASSERT_TRUE(QFile::link(QStringLiteral("ana/kb.bak"), en("enlace a kb.bak")));
        escribir(en("origen.txt"), "la copia nueva");
        ASSERT_EQ(::chmod(c(en("origen.txt")).constData(), 0644), 0);
        escribir(en(caso.archivo), "la copia de ana");
        ASSERT_EQ(::chown(c(en(caso.archivo)).constData(), ana.uid, caso.grupo), 0);
        ASSERT_EQ(::chmod(c(en(caso.archivo)).constData(), caso.modo), 0);

        const QString origen = en("origen.txt"), destino = en(caso.destino);
        const QString antes = unixusers::ownerGroupMode(en(caso.archivo));
        const bool comoNuevo = caso.comoNuevo;
        EXPECT_EQ(unixusers::runsAs(caso.escritor, [&] {
            return comoNuevo ? CopiarComoArchivoNuevo(origen, destino) : CopiarArchivo(origen, destino);
        }), caso.esperado != nullptr);
        EXPECT_EQ(s(unixusers::ownerGroupMode(en(caso.archivo))), caso.esperado ? caso.esperado : s(antes));
        EXPECT_EQ(leer(en(caso.archivo)).toStdString(), caso.esperado ? "la copia nueva" : "la copia de ana");
        const QString carpeta = QFileInfo(en(caso.archivo)).path();
        EXPECT_EQ(s(QDir(carpeta).entryList(QDir::Files | QDir::Hidden).join(u' ')),
                  s(QFileInfo(en(caso.archivo)).fileName()));
        if (caso.lector) {
            const QString archivo = en(caso.archivo);
            EXPECT_TRUE(unixusers::runsAs(*caso.lector, [&] { return leer(archivo) == "la copia nueva"; }));
        }
        EXPECT_TRUE(QFileInfo(en("enlace a kb.bak")).isSymLink());
    }
}

// A name of `bytes` bytes: characters of three bytes, then "a" up to ".bak".
QString nombreDe(int bytes)
{
    const int euros = std::min(75, (bytes - 4) / 3);
    return QString(euros, u'€') + QString(bytes - 4 - 3 * euros, u'a') + QStringLiteral(".bak");
}

// Every name a folder takes is written, the longest too, over a file and
// anew; one longer than that is refused for its length. A copy killed
// midway over a long name leaves a part file that the next copy over that
// name removes, and a copy over another long name alike at the start does
// not.
TEST_F(Files, ACopyWritesEveryNameItsFolderTakes)
{
    escribir(p("origen.txt"), "nuevo");
    for (const int bytes : {223, 224, 232, 242, 243, 255}) {
        SCOPED_TRACE(bytes);
        const QString nombre = nombreDe(bytes);
        ASSERT_EQ(QFile::encodeName(nombre).size(), bytes);
        escribir(p(nombre), "viejo");
        QString motivo;
        EXPECT_TRUE(CopiarArchivo(p("origen.txt"), p(nombre), &motivo)) << s(motivo);
        EXPECT_EQ(leer(p(nombre)).toStdString(), "nuevo");
        ASSERT_TRUE(QFile::remove(p(nombre)));
        EXPECT_TRUE(CopiarComoArchivoNuevo(p("origen.txt"), p(nombre), &motivo)) << s(motivo);
        EXPECT_EQ(leer(p(nombre)).toStdString(), "nuevo");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "nothing beside it";
        ASSERT_TRUE(QFile::remove(p(nombre)));
    }
    QString motivo;
    EXPECT_FALSE(CopiarArchivo(p("origen.txt"), p(nombreDe(256)), &motivo));
    EXPECT_EQ(s(motivo), s("No es posible escribir " + p(nombreDe(256)) + ": " + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))));

    const QString largo = nombreDe(255), parecido = nombreDe(254) + "x";
    escribir(p("grande.txt"), QByteArray(1 << 21, 'n'));
    escribir(p(largo), "viejo");
    escribir(p(parecido), "viejo");
    const QStringList antes = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        const rlimit sinNucleo{0, 0}, tope{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_CORE, &sinNucleo);
        ::setrlimit(RLIMIT_FSIZE, &tope);
        CopiarArchivo(p("grande.txt"), p(largo));
        ::_exit(0);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the copy was not stopped midway";
    QStringList dejados = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& a : antes)
        dejados.removeOne(a);
    ASSERT_EQ(dejados.size(), 1) << s(dejados.join(u' '));
    EXPECT_TRUE(CopiarArchivo(p("origen.txt"), p(parecido)));
    EXPECT_TRUE(QFileInfo::exists(p(dejados.first())));
    EXPECT_TRUE(CopiarArchivo(p("origen.txt"), p(largo)));
    EXPECT_FALSE(QFileInfo::exists(p(dejados.first())));
    EXPECT_EQ(leer(p(largo)).toStdString(), "nuevo");
}

// A copy over a file keeps its access list and the attributes its users gave
// it: a colleague the list names goes on reading it. Where the group cannot
// be given, the list's owning group gets no more than the others had, and
// the users it names keep theirs. A file without a list gets none, though
// its folder's default list would give one to a new file.
TEST_F(Files, ACopyKeepsTheAccessListAndAttributesOfTheFileItReplaces)
{
    if (const QString porque = unixusers::cannotRunOtherUsers(); !porque.isEmpty())
        GTEST_SKIP() << s(porque);
    if (const QString porque = accesslists::cannotKeepAccessLists(dir.path()); !porque.isEmpty())
        GTEST_SKIP() << s(porque);
    using namespace accesslists;
    using unixusers::UnixUser;
    constexpr gid_t kCompartido = 47110, kNominas = 47130;
    const UnixUser root{0, 0, {}}, ana{47111, 47121, {kCompartido, kNominas}}, bea{47114, 47124, {kCompartido}},
        carla{47113, 47123, {kCompartido, kNominas}}, dora{47115, 47125, {}};
    const QByteArray conDora = accessList({{Owner, 6}, {User, 4, dora.uid}, {OwningGroup, 4}, {Mask, 4}, {Others, 0}});
    const QByteArray conBea =
        accessList({{Owner, 6}, {User, 6, bea.uid}, {User, 4, dora.uid}, {OwningGroup, 4}, {Mask, 6}, {Others, 0}});
    struct Caso {
        const char* que;
        const UnixUser& escritor;
        QByteArray lista;           // the file's, if any
        QByteArray listaCarpeta;    // the folder's default one, if any
        const char* esperado;       // owner, group and mode afterwards
        QByteArray listaDespues;
        bool leeDora, leeCarla;
    } casos[] = {
        {"root's copy", root, conDora, {}, "47111:47130 0640", conDora, true, true},
        {"its owner's copy", ana, conDora, {}, "47111:47130 0640", conDora, true, true},
        {"a writer the list names, of the folder's group only", bea, conBea, {}, "47114:47110 0660",
         accessList({{Owner, 6}, {User, 6, bea.uid}, {User, 4, dora.uid}, {OwningGroup, 0}, {Mask, 6}, {Others, 0}}),
         true, false},
        {"a file without a list in a folder whose default list names a colleague", root, {}, conDora,
         "47111:47130 0640", "missing", false, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.que);
        QTemporaryDir arriba;
        ASSERT_TRUE(arriba.isValid());
        const auto c = [](const QString& ruta) { return QFile::encodeName(ruta); };
        ASSERT_EQ(::chmod(c(arriba.path()).constData(), 0755), 0);
        const QString carpeta = arriba.filePath("compartida"), archivo = carpeta + "/nominas.bak";
        ASSERT_TRUE(QDir().mkpath(carpeta));
        ASSERT_EQ(::chown(c(carpeta).constData(), 0, kCompartido), 0);
        ASSERT_EQ(::chmod(c(carpeta).constData(), 02771), 0);
        if (!caso.listaCarpeta.isEmpty()) {
            ASSERT_TRUE(give(carpeta, "system.posix_acl_default", caso.listaCarpeta));
        }
        escribir(arriba.filePath("origen.txt"), "la copia nueva");
        escribir(archivo, "la copia de ana");
        ASSERT_EQ(::chown(c(archivo).constData(), ana.uid, kNominas), 0);
        ASSERT_TRUE(::removexattr(c(archivo).constData(), "system.posix_acl_access") == 0 || errno == ENODATA);
        ASSERT_EQ(::chmod(c(archivo).constData(), 0640), 0);
        if (!caso.lista.isEmpty()) {
            ASSERT_TRUE(give(archivo, "system.posix_acl_access", caso.lista));
        }
        ASSERT_TRUE(give(archivo, "user.nota", "de ana"));

        const QString origen = arriba.filePath("origen.txt");
        EXPECT_TRUE(unixusers::runsAs(caso.escritor, [&] { return CopiarComoArchivoNuevo(origen, archivo); }));
        EXPECT_EQ(leer(archivo).toStdString(), "la copia nueva");
        EXPECT_EQ(s(unixusers::ownerGroupMode(archivo)), caso.esperado);
        EXPECT_EQ(attribute(archivo, "system.posix_acl_access").toHex().toStdString(), caso.listaDespues.toHex().toStdString());
        EXPECT_EQ(attribute(archivo, "user.nota").toStdString(), "de ana");
        EXPECT_EQ(unixusers::runsAs(dora, [&] { return leer(archivo) == "la copia nueva"; }), caso.leeDora);
        EXPECT_EQ(unixusers::runsAs(carla, [&] { return leer(archivo) == "la copia nueva"; }), caso.leeCarla);
    }
}

// A copy that makes a new file gives it the permissions any file made there
// gets: those the file-creation mask leaves, or in a folder with a default
// access list (which the mask does not narrow) those the list gives.
TEST_F(Files, ACopyMadeNewTakesThePermissionsOfItsFolder)
{
    // a default access list as the system keeps it: its version, then
    // entries of tag, permissions and id
    const auto lista = [](std::initializer_list<std::array<unsigned, 3>> entradas) {
        QByteArray x(4, '\0');
        qToLittleEndian<quint32>(2, x.data());
        for (const auto& e : entradas) {
            char entrada[8];
            qToLittleEndian<quint16>(quint16(e[0]), entrada);
            qToLittleEndian<quint16>(quint16(e[1]), entrada + 2);
            qToLittleEndian<quint32>(e[2], entrada + 4);
            x.append(entrada, sizeof entrada);
        }
        return x;
    };
    constexpr unsigned kDueno = 0x01, kGrupo = 0x04, kOtroGrupo = 0x08, kMascara = 0x10, kOtros = 0x20,
                       kNadie = 0xffffffff;
    struct Caso {
        const char* que;
        mode_t mascara;
        QByteArray lista;  // the folder's default access list, if any
        const char* esperado;
    } casos[] = {
        {"the common mask", 022, {}, "0644"},
        {"a group's mask", 002, {}, "0664"},
        {"a closed mask", 077, {}, "0600"},
        {"a list closed to the others", 022, lista({{kDueno, 6, kNadie}, {kGrupo, 4, kNadie}, {kOtros, 0, kNadie}}),
         "0640"},
        {"a list with a group of its own", 077,
         lista({{kDueno, 6, kNadie}, {kGrupo, 4, kNadie}, {kOtroGrupo, 6, 47130}, {kMascara, 6, kNadie},
                {kOtros, 4, kNadie}}),
         "0664"},
    };
    escribir(p("origen.txt"), "nuevo");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.que);
        const unixusers::WithCreationMask mascara(caso.mascara);
        QTemporaryDir carpeta;
        ASSERT_TRUE(carpeta.isValid());
        if (!caso.lista.isEmpty() &&
            ::setxattr(QFile::encodeName(carpeta.path()).constData(), "system.posix_acl_default", caso.lista.constData(),
                       size_t(caso.lista.size()), 0) != 0) {
            std::cout << "no access lists on this file system: " << caso.que << " not tried\n";
            continue;
        }
        // as any file made there
        QFile testigo(carpeta.filePath("testigo.txt"));
        ASSERT_TRUE(testigo.open(QIODevice::WriteOnly));
        testigo.close();
        EXPECT_TRUE(CopiarComoArchivoNuevo(p("origen.txt"), carpeta.filePath("nuevo.txt")));
        EXPECT_EQ(s(unixusers::ownerGroupMode(carpeta.filePath("nuevo.txt")).section(u' ', 1)), caso.esperado);
        EXPECT_EQ(s(unixusers::ownerGroupMode(carpeta.filePath("testigo.txt")).section(u' ', 1)), caso.esperado);
    }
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
