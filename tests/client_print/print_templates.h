// Label templates the print client's tests open: keyboard variables shown
// by text objects, a Code 128 of the first value, print-time input items,
// an optional data connection to a delimited text file, and the printer
// the template names.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kvztest {

struct PrintTemplateOptions {
  // Label size in hundredths of a millimetre, and label columns.
  int label_width = 6000;
  int label_height = 4000;
  int columns = 1;
  // Keyboard variables: share name (empty: an unnamed variable) and its
  // value. Each is shown by a text object of its own.
  std::vector<std::pair<std::string, std::string>> variables;
  // Print-time input items: prompt and variable name.
  std::vector<std::pair<std::string, std::string>> inputs;
  // A Code 128 of the first variable (of the record field when
  // data_file is set).
  bool barcode = true;
  // A comma-separated file whose first line names the columns; a database
  // variable "Code" takes the first column.
  std::string data_file;
  // The printer the template names, and its command language (the engine's
  // code: 1 ZPL II, 11 EPL2).
  std::string printer;
  int language = 1;
};

// The template's XML text.
std::string PrintTemplateXml(const PrintTemplateOptions& options);

// `count` records "Code" REC1 ... RECn as a comma-separated file in a new
// temporary folder; its path.
std::string WriteRecordFile(int count);

// One template of a member's print list with the XML the service sends for
// it.
struct ListedTemplate {
  std::string id;
  std::string name;
  std::string xml;
};

// The stand-in service's script whose template store holds the member's
// print list (one account, tests/client/client_test_support.h), with more
// script members given as their text (`"status500_procs":[...]`).
std::string PrintListScript(const std::vector<ListedTemplate>& templates, int user_id,
                            const std::string& members = "");

}  // namespace kvztest
