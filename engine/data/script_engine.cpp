#include "engine/data/script_engine.h"

#include <new>

#include "engine/core/engine_resources.h"
#include "engine/data/script_events.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/script_engine.h"

using platform::UString;
using platform::UStringView;
namespace script = platform::script;

namespace {

// What the script engine reports for an error it has already described to
// its site.
constexpr unsigned long kScriptReported = 0x80020101UL;

}  // namespace

CScriptEngine::CScriptEngine() = default;

CScriptEngine::~CScriptEngine() = default;

bool CScriptEngine::StartEngine() {
  m_errors.clear();
  m_variableFailure.clear();
  m_engine.reset();
  m_stopped = false;
  try {
    m_engine = std::make_unique<script::ScriptEngine>();
  } catch (const std::bad_alloc&) {
    ReportFailure(0x8007000EUL, u"Scripting Engine (VBScript.dll) not started");
    return false;
  }
  m_engine->SetLimits(m_limits ? *m_limits : script::ScriptLimits{});
  m_engine->SetDialogs(GetScriptDialogs());
  return true;
}

bool CScriptEngine::IsRunning() const {
  return m_engine != nullptr && !m_stopped;
}

bool CScriptEngine::ParseScriptText(UStringView text) {
  if (!IsRunning()) return false;
  script::ScriptError error;
  if (m_engine->AddCode(text, &error)) return true;
  ReportError(error);
  ReportFailure(kScriptReported, error.syntax ? u"Error parsing script text" : u"Error running the script");
  return false;
}

bool CScriptEngine::AddScript(UStringView text) {
  return ParseScriptText(UString(text));
}

void CScriptEngine::StopEngine() {
  m_engine.reset();
  m_stopped = false;
}

bool CScriptEngine::HasFunction(UStringView name) const {
  return IsRunning() && m_engine->HasName(name);
}

int CScriptEngine::CallFunction(UStringView name, UString& result, int argument) {
  if (!HasFunction(name)) return 0;
  std::optional<int32_t> arg;
  if (argument != -1) arg = argument;
  script::Variant value;
  script::ScriptError error;
  if (!m_engine->Call(name, arg, &value, &error)) {
    ReportError(error);
    return 0;
  }
  // The caller takes the result as text; a result that has none (Null, an
  // array) fails the call as the conversion would.
  try {
    result = script::ToText(value);
  } catch (const script::ScriptException& e) {
    script::ScriptError conversion;
    conversion.number = e.number;
    conversion.description = e.description;
    ReportError(conversion);
    return 0;
  }
  return 1;
}

bool CScriptEngine::SetTextGlobal(const char16_t* name, const UString& value) {
  return m_engine->SetGlobal(name, script::Variant::String(value));
}

bool CScriptEngine::SetPrintVariables() {
  if (!IsRunning()) return false;
  bool ok = SetTextGlobal(u"V_PAGE", platform::Format(u"%d", m_page));
  ok = SetTextGlobal(u"V_COPY", platform::Format(u"%d", m_copy)) && ok;
  ok = SetTextGlobal(u"V_ROW", platform::Format(u"%d", m_row)) && ok;
  ok = SetTextGlobal(u"V_COL", platform::Format(u"%d", m_column)) && ok;
  ok = SetTextGlobal(u"V_LABELNO", platform::Format(u"%d", m_labelNo)) && ok;
  ok = SetTextGlobal(u"V_TOTALLABELS", platform::Format(u"%d", m_totalLabels)) && ok;
  ok = SetTextGlobal(u"V_STARTNO", platform::Format(u"%d", m_startNo)) && ok;
  ok = SetTextGlobal(u"V_TITLE", m_title) && ok;
  ok = SetTextGlobal(u"V_PRINTER", m_printer) && ok;
  ok = SetTextGlobal(u"V_PRINTTOTAL", platform::Format(u"%d", m_printTotal)) && ok;
  return ok;
}

bool CScriptEngine::SetLabelVariables() {
  if (!IsRunning()) return false;
  bool ok = SetTextGlobal(u"V_PAGE", platform::Format(u"%d", m_page));
  ok = SetTextGlobal(u"V_COPY", platform::Format(u"%d", m_copy)) && ok;
  ok = SetTextGlobal(u"V_ROW", platform::Format(u"%d", m_row)) && ok;
  ok = SetTextGlobal(u"V_COL", platform::Format(u"%d", m_column)) && ok;
  ok = SetTextGlobal(u"V_LABELNO", platform::Format(u"%d", m_labelNo)) && ok;
  ok = SetTextGlobal(u"V_PRINTTOTAL", platform::Format(u"%d", m_printTotal)) && ok;
  return ok;
}

bool CScriptEngine::SetScriptVariable(UStringView name, UStringView value) {
  if (!IsRunning() || !IsIdentifierName(name)) return false;
  // A value never replaces a function of the script (a variable named like
  // a helper function would otherwise hide it from every later script).
  if (m_engine->HasProcedure(name)) return false;
  return m_engine->SetGlobal(name, script::Variant::String(UString(value)));
}

int CScriptEngine::GetTotalLabels() const {
  if (!HasFunction(u"V_TOTALLABELS")) return -1;
  script::Variant value;
  if (!m_engine->GetGlobal(u"V_TOTALLABELS", &value)) return -1;
  try {
    const int32_t total = script::ToLong(value);
    return total < 1 ? 0 : total;
  } catch (const script::ScriptException&) {
    return -1;
  }
}

UString CScriptEngine::GetErrorText() const {
  UString text;
  for (const UString& entry : m_errors) {
    if (!text.empty()) text += u'\n';
    text += entry;
  }
  return text;
}

void CScriptEngine::NoteVariableFailure(UStringView variable, std::size_t firstError) {
  if (!m_variableFailure.empty()) return;
  if (firstError >= m_errors.size()) firstError = 0;
  UString errors;
  for (std::size_t i = firstError; i < m_errors.size(); ++i) {
    if (!errors.empty()) errors += u"; ";
    errors += m_errors[i];
  }
  if (errors.empty()) errors = u"the script engine is not running";
  m_variableFailure = u"变量“" + UString(variable) + u"”的脚本出错：" + errors;
}

bool CScriptEngine::TakeVariableFailure(UString& reason) {
  if (m_variableFailure.empty()) return false;
  reason = std::move(m_variableFailure);
  m_variableFailure.clear();
  return true;
}

void CScriptEngine::SetLimits(const script::ScriptLimits& limits) {
  if (m_limits) {
    *m_limits = limits;
  } else {
    m_limits = std::make_unique<script::ScriptLimits>(limits);
  }
  if (m_engine) m_engine->SetLimits(limits);
}

void CScriptEngine::ReportError(const script::ScriptError& error) {
  const long line = error.line > 0 ? error.line - 1 : 0;
  const long position = error.column > 0 ? error.column - 1 : 0;
  m_errors.push_back(platform::Format(u"Script error in line %ld, position %ld", line, position));
  if (!error.source_line.empty()) m_errors.push_back(error.source_line);
  if (!error.description.empty()) m_errors.push_back(error.description);
  if (error.number == script::kErrAborted) m_stopped = true;
}

void CScriptEngine::ReportFailure(unsigned long code, const char16_t* message) {
  m_errors.push_back(platform::Format(u"COM Error: 0x%08lx\n", code) + message);
}
