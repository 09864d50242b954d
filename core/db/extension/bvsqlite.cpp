// The engine's collations (BV_ES, BV_FECHA) and functions as a loadable SQLite extension, so
// that the standard sqlite3 shell can open the embedded engine's databases and copies:
//
//   sqlite3 Brivane.mdf
//   sqlite> .load /path/to/installation/bvsqlite
//   sqlite> PRAGMA integrity_check;
#include "funcionessqlite.h"

#include <sqlite3.h>

namespace {

int cargar(sqlite3 *db, char **error)
{
    // DB_NAME() answers the main file's name without its folder and extension
    const char *file = sqlite3_db_filename(db, "main");
    QString nombre = file ? QString::fromUtf8(file) : QString();
    nombre = nombre.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    try {
        bv::db::registerSqliteFunctions(db, nombre);
    } catch (...) {
        if (error) *error = sqlite3_mprintf("no se han podido registrar las funciones del motor");
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

} // namespace

// The entry points the shell looks for: one named after the file, and the generic one.
#ifdef _WIN32
#define BV_EXPORTAR __declspec(dllexport)
#else
#define BV_EXPORTAR __attribute__((visibility("default")))
#endif

extern "C" {
BV_EXPORTAR int sqlite3_bvsqlite_init(sqlite3 *db, char **error, const void *) { return cargar(db, error); }
BV_EXPORTAR int sqlite3_extension_init(sqlite3 *db, char **error, const void *) { return cargar(db, error); }
}
