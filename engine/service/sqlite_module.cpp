// The module that links SQLite for the local stores (see sqlite_library.h).
#include "engine/service/sqlite_library.h"
#include "platform/base/module_calls_entry.h"

namespace {

// One SQLite function per field of SqliteCalls; the designated initializers must follow the field
// order, and a field left out here would stay null.
const SqliteCalls kCalls = {
    .open16 = sqlite3_open16,
    .close = sqlite3_close,
    .busy_timeout = sqlite3_busy_timeout,
    .errmsg16 = sqlite3_errmsg16,
    .prepare16 = sqlite3_prepare16,
    .bind_text16 = sqlite3_bind_text16,
    .bind_int = sqlite3_bind_int,
    .step = sqlite3_step,
    .finalize = sqlite3_finalize,
    .column_count = sqlite3_column_count,
    .column_type = sqlite3_column_type,
    .column_name16 = sqlite3_column_name16,
    .column_int = sqlite3_column_int,
    .column_double = sqlite3_column_double,
    .column_text16 = sqlite3_column_text16,
};

}  // namespace

// Exports the table under the same name that kSqliteCallsEntry holds, which SqliteLibrary looks
// up.
KVZ_MODULE_CALLS_ENTRY(KvzSqliteCalls, kCalls)
