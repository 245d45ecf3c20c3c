#include "platform/db/SqliteFolderVfs.h"

#include "platform/db/FolderFiles.h"
#include "platform/db/LockWait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace db {

namespace {

Q_LOGGING_CATEGORY(lcFolderLayer, "voskelt.db")

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_folder;
sqlite3_io_methods g_methods[3];

// An open file: the system layer's file follows it in the same memory.
struct FolderFile {
    sqlite3_file base;
    sqlite3_file* system;
    const char* name;  // SQLite keeps it until the file is closed
    bool shmMade;
    int readersMark;  // the readers' mark held while it is read as it stands (below); -1 when none
    bool asItStands;  // read as the file stands, without its log (readAsItStands)
};

FolderFile* folderFile(sqlite3_file* f) { return reinterpret_cast<FolderFile*>(f); }
sqlite3_file* sys(sqlite3_file* f) { return folderFile(f)->system; }
const sqlite3_io_methods* sysMethods(sqlite3_file* f) { return sys(f)->pMethods; }

// The name the system calls take.
QByteArray systemName(const QString& path) { return QFile::encodeName(path); }

// A database this process may read and not write: its permissions, or a
// file system mounted read-only, refuse it that (a missing one is neither).
bool mayOnlyRead(const QString& database)
{
    return ::faccessat(AT_FDCWD, systemName(database).constData(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EROFS) &&
           ::faccessat(AT_FDCWD, systemName(database).constData(), R_OK, AT_EACCESS) == 0;
}

// A database of a data folder: a ".db" file beside its master.db (a backup
// kept there is none).
bool ofDataFolder(const QString& path)
{
    return path.endsWith(QLatin1String(".db")) &&
           QFileInfo::exists(QFileInfo(path).dir().filePath(QStringLiteral("master.db")));
}

// The permissions of `database` let some read it and not write it: its
// owner, its group or the others.
bool someMayOnlyRead(const QString& database)
{
    struct stat st {};
    if (::stat(systemName(database).constData(), &st) != 0)
        return false;
    const mode_t read = st.st_mode & 0444;
    const mode_t write = st.st_mode & 0222;
    return (read & ~(write << 1)) != 0;
}

// The mark that sessions reading a database as its file stands hold, shared,
// on a file beside it: a writer does not copy its log into the database
// while one is held.
QString readersMarkOf(const QString& database) { return database + QStringLiteral("-readers"); }

// A session reads `database` as its file stands, and holds the mark: a
// checkpoint would change the file under it. A mark this process may not
// open answers as one held.
bool readWithoutLogNow(const QString& database)
{
    const int fd = ::open(systemName(readersMarkOf(database)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // lets go of the lock taken to ask
    return held;
}

// The first reader's lock of the shared-memory index (SQLite's
// WAL_READ_LOCK(0)): a checkpoint takes it exclusively before it copies the
// log into the database file.
constexpr int kFirstReadersLock = 3;

// What SQLite is about to open is made first when missing, as a file of the
// folder: a journal or log with its database's likeness, a new database of
// a data folder with master.db's. Not by a process that may only read the
// database: what it made would be its own, and its own only to write.
void makeBefore(const char* zName, int flags)
{
    const QString path = QFile::decodeName(QByteArray(zName));
    if (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) {
        QString database = path;
        if (database.endsWith(QLatin1String("-wal")))
            database.chop(4);
        else if (database.endsWith(QLatin1String("-journal")))
            database.chop(8);
        else
            return;
        const folderfiles::Likeness like = folderfiles::of(database);
        if (like.known && !mayOnlyRead(database))
            folderfiles::make(path, like);
        return;
    }
    if ((flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_CREATE) && !QFileInfo::exists(path)) {
        const QString master = QFileInfo(path).dir().filePath(QStringLiteral("master.db"));
        const folderfiles::Likeness like = folderfiles::of(master);
        if (like.known && QFileInfo(path).fileName() != QLatin1String("master.db"))
            folderfiles::make(path, like);
    }
}

// The journal, log or shared-memory index `path` names, with the database
// it goes with; empty for other files.
QString databaseOfSide(const QString& path)
{
    for (const QLatin1String side : {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")})
        if (path.endsWith(side))
            return path.chopped(side.size());
    return QString();
}

// The system layer's own open(2), which it opens every file with.
int (*g_systemOpen)(const char*, int, int) = nullptr;

// The system layer opens (and makes when missing) a database's journals
// itself, at the moment it needs them, and the last session of a process
// removes them as it leaves: made here after they were made beforehand, a
// moment later, they took their maker's own group. So every journal is
// made here as it is opened, and opened only as a file of the folder: one
// another member is making at that moment is waited for, and one removed
// between its making and its opening is made again. A process that may
// only read the database makes none: it opens those that are there.
int folderSystemOpen(const char* zName, int flags, int mode)
{
    if (!(flags & O_CREAT) || (flags & O_EXCL) || !zName)
        return g_systemOpen(zName, flags, mode);
    const QString path = QFile::decodeName(QByteArray(zName));
    const QString database = databaseOfSide(path);
    if (!database.isEmpty() && mayOnlyRead(database))
        return g_systemOpen(zName, flags & ~O_CREAT, mode);
    const folderfiles::Likeness like = database.isEmpty() ? folderfiles::Likeness{} : folderfiles::of(database);
    if (!like.known)
        return g_systemOpen(zName, flags, mode);
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!folderfiles::make(path, like))
            break;
        const int fd = g_systemOpen(zName, flags & ~O_CREAT, mode);
        if (fd >= 0 || !(errno == ENOENT || (errno == EACCES && folderfiles::beingMade(path, like))))
            return fd;
    }
    return g_systemOpen(zName, flags, mode);
}

int fClose(sqlite3_file* f)
{
    FolderFile* ff = folderFile(f);
    if (ff->readersMark >= 0)
        ::close(std::exchange(ff->readersMark, -1));  // lets go of the mark
    return sysMethods(f)->xClose(sys(f));
}
int fRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return sysMethods(f)->xRead(sys(f), p, n, at); }
int fWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) { return sysMethods(f)->xWrite(sys(f), p, n, at); }
int fTruncate(sqlite3_file* f, sqlite3_int64 size) { return sysMethods(f)->xTruncate(sys(f), size); }
int fSync(sqlite3_file* f, int flags) { return sysMethods(f)->xSync(sys(f), flags); }
int fFileSize(sqlite3_file* f, sqlite3_int64* size) { return sysMethods(f)->xFileSize(sys(f), size); }
int fLock(sqlite3_file* f, int level) { return sysMethods(f)->xLock(sys(f), level); }
int fUnlock(sqlite3_file* f, int level) { return sysMethods(f)->xUnlock(sys(f), level); }
int fCheckReservedLock(sqlite3_file* f, int* out) { return sysMethods(f)->xCheckReservedLock(sys(f), out); }
int fFileControl(sqlite3_file* f, int op, void* arg) { return sysMethods(f)->xFileControl(sys(f), op, arg); }
int fSectorSize(sqlite3_file* f) { return sysMethods(f)->xSectorSize(sys(f)); }
// A file read as it stands is one that does not change, to SQLite: it reads
// it without log, locks or checks for changes.
int fDeviceCharacteristics(sqlite3_file* f)
{
    return sysMethods(f)->xDeviceCharacteristics(sys(f)) | (folderFile(f)->asItStands ? SQLITE_IOCAP_IMMUTABLE : 0);
}

// The shared-memory index is made by the system layer inside its first
// mapping: made here first (not by a process that may only read the
// database).
int fShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    FolderFile* ff = folderFile(f);
    if (!ff->shmMade && ff->name) {
        ff->shmMade = true;
        const QString database = QFile::decodeName(QByteArray(ff->name));
        const folderfiles::Likeness like = folderfiles::of(database);
        if (like.known && !mayOnlyRead(database))
            folderfiles::make(database + QStringLiteral("-shm"), like);
    }
    return sysMethods(f)->xShmMap(sys(f), page, size, extend, out);
}
// A checkpoint waits while a session reads the database as its file stands.
int fShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    if ((flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE) && offset <= kFirstReadersLock &&
        kFirstReadersLock < offset + n && folderFile(f)->name &&
        readWithoutLogNow(QFile::decodeName(QByteArray(folderFile(f)->name))))
        return SQLITE_BUSY;
    return sysMethods(f)->xShmLock(sys(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f) { sysMethods(f)->xShmBarrier(sys(f)); }
int fShmUnmap(sqlite3_file* f, int deleteFlag) { return sysMethods(f)->xShmUnmap(sys(f), deleteFlag); }
int fFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return sysMethods(f)->xFetch(sys(f), at, n, out); }
int fUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return sysMethods(f)->xUnfetch(sys(f), at, p); }

