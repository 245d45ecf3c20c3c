#pragma once
// SQLite's file layer as the data folders need it (internal to platform/db):
// the system's own, with the files SQLite makes beside a database (its
// write-ahead log, its shared-memory index, its rollback journal) and a new
// database of a data folder made first as FolderFiles.h makes them, so that
// each takes the group of the folder's databases and its database's
// permissions, whichever user makes it. SQLite alone gives them the
// permissions but the maker's own group, which the others of a folder
// shared through a group may not write: they could not sign in, nor write,
// while the first user was signed in.
namespace db {

// Makes it the default of the process (once; every later call does nothing):
// called before any SQLite file of a data folder is opened.
void installSqliteFolderVfs();

}  // namespace db
