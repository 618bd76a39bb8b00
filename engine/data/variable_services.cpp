#include "engine/data/variable_services.h"

#include <atomic>

#include "engine/data/variable_context.h"

using platform::UString;
using platform::UStringView;

namespace {

const CVariableServices kDefaults;
std::atomic<const CVariableServices*> g_services{nullptr};

}  // namespace

CVariableServices::~CVariableServices() = default;

UString CVariableServices::GetRecordFieldValue(const CVariableContext& doc, int record, UStringView fieldName,
                                               int column) const {
  return doc.GetRecordFieldValue(record, fieldName, column);
}

int CVariableContext::FindNamedVarColumn(UStringView) const {
  return -1;
}

bool CVariableContext::GetNamedVarFieldText(int, int, UString&) const {
  return false;
}

int CVariableServices::FindNamedVarColumn(const CVariableContext& doc, UStringView name) const {
  return doc.FindNamedVarColumn(name);
}

bool CVariableServices::GetNamedVarFieldText(const CVariableContext& doc, int row, int column,
                                             UString& text) const {
  return doc.GetNamedVarFieldText(row, column, text);
}

bool CVariableServices::FormatPrinterClock(const CVariableContext&, const CVariableDependent*, bool, int,
                                           std::time_t, UString&) const {
  return false;
}

CScriptEngine* CVariableServices::PrintScriptEngine(const CVariableContext& doc) const {
  return doc.PrintScriptEngine();
}

std::time_t CVariableServices::Now() const {
  return std::time(nullptr);
}

void SetVariableServices(const CVariableServices* services) {
  g_services.store(services);
}

const CVariableServices& GetVariableServices() {
  const CVariableServices* s = g_services.load();
  return s != nullptr ? *s : kDefaults;
}