// The log beside `database` holds no frame: it is missing, or too short for
// one (a frame is 24 bytes and a page of 512 at least, after the log's 32).
bool logHoldsNoFrame(const QString& database)
{
    struct stat st {};
    return ::stat(systemName(database + QStringLiteral("-wal")).constData(), &st) != 0 || st.st_size < 32 + 24 + 512;
}

// The database of the open file `ff` is in WAL mode: the file format
// numbers of its header are 2. Read through the open file: a descriptor of
// it opened and closed here would drop the locks this process holds on it.
bool inWalMode(FolderFile* ff)
{
    unsigned char header[20] = {};
    return sysMethods(&ff->base)->xRead(ff->system, header, sizeof header, 0) == SQLITE_OK && header[18] == 2 &&
           header[19] == 2;
}

// A database in WAL mode that this process may only read, whose log and
// shared-memory index are not there to read, is read as its file stands:
// SQLite reads such a database only through them, and would make them,
// this process's own. That is sound while the log holds no frame (the file
// holds all that was committed) and nobody changes the file: the session
// holds its shared lock, which keeps a last session from copying its log
// into it as it leaves and anyone from leaving WAL mode, and in a data
// folder the readers' mark, which keeps every writer's checkpoint from
// copying its log into it; both taken, it must still be so. Once the two
// are there the database is read through them, attached again
// (SqliteFolderVfs.h). False, holding nothing, when it is not read so.
bool readAsItStands(FolderFile* ff, const QString& database)
{
    if (!mayOnlyRead(database) || readableThroughLog(database) || !logHoldsNoFrame(database) || !inWalMode(ff))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + LockWaitTimeout();
    int rc;
    while ((rc = sysMethods(&ff->base)->xLock(ff->system, SQLITE_LOCK_SHARED)) == SQLITE_BUSY &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (rc != SQLITE_OK)
        return false;
    if (ofDataFolder(database)) {
        ff->readersMark = folderfiles::open(readersMarkOf(database), O_RDONLY, folderfiles::of(database));
        while (ff->readersMark >= 0 && ::flock(ff->readersMark, LOCK_SH | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                ::close(std::exchange(ff->readersMark, -1));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // without a mark only where nobody writes: a file system mounted read-only
    const bool marked = ff->readersMark >= 0 || !ofDataFolder(database) ||
                        (::faccessat(AT_FDCWD, systemName(database).constData(), W_OK, AT_EACCESS) != 0 && errno == EROFS);
    if (marked && logHoldsNoFrame(database) && !readableThroughLog(database) && inWalMode(ff))
        return true;
    if (ff->readersMark >= 0)
        ::close(std::exchange(ff->readersMark, -1));
    sysMethods(&ff->base)->xUnlock(ff->system, SQLITE_LOCK_NONE);
    return false;
}

// A log or shared-memory index of `database` that a session that writes it
// could not go on with: one this process may not write (a process that
// could only read the database made it: an older version's), or another
// user's without the database's group and permissions, which lets others
// than the database's writers write it (the database's were changed since,
// it was made before they were given). Awaited first while another member
// makes it.
bool unfitSide(const QString& side, const folderfiles::Likeness& like)
{
    folderfiles::awaitMaker(side, like);
    struct stat st {};
    const QByteArray path = systemName(side);
    if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return ::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0 ||
           (st.st_uid != ::geteuid() && (st.st_gid != like.gid || (st.st_mode & 0777) != (like.mode & 0777)));
}

// A session that writes the database, meeting such a log or index beside it,
// sets both aside (said in the log) when nobody uses the database (it holds
// the file's exclusive lock: every session of it holds the shared one, and
// none opens it meanwhile) and the log holds no frame (nothing committed is
// in it alone): SQLite makes them anew, as the folder's. Else they stay as
// they are.
void setAsideUnfitSides(FolderFile* ff, const QString& database)
{
    const folderfiles::Likeness like = folderfiles::of(database);
    const QString sides[] = {database + QStringLiteral("-wal"), database + QStringLiteral("-shm")};
    if (!like.known || (!unfitSide(sides[0], like) && !unfitSide(sides[1], like)))
        return;
    const sqlite3_io_methods* m = sysMethods(&ff->base);
    if (m->xLock(ff->system, SQLITE_LOCK_SHARED) == SQLITE_OK && m->xLock(ff->system, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK &&
        logHoldsNoFrame(database))
        for (const QString& side : sides) {
            const QString aside = folderfiles::setAside(side, [&] { return QFileInfo::exists(side); });
            if (!aside.isEmpty())
                qCWarning(lcFolderLayer).noquote()
                    << QStringLiteral("The file %1, which not only the writers of its database may write or which "
                                      "this user may not write, was set aside as %2 and is made anew.")
                           .arg(side, aside);
        }
    m->xUnlock(ff->system, SQLITE_LOCK_NONE);
}

int folderOpen(sqlite3_vfs*, const char* zName, sqlite3_file* file, int flags, int* outFlags)
{
    FolderFile* ff = folderFile(file);
    ff->system = reinterpret_cast<sqlite3_file*>(ff + 1);
    ff->system->pMethods = nullptr;
    ff->name = zName;
    ff->shmMade = false;
    ff->readersMark = -1;
    ff->asItStands = false;
    if (zName)
        makeBefore(zName, flags);
    int opened = 0;
    const int rc = g_system->xOpen(g_system, zName, ff->system, flags, &opened);
    if (outFlags)
        *outFlags = opened;
    const sqlite3_io_methods* m = ff->system->pMethods;
    ff->base.pMethods = m ? &g_methods[std::clamp(m->iVersion, 1, 3) - 1] : nullptr;
    if (rc != SQLITE_OK || !zName || !(flags & SQLITE_OPEN_MAIN_DB))
        return rc;
    const QString path = QFile::decodeName(QByteArray(zName));
    if (opened & SQLITE_OPEN_READONLY) {
        ff->asItStands = readAsItStands(ff, path);
    } else if (opened & SQLITE_OPEN_READWRITE) {
        setAsideUnfitSides(ff, path);
        // Kept when the last session leaves (emptied, SqliteBackend.cpp):
        // those who may only read the database read through them.
        if (ofDataFolder(path) && someMayOnlyRead(path)) {
            int on = 1;
            m->xFileControl(ff->system, SQLITE_FCNTL_PERSIST_WAL, &on);
        }
    }
    return rc;
}

// The rest of the layer is the system's, handed the system's layer.
int vDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_system->xDelete(g_system, name, syncDir); }
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_system->xAccess(g_system, name, flags, out); }
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_system->xFullPathname(g_system, name, n, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name) { return g_system->xDlOpen(g_system, name); }
void vDlError(sqlite3_vfs*, int n, char* out) { g_system->xDlError(g_system, n, out); }
void (*vDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return g_system->xDlSym(g_system, handle, symbol); }
void vDlClose(sqlite3_vfs*, void* handle) { g_system->xDlClose(g_system, handle); }
int vRandomness(sqlite3_vfs*, int n, char* out) { return g_system->xRandomness(g_system, n, out); }
int vSleep(sqlite3_vfs*, int micro) { return g_system->xSleep(g_system, micro); }
int vCurrentTime(sqlite3_vfs*, double* out) { return g_system->xCurrentTime(g_system, out); }
int vGetLastError(sqlite3_vfs*, int n, char* out) { return g_system->xGetLastError(g_system, n, out); }
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_system->xCurrentTimeInt64(g_system, out); }
int vSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return g_system->xSetSystemCall(g_system, name, call);
}
sqlite3_syscall_ptr vGetSystemCall(sqlite3_vfs*, const char* name) { return g_system->xGetSystemCall(g_system, name); }
const char* vNextSystemCall(sqlite3_vfs*, const char* name) { return g_system->xNextSystemCall(g_system, name); }

}  // namespace

