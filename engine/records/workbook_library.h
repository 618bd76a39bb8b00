// The workbook libraries (libzip and expat for .xlsx files, libfreexl for
// .xls files, libxlsxwriter for writing .xlsx files) are reached through a
// module of their own (libkorvane-workbooks.so, beside the platform
// library), opened when a workbook is first read or written: a program that
// never opens one never maps them.
#pragma once

#include <expat.h>
#include <freexl.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <string>

// Each library's calls, named as the library names them without its prefix
// ("zip_", "XML_", "freexl_"; libxlsxwriter's "workbook_", "worksheet_" and
// "lxw_").
struct ZipCalls {
  decltype(&zip_open) open;
  decltype(&zip_open_from_source) open_from_source;
  decltype(&zip_source_buffer_create) source_buffer_create;
  decltype(&zip_source_free) source_free;
  decltype(&zip_error_init) error_init;
  decltype(&zip_error_fini) error_fini;
  decltype(&zip_discard) discard;
  decltype(&zip_name_locate) name_locate;
  decltype(&zip_stat_init) stat_init;
  decltype(&zip_stat_index) stat_index;
  decltype(&zip_fopen_index) fopen_index;
  decltype(&zip_fread) fread;
  decltype(&zip_fclose) fclose;
};

struct ExpatCalls {
  decltype(&XML_ParserCreate) ParserCreate;
  decltype(&XML_ParserFree) ParserFree;
  decltype(&XML_SetUserData) SetUserData;
  decltype(&XML_SetElementHandler) SetElementHandler;
  decltype(&XML_SetCharacterDataHandler) SetCharacterDataHandler;
  decltype(&XML_SetEntityDeclHandler) SetEntityDeclHandler;
  decltype(&XML_GetBuffer) GetBuffer;
  decltype(&XML_ParseBuffer) ParseBuffer;
  decltype(&XML_StopParser) StopParser;
  decltype(&XML_GetErrorCode) GetErrorCode;
  decltype(&XML_ErrorString) ErrorString;
};

struct FreexlCalls {
  decltype(&freexl_open) open;
  decltype(&freexl_close) close;
  decltype(&freexl_get_info) get_info;
  decltype(&freexl_get_worksheet_name) get_worksheet_name;
  decltype(&freexl_select_active_worksheet) select_active_worksheet;
  decltype(&freexl_worksheet_dimensions) worksheet_dimensions;
  decltype(&freexl_get_cell_value) get_cell_value;
};

struct XlsxWriterCalls {
  decltype(&workbook_new_opt) new_opt;
  decltype(&workbook_validate_sheet_name) validate_sheet_name;
  decltype(&workbook_add_worksheet) add_worksheet;
  decltype(&workbook_close) close;
  decltype(&worksheet_write_string) write_string;
  decltype(&worksheet_write_number) write_number;
  decltype(&lxw_strerror) strerror;
};

struct WorkbookCalls {
  ZipCalls zip;
  ExpatCalls expat;
  FreexlCalls freexl;
  XlsxWriterCalls writer;
};

inline constexpr char kWorkbookModule[] = "libkorvane-workbooks.so";
inline constexpr char kWorkbookCallsEntry[] = "KvzWorkbookCalls";

// The calls, the module loaded on the first use; null, with the reason in
// *error when given, when it cannot be loaded.
const WorkbookCalls* WorkbookLibrary(std::string* error = nullptr);
