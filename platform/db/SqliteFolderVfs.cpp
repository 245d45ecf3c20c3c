#include "platform/db/SqliteFolderVfs.h"

#include "platform/db/FolderFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>

namespace db {

namespace {

sqlite3_vfs* g_system = nullptr;
sqlite3_vfs g_folder;
sqlite3_io_methods g_methods[3];

// An open file: the system layer's file follows it in the same memory.
struct FolderFile {
    sqlite3_file base;
    sqlite3_file* system;
    const char* name;  // SQLite keeps it until the file is closed
    bool shmMade;
};

FolderFile* folderFile(sqlite3_file* f) { return reinterpret_cast<FolderFile*>(f); }
sqlite3_file* sys(sqlite3_file* f) { return folderFile(f)->system; }
const sqlite3_io_methods* sysMethods(sqlite3_file* f) { return sys(f)->pMethods; }

// What SQLite is about to open is made first when missing, as a file of the
// folder: a journal or log with its database's likeness, a new database of
// a data folder with master.db's.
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
        if (like.known)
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
// between its making and its opening is made again.
int folderSystemOpen(const char* zName, int flags, int mode)
{
    if (!(flags & O_CREAT) || (flags & O_EXCL) || !zName)
        return g_systemOpen(zName, flags, mode);
    const QString path = QFile::decodeName(QByteArray(zName));
    const QString database = databaseOfSide(path);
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

int fClose(sqlite3_file* f) { return sysMethods(f)->xClose(sys(f)); }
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
int fDeviceCharacteristics(sqlite3_file* f) { return sysMethods(f)->xDeviceCharacteristics(sys(f)); }

// The shared-memory index is made by the system layer inside its first
// mapping: made here first.
int fShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    FolderFile* ff = folderFile(f);
    if (!ff->shmMade && ff->name) {
        ff->shmMade = true;
        const QString database = QFile::decodeName(QByteArray(ff->name));
        const folderfiles::Likeness like = folderfiles::of(database);
        if (like.known)
            folderfiles::make(database + QStringLiteral("-shm"), like);
    }
    return sysMethods(f)->xShmMap(sys(f), page, size, extend, out);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) { return sysMethods(f)->xShmLock(sys(f), offset, n, flags); }
void fShmBarrier(sqlite3_file* f) { sysMethods(f)->xShmBarrier(sys(f)); }
int fShmUnmap(sqlite3_file* f, int deleteFlag) { return sysMethods(f)->xShmUnmap(sys(f), deleteFlag); }
int fFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return sysMethods(f)->xFetch(sys(f), at, n, out); }
int fUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return sysMethods(f)->xUnfetch(sys(f), at, p); }

int folderOpen(sqlite3_vfs*, const char* zName, sqlite3_file* file, int flags, int* outFlags)
{
    FolderFile* ff = folderFile(file);
    ff->system = reinterpret_cast<sqlite3_file*>(ff + 1);
    ff->system->pMethods = nullptr;
    ff->name = zName;
    ff->shmMade = false;
    if (zName)
        makeBefore(zName, flags);
    const int rc = g_system->xOpen(g_system, zName, ff->system, flags, outFlags);
    const sqlite3_io_methods* m = ff->system->pMethods;
    ff->base.pMethods = m ? &g_methods[std::clamp(m->iVersion, 1, 3) - 1] : nullptr;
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