bool readableThroughLog(const QString& database)
{
    for (const char* side : {"-wal", "-shm"})
        if (::faccessat(AT_FDCWD, systemName(database + QLatin1String(side)).constData(), R_OK, AT_EACCESS) != 0)
            return false;
    return true;
}

bool readsAsItStands(sqlite3* db, const char* schema)
{
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f)
        return false;
    for (const sqlite3_io_methods& ours : g_methods)
        if (f->pMethods == &ours)
            return folderFile(f)->asItStands;
    return false;
}

void installSqliteFolderVfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_system = sqlite3_vfs_find(nullptr);
        if (!g_system)
            return;
        if (g_system->iVersion >= 3) {
            g_systemOpen = reinterpret_cast<int (*)(const char*, int, int)>(g_system->xGetSystemCall(g_system, "open"));
            if (g_systemOpen)
                g_system->xSetSystemCall(g_system, "open", reinterpret_cast<sqlite3_syscall_ptr>(folderSystemOpen));
        }
        const sqlite3_io_methods methods{3,
                                         fClose,
                                         fRead,
                                         fWrite,
                                         fTruncate,
                                         fSync,
                                         fFileSize,
                                         fLock,
                                         fUnlock,
                                         fCheckReservedLock,
                                         fFileControl,
                                         fSectorSize,
                                         fDeviceCharacteristics,
                                         fShmMap,
                                         fShmLock,
                                         fShmBarrier,
                                         fShmUnmap,
                                         fFetch,
                                         fUnfetch};
        for (int v = 1; v <= 3; ++v) {
            g_methods[v - 1] = methods;
            g_methods[v - 1].iVersion = v;
        }
        g_folder = sqlite3_vfs{};
        g_folder.iVersion = std::min(g_system->iVersion, 3);
        g_folder.szOsFile = int(sizeof(FolderFile)) + g_system->szOsFile;
        g_folder.mxPathname = g_system->mxPathname;
        g_folder.zName = "voskelt-folder";
        g_folder.xOpen = folderOpen;
        g_folder.xDelete = vDelete;
        g_folder.xAccess = vAccess;
        g_folder.xFullPathname = vFullPathname;
        g_folder.xDlOpen = vDlOpen;
        g_folder.xDlError = vDlError;
        g_folder.xDlSym = vDlSym;
        g_folder.xDlClose = vDlClose;
        g_folder.xRandomness = vRandomness;
        g_folder.xSleep = vSleep;
        g_folder.xCurrentTime = vCurrentTime;
        g_folder.xGetLastError = vGetLastError;
        if (g_folder.iVersion >= 2)
            g_folder.xCurrentTimeInt64 = vCurrentTimeInt64;
        if (g_folder.iVersion >= 3) {
            g_folder.xSetSystemCall = vSetSystemCall;
            g_folder.xGetSystemCall = vGetSystemCall;
            g_folder.xNextSystemCall = vNextSystemCall;
        }
        sqlite3_vfs_register(&g_folder, 1);
    });
}

}  // namespace db
