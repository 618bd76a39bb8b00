// Shared pieces of the variable tests: services with a settable clock and
// records, installed for the life of one object.
#pragma once

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "engine/data/variable_services.h"
#include "platform/text/ustring.h"

namespace kvztest {

class FakeVariableServices : public CVariableServices {
 public:
  FakeVariableServices() { SetVariableServices(this); }
  ~FakeVariableServices() override { SetVariableServices(nullptr); }

  platform::UString GetRecordFieldValue(const CVariableContext&, int record, platform::UStringView name,
                                        int column) const override {
    if (record < 1 || record > static_cast<int>(records.size())) return platform::UString();
    const auto& row = records[record - 1];
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
      if (fieldNames[i] == name && i < row.size()) return row[i];
    }
    return column >= 0 && column < static_cast<int>(row.size()) ? row[column] : platform::UString();
  }
  int FindNamedVarColumn(const CVariableContext&, platform::UStringView name) const override {
    for (std::size_t i = 0; i < tableNames.size(); ++i) {
      if (platform::EqualsNoCase(tableNames[i], name)) return static_cast<int>(i);
    }
    return -1;
  }
  bool GetNamedVarFieldText(const CVariableContext&, int row, int column,
                            platform::UString& text) const override {
    if (row < 0 || row >= static_cast<int>(tableRows.size())) return false;
    if (column < 0 || column >= static_cast<int>(tableRows[row].size())) return false;
    text = tableRows[row][column];
    return true;
  }
  std::time_t Now() const override { return now; }
  CScriptEngine* PrintScriptEngine(const CVariableContext&) const override { return printEngine; }

  std::time_t now = 0;
  CScriptEngine* printEngine = nullptr;
  std::vector<platform::UString> fieldNames;
  std::vector<std::vector<platform::UString>> records;
  std::vector<platform::UString> tableNames;
  std::vector<std::vector<platform::UString>> tableRows;
};

}  // namespace kvztest
