// unixODBC (and the driver loader it brings) is reached through a module of
// its own (libkorvane-odbc.so, beside the platform library), opened on the
// first ODBC read: a program that never reads an ODBC table never maps it.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

// The ODBC calls of the table snapshot (odbc_snapshot.cpp), named as ODBC
// names them without the "SQL" prefix.
struct OdbcCalls {
  decltype(&SQLAllocHandle) AllocHandle;
  decltype(&SQLFreeHandle) FreeHandle;
  decltype(&SQLSetEnvAttr) SetEnvAttr;
  decltype(&SQLSetConnectAttr) SetConnectAttr;
  decltype(&SQLDriverConnectW) DriverConnectW;
  decltype(&SQLDisconnect) Disconnect;
  decltype(&SQLGetInfoW) GetInfoW;
  decltype(&SQLSetStmtAttr) SetStmtAttr;
  decltype(&SQLExecDirectW) ExecDirectW;
  decltype(&SQLNumResultCols) NumResultCols;
  decltype(&SQLDescribeColW) DescribeColW;
  decltype(&SQLFetch) Fetch;
  decltype(&SQLGetData) GetData;
  decltype(&SQLGetDiagRec) GetDiagRec;
};

inline constexpr char kOdbcModule[] = "libkorvane-odbc.so";
inline constexpr char kOdbcCallsEntry[] = "KvzOdbcCalls";

// The calls, the module loaded on the first use; null, with the reason in
// *error when given, when it cannot be loaded.
const OdbcCalls* OdbcLibrary(std::string* error = nullptr);
