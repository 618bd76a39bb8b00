// What the programs that check which libraries a process maps do with a
// loaded engine library to use one feature at a time: open a template
// bound to a workbook or to an ODBC table, or a template address answered
// by the web service (a shared template) or by the template store and the
// service (a public template).
#pragma once

#include <string>

struct EngineExports {
  int (*open)(const char*, int*) = nullptr;
  int (*open_xml)(const char*, int*, unsigned char) = nullptr;
  int (*close)(int) = nullptr;
  unsigned char (*database_info)(int, std::string&) = nullptr;
  int (*print_labels)(const char*, const char*, const char*, const char*, int, int, int) = nullptr;
  int (*thumbnail)(int, int, int, std::string&) = nullptr;

  // Looks every export up in the loaded library; false when one is missing.
  bool Find(void* library);
};

// The web service the engine is to reach, written into the profile of the
// program's relocated home (MIROVAD_HOME) before the library loads:
// a loopback port that nothing answers, so every exchange fails at once.
bool WriteUnansweredServiceProfile();

// The text of the template `bound_template` (which has one data
// connection) bound instead by `connection`, the attributes of a
// Connection element.
std::string BoundTemplateText(const std::string& bound_template, const std::string& connection);

// Opens a template bound to the first sheet of `workbook`, with its header
// row; the open's result. *definition receives the connection's definition
// (with "loaderror" when the data did not load).
int OpenWorkbookBound(const EngineExports& engine, const std::string& bound_template,
                      const std::string& workbook, std::string* definition);
// Opens a template bound to a table of an ODBC data source nobody set up;
// the open's result (the template opens without its data).
int OpenOdbcBound(const EngineExports& engine, const std::string& bound_template);
// Opens a shared template (kind 1) or a public template (kind 2) by its
// template address; the open's result.
int OpenByAddress(const EngineExports& engine, int kind);
