#pragma once
// SQLite's file layer as the data folders need it (internal to platform/db):
// the system's own, with the files SQLite makes beside a database (its
// write-ahead log, its shared-memory index, its rollback journal) and a new
// database of a data folder made first as FolderFiles.h makes them, so that
// a journal takes its database's group and permissions and a new database
// master.db's, whichever user makes it. SQLite alone gives them the
// permissions but the maker's own group, which the others of a folder
// shared through a group may not write: they could not sign in, nor write,
// while the first user was signed in. The system layer's own open(2) is
// replaced too, as SQLite makes a journal again whenever it opens one the
// last session of another process removed meanwhile.
//
// A process that may only read a database makes none of them: what it made
// would be its own, which those who write the database may not write (they
// could not write it after that), and which it could write into. It reads
// through those a writer made, which a writer keeps when the last session
// leaves wherever the permissions let some only read. Where they are not
// there (nobody wrote the database since they were removed), a database in
// WAL mode whose log holds no frame is read as its file stands: what was
// committed is all in it, and it is not changed meanwhile (the session holds
// its shared lock, and a mark beside it, "<database>-readers", that keeps
// every writer from copying its log into it). Its session attaches it again
// once the two are there, to read what was written since.
#include <QString>

struct sqlite3;

namespace db {

// Makes it the default of the process (once; every later call does nothing):
// called before any SQLite file of a data folder is opened.
void installSqliteFolderVfs();

// The attached database `schema` of `db` is read as its file stands.
bool readsAsItStands(sqlite3* db, const char* schema);
// The log and shared-memory index of `database` are there for this process
// to read.
bool readableThroughLog(const QString& database);

}  // namespace db
