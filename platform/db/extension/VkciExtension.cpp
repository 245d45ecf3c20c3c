// The program's text collation as a loadable SQLite extension, so that the
// sqlite3 shell and other SQLite tools can read and query the program's data
// files (every text column is declared COLLATE VKCI, every date-time column
// COLLATE VKDT):
//     sqlite3 data/KGENERAL.db
//     sqlite> .load /path/to/vkci
// It brings the same comparisons, like(), upper() and lower() as the program.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
// after sqlite3ext.h: the text functions reach SQLite through the host's table
#include "platform/db/SqliteTextFunctions.h"

extern "C" __attribute__((visibility("default"))) int sqlite3_vkci_init(sqlite3* db, char** pzErrMsg,
                                                                       const sqlite3_api_routines* pApi)
{
    SQLITE_EXTENSION_INIT2(pApi);
    const int rc = db::sqlitetext::registerTextFunctions(db);
    if (rc != SQLITE_OK && pzErrMsg)
        *pzErrMsg = sqlite3_mprintf("vkci: the text functions cannot be registered (%d)", rc);
    return rc;
}
