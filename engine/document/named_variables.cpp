// A document's variables as callers outside the engine see them: listed,
// read and set by their share names or by "_VARIABLE_" keys.
#include "engine/core/result_codes.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/objects/draw_obj.h"
#include "engine/objects/label_layer.h"

using platform::UString;
using platform::UStringView;

namespace {

constexpr UStringView kIdKeyPrefix = u"_VARIABLE_";

// The id a "_VARIABLE_" key names; false for any other key.
bool ParseIdKey(UStringView key, int& id) {
  if (key.substr(0, kIdKeyPrefix.size()) != kIdKeyPrefix) return false;
  id = platform::Wtoi(key.substr(kIdKeyPrefix.size()));
  return true;
}

CVariable* FindById(const CMVDocument& doc, int id) {
  for (const auto& var : doc.m_variables) {
    if (var->m_id == id) return var.get();
  }
  return nullptr;
}

// Lets every object of the current layer take up the new values.
void RefreshCurrentLayer(CMVDocument& doc) {
  if (doc.m_currentLayer == nullptr) return;
  for (auto& obj : doc.m_currentLayer->m_objects) obj->Refresh();
}

bool ShownByTextOrBarcode(const CVariable& var) {
  for (CVariableDependent* dependent : var.Dependents()) {
    const CDrawObj* obj = DrawObjOf(dependent);
    if (obj->m_kind == CDrawObj::kText || obj->m_kind == CDrawObj::kBarcode) return true;
  }
  return false;
}

// Keys the plain name forms serve: not empty and not starting with "_".
bool IsPlainName(UStringView key) {
  return !key.empty() && key[0] != u'_';
}

}  // namespace

CVariable* CMVDocument::FindNamedVariable(UStringView name) const {
  if (name.empty()) return nullptr;
  for (const auto& var : m_variables) {
    if (var->m_shareid == name) return var.get();
  }
  return nullptr;
}

UString CMVDocument::GetNamedVarNames() const {
  UString text;
  for (const auto& var : m_variables) {
    if (var->m_shareid.empty()) continue;
    if (!text.empty()) text += u'\n';
    text += var->m_shareid;
  }
  return text;
}

UString CMVDocument::GetNamedVarNamesEx() const {
  UString text;
  for (const auto& var : m_variables) {
    if (!ShownByTextOrBarcode(*var)) continue;
    if (!text.empty()) text += u'\n';
    text += var->m_shareid.empty() ? platform::Format(u"_VARIABLE_%d\t%d", var->m_id, var->m_id)
                                   : platform::Format(u"%s\t%d", var->m_shareid.c_str(), var->m_id);
  }
  return text;
}

UString CMVDocument::GetNamedVarValue(UStringView name) const {
  CVariable* var = FindNamedVariable(name);
  return var == nullptr ? UString() : var->GetCurrentValue(nullptr);
}

UString CMVDocument::GetNamedVarValueEx(UStringView key) const {
  if (IsPlainName(key)) return GetNamedVarValue(key);
  int id = 0;
  if (!ParseIdKey(key, id)) return UString();
  CVariable* var = FindById(*this, id);
  return var == nullptr ? UString() : var->GetCurrentValue(nullptr);
}

int CMVDocument::SetNamedVariable(UStringView name, UStringView value) {
  CVariable* var = FindNamedVariable(name);
  if (var == nullptr) return kvz_result::kNoVariable;
  if (var->m_data == value) return kvz_result::kOk;
  var->m_data = UString(value);
  RefreshCurrentLayer(*this);
  return kvz_result::kOk;
}

int CMVDocument::SetNamedVariableEx(UStringView key, UStringView value) {
  if (IsPlainName(key)) return SetNamedVariable(key, value);
  int id = 0;
  if (!ParseIdKey(key, id)) return kvz_result::kNoVariable;
  CVariable* var = FindById(*this, id);
  if (var == nullptr) return kvz_result::kNoVariable;
  var->m_data = UString(value);
  RefreshCurrentLayer(*this);
  return kvz_result::kOk;
}
