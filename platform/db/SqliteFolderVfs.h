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
namespace db {

// Makes it the default of the process (once; every later call does nothing):
// called before any SQLite file of a data folder is opened.
void installSqliteFolderVfs();

}  // namespace db
