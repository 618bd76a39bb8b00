// Content of label objects built from their variables, display templates and
// the questions the print processor asks an object before and while it
// prints.
#include <algorithm>

#include "engine/core/text_codecs.h"
#include "engine/data/label_no.h"
#include "engine/data/variable.h"
#include "engine/format/label_format.h"
#include "engine/format/page_format.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/object_services.h"
#include "platform/base/muldiv.h"

using platform::UString;
using platform::UStringView;

namespace {

// Page and label format of an object, or the defaults for an object that
// is in no layer.
const CPageFormat& PageOf(const CDrawObj& obj) {
  static const CPageFormat defaults;
  const CPageFormat* page = obj.PageFormat();
  return page != nullptr ? *page : defaults;
}

const CLabelFormat& LabelOf(const CDrawObj& obj) {
  static const CLabelFormat defaults;
  const CLabelFormat* format = obj.LabelFormat();
  return format != nullptr ? *format : defaults;
}

// True when a serial's values change their length over the labels of a
// run. A printer counts a serial field within the digits of its start
// value (the field keeps its width, so 99 steps on to 00), while the
// serial's own values grow (99, 100): such a run cannot leave the counting
// to the printer.
bool SerialChangesWidth(CVariable& v, const CPageFormat& page) {
  if (page.m_total <= 1) return false;
  const long long copies = std::max(page.m_copy, 1);
  const CLabelNo first(0, 0, 0);
  const CLabelNo last(platform::SaturateToInt((page.m_total - 1LL) * copies), page.m_total - 1, 0);
  return v.GetPrintValue(&first, nullptr).size() != v.GetPrintValue(&last, nullptr).size();
}

}  // namespace

bool IsPrinterInputVariable(const CVariable& v) {
  return v.m_kind == CVariable::kKeyboard || (v.m_kind == CVariable::kSerial && v.m_serealsrc == 1);
}

UString CDrawObj::GetDisplayText(int /*unused*/) {
  // Most objects show one variable: its value is taken over, not copied.
  UString text = m_variables.size() == 1 ? m_variables.front()->GetCurrentValue(this) : UString();
  if (m_variables.size() > 1) {
    for (CVariable* v : m_variables) text += v->GetCurrentValue(this);
  }
  if (text.empty()) text = u" ";
  return text;
}

UString CDrawObj::GetLabelValue(const CLabelNo* label, int /*unused*/) {
  UString text;
  AppendVariableValues(label, text);
  return text;
}

void CDrawObj::ReadLabelValue(const CLabelNo* label, UString& out) {
  out.clear();
  AppendVariableValues(label, out);
}

void CDrawObj::AppendVariableValues(const CLabelNo* label, UString& out) {
  for (CVariable* v : m_variables) out += v->PrintValueRef(label, this);
}

std::string CDrawObj::GetLabelValueAnsi(const CLabelNo* label, int unused) {
  return WideToAnsiCString(GetLabelValue(label, unused));
}

UString CDrawObj::ApplyTemplate(UStringView pattern, UStringView value) const {
  UString out;
  if (value.empty()) return out;
  std::size_t i = 0;
  for (char16_t c : pattern) {
    if (c == u'?') {
      out += value[i++];
    } else {
      out += c;
    }
    if (i >= value.size()) break;
  }
  if (i < value.size()) out.append(value.substr(i));
  return out;
}

int CDrawObj::GetValueVariation() {
  int result = 0;
  for (std::size_t index = 0; index < m_variables.size(); ++index) {
    CVariable& v = *m_variables[index];
    if (v.m_kind == CVariable::kSerial) {
      if (v.m_serealreptype == 1) {
        result = 4;
      } else if (result == 0 && index == 0 && v.m_serialtype == 0) {
        // Labels per counter step across the columns of a row: a printer
        // counter can only step once per row of labels.
        const long long s = static_cast<long long>(PageOf(*this).m_copy) * v.m_serialrepeat;
        const long long c = LabelOf(*this).m_cols;
        result = 2;
        if (c != 0) {
          if (s % c == 0 && s / c > 0) {
            m_repeatCount = platform::SaturateToInt(s / c);
            result = 1;
          } else if (s % c != 0 && s <= c && s != 0 && c % s == 0) {
            m_repeatCount = 1;
            result = 1;
          }
        }
        if (result == 1 && SerialChangesWidth(v, PageOf(*this))) result = 2;
      } else {
        result = 2;
      }
    } else if (v.m_kind == CVariable::kDatabase || v.m_kind == CVariable::kScript) {
      result = PageOf(*this).m_total == 1 ? 0 : 2;
    }
    if (v.IsBoundToRecordColumn()) result = 2;
  }
  return result;
}

bool CDrawObj::IsPrinterVariableField() const {
  const CPageFormat& page = PageOf(*this);
  return page.UsesFormFlag() && m_variables.size() == 1 && m_outputMode == 0 &&
         IsPrinterInputVariable(*m_variables.front());
}

bool CDrawObj::IsPrinterClockField() const {
  const CPrnCapabilityQuery* processor = ServicesOf(Document()).processor;
  if (processor == nullptr || processor->QueryFeature17(0) == 0) return false;
  if (m_variables.size() != 1) return false;
  const CVariable& v = *m_variables.front();
  return (v.m_kind == CVariable::kDate || v.m_kind == CVariable::kTime) && v.m_usertc == 1;
}

int CDrawObj::AssignPrinterFieldNumber(int& counter) {
  if (m_printerField != -1) return m_printerField;
  if (m_variables.size() == 1 && IsPrinterInputVariable(*m_variables.front())) {
    CVariable& v = *m_variables.front();
    if (v.m_printerField == -1) v.m_printerField = counter++;
    m_printerField = v.m_printerField;
  } else {
    m_printerField = counter++;
  }
  return m_printerField;
}

UString CDrawObj::GetPrinterFieldPrompt() const {
  for (const CVariable* v : m_variables) {
    UString prompt;
    if (IsPrinterInputVariable(*v)) {
      prompt = v->m_keyboardprompt;
    } else if (v->m_kind == CVariable::kSerial) {
      prompt = platform::Format(u"Count%d:", m_printerField);
    }
    if (!prompt.empty()) return prompt;
  }
  return {};
}

LabelRect CDrawObj::GetClippedRect(const LabelRect& cell) const {
  LabelRect r = m_rect.Normalized();
  if (r.bottom == r.top && r.bottom < INT32_MAX) ++r.bottom;
  if (r.right == r.left && r.right < INT32_MAX) ++r.right;
  const LabelRect c = cell.Normalized();
  LabelRect i{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
              std::min(r.bottom, c.bottom)};
  return i.IsEmpty() ? LabelRect{} : i;
}
