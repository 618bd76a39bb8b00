/*
 * Keeps named, typed parameters in the order they were added, looks them up by name with ASCII
 * case folded, and writes a list as the compact JSON text sent as procparams. AddString and AddInt
 * append without checking for duplicates, so Find and the getters see only the first parameter of
 * a name. SqlProcParamsToJsonText writes parameters in order, so a later one of the same name
 * overwrites the earlier member.
 */
#include "engine/service/proc_params.h"

#include "engine/service/json_records.h"

namespace {

// Parameter and procedure names are compared with only the ASCII letters
// folded, as the stores and the web service do.
bool EqualsAsciiNoCase(platform::UStringView a, platform::UStringView b) {
  // Folding maps one code unit to one code unit, so texts of different lengths can never be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Only A to Z are lowered (plus 32), so u"@Uid" equals u"@UID", but non-ASCII letters must
    // match exactly.
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void CSqlProcParamArray::AddString(platform::UStringView name, platform::UStringView text) {
  CSqlProcHelperParam p;
  p.type = CSqlProcHelperParam::kText;
  p.name = platform::UString(name);
  p.text = platform::UString(text);
  params.push_back(std::move(p));
}

void CSqlProcParamArray::AddInt(platform::UStringView name, std::int32_t number) {
  CSqlProcHelperParam p;
  p.type = CSqlProcHelperParam::kInt;
  p.name = platform::UString(name);
  p.integer = number;
  params.push_back(std::move(p));
}

const CSqlProcHelperParam* CSqlProcParamArray::Find(platform::UStringView name) const {
  for (const CSqlProcHelperParam& p : params) {
    // The first match wins; a later parameter of the same name can't be reached through Find.
    if (EqualsAsciiNoCase(p.name, name)) return &p;
  }
  return nullptr;
}

platform::UString CSqlProcParamArray::GetText(platform::UStringView name) const {
  const CSqlProcHelperParam* p = Find(name);
  // A missing name and a parameter of another type both give an empty text, the same as an empty
  // text parameter.
  return p != nullptr && p->type == CSqlProcHelperParam::kText ? p->text : platform::UString();
}

std::int32_t CSqlProcParamArray::GetInt(platform::UStringView name, std::int32_t fallback) const {
  const CSqlProcHelperParam* p = Find(name);
  return p != nullptr && p->type == CSqlProcHelperParam::kInt ? p->integer : fallback;
}

bool ProcNameEquals(platform::UStringView a, platform::UStringView b) {
  return EqualsAsciiNoCase(a, b);
}

platform::UString SqlProcParamsToJsonText(const CSqlProcParamArray& list) {
  // This starts as a null value and becomes an object only when a member is assigned, so an empty
  // list stays null.
  Json::Value object;
  for (const CSqlProcHelperParam& p : list.params) {
    std::string name = platform::ToUtf8(p.name);
    switch (p.type) {
      case CSqlProcHelperParam::kText:
        object[name] = platform::ToUtf8(p.text);
        break;
      case CSqlProcHelperParam::kInt:
        object[name] = p.integer;
        break;
      case CSqlProcHelperParam::kReal:
        object[name] = p.real;
        break;
      default:
        break;  // an unknown type is not sent
    }
  }
  // The compact UTF-8 text goes back to a UString so it can be stored in JsonSql::m_procparams.
  return platform::FromUtf8(JsonWriteCompact(object));
}
