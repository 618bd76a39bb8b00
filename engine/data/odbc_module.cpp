// The module that links unixODBC for ODBC tables (see odbc_library.h).
#include "engine/data/odbc_library.h"
#include "platform/base/module_calls_entry.h"

namespace {

const OdbcCalls kCalls = {
    .AllocHandle = SQLAllocHandle,
    .FreeHandle = SQLFreeHandle,
    .SetEnvAttr = SQLSetEnvAttr,
    .SetConnectAttr = SQLSetConnectAttr,
    .DriverConnectW = SQLDriverConnectW,
    .Disconnect = SQLDisconnect,
    .GetInfoW = SQLGetInfoW,
    .SetStmtAttr = SQLSetStmtAttr,
    .ExecDirectW = SQLExecDirectW,
    .NumResultCols = SQLNumResultCols,
    .DescribeColW = SQLDescribeColW,
    .Fetch = SQLFetch,
    .GetData = SQLGetData,
    .GetDiagRec = SQLGetDiagRec,
};

}  // namespace

KVZ_MODULE_CALLS_ENTRY(KvzOdbcCalls, kCalls)
