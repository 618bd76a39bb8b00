// Exported functions that list, read and set a document's named variables.
// No exception leaves any of them: each body runs under a guard that turns
// one into the export's failure result.
#include <string>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/document.h"

using platform::UString;

namespace {

// The getter families: which of the document's returned texts a getter
// uses, and how it computes its text.
using TextMember = ReturnedText ReturnedTexts::*;

// Common body of the W getters that hand out a pointer to the document's
// text of the family.
template <typename Compute>
int GetIntoFamily(int handle, const char16_t** out, TextMember family, Compute&& compute) {
  if (out != nullptr) *out = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    ReturnedText& text = doc.Texts().*family;
    text.wide = compute(*doc);
    if (out != nullptr) *out = text.wide.c_str();
    return KVZ_OK;
  });
}

// Common body of the A getters: the W getter, then the family's ANSI text.
template <typename Compute>
int GetIntoFamilyAnsi(int handle, const char** out, TextMember family, Compute&& compute) {
  if (out != nullptr) *out = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    ReturnedText& text = doc.Texts().*family;
    text.wide = compute(*doc);
    text.ansi = ApiWideToAnsi(text.wide);
    if (out != nullptr) *out = text.ansi.c_str();
    return KVZ_OK;
  });
}

// Common body of the CPPW getters: the caller's string is filled only for
// an open document.
template <typename Compute>
int GetIntoString(int handle, std::u16string& out, Compute&& compute) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    out = compute(*doc);
    return KVZ_OK;
  });
}

// Common body of the CPPA getters: assigned in every case.
template <typename Compute>
int GetIntoAnsiString(int handle, std::string& out, Compute&& compute) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    std::u16string wide;
    int rc = GetIntoString(handle, wide, compute);
    out = ApiWideToAnsi(wide);
    return rc;
  });
}

auto Names = [](CMVDocument& doc) { return doc.GetNamedVarNames(); };
auto NamesEx = [](CMVDocument& doc) { return doc.GetNamedVarNamesEx(); };

}  // namespace

KVZAPI int KVZSetNamedVariableW(int handle, const char16_t* name, const char16_t* value) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_ERR_NO_DOCUMENT;
    return doc->SetNamedVariable(TextOrEmpty(name), TextOrEmpty(value));
  });
}

KVZAPI int KVZSetNamedVariableA(int handle, const char* name, const char* value) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    UString n = ApiAnsiToWide(name), v = ApiAnsiToWide(value);
    return KVZSetNamedVariableW(handle, n.c_str(), v.c_str());
  });
}

KVZAPI int KVZSetNamedVariableExW(int handle, const char16_t* key, const char16_t* value) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    CDocumentLock doc = FindDocument(handle);
    if (!doc) return KVZ_OK;
    return doc->SetNamedVariableEx(TextOrEmpty(key), TextOrEmpty(value));
  });
}

KVZAPI int KVZSetNamedVariableExA(int handle, const char* key, const char* value) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    UString k = ApiAnsiToWide(key), v = ApiAnsiToWide(value);
    return KVZSetNamedVariableExW(handle, k.c_str(), v.c_str());
  });
}

KVZAPI int KVZGetNamedVarNamesW(int handle, const char16_t** names) {
  return GetIntoFamily(handle, names, &ReturnedTexts::varNames, Names);
}

KVZAPI int KVZGetNamedVarNamesA(int handle, const char** names) {
  return GetIntoFamilyAnsi(handle, names, &ReturnedTexts::varNames, Names);
}

KVZAPI int KVZGetNamedVarNamesExW(int handle, const char16_t** names) {
  return GetIntoFamily(handle, names, &ReturnedTexts::varNames, NamesEx);
}

KVZAPI int KVZGetNamedVarNamesExA(int handle, const char** names) {
  return GetIntoFamilyAnsi(handle, names, &ReturnedTexts::varNames, NamesEx);
}

KVZAPI int KVZGetNamedVarValueW(int handle, const char16_t* name, const char16_t** value) {
  return GetIntoFamily(handle, value, &ReturnedTexts::varValues,
                       [&](CMVDocument& doc) { return doc.GetNamedVarValue(TextOrEmpty(name)); });
}

KVZAPI int KVZGetNamedVarValueA(int handle, const char* name, const char** value) {
  if (value != nullptr) *value = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    const UString n = ApiAnsiToWide(name);
    return GetIntoFamilyAnsi(handle, value, &ReturnedTexts::varValues,
                             [&](CMVDocument& doc) { return doc.GetNamedVarValue(n); });
  });
}

KVZAPI int KVZGetNamedVarValueExW(int handle, const char16_t* key, const char16_t** value) {
  return GetIntoFamily(handle, value, &ReturnedTexts::varValues,
                       [&](CMVDocument& doc) { return doc.GetNamedVarValueEx(TextOrEmpty(key)); });
}

KVZAPI int KVZGetNamedVarValueExA(int handle, const char* key, const char** value) {
  if (value != nullptr) *value = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    const UString k = ApiAnsiToWide(key);
    return GetIntoFamilyAnsi(handle, value, &ReturnedTexts::varValues,
                             [&](CMVDocument& doc) { return doc.GetNamedVarValueEx(k); });
  });
}

KVZAPI int KVZGetNamedVarNamesCPPW(int handle, std::u16string& names) {
  return GetIntoString(handle, names, Names);
}

KVZAPI int KVZGetNamedVarNamesCPPA(int handle, std::string& names) {
  return GetIntoAnsiString(handle, names, Names);
}

KVZAPI int KVZGetNamedVarNamesExCPPW(int handle, std::u16string& names) {
  return GetIntoString(handle, names, NamesEx);
}

KVZAPI int KVZGetNamedVarNamesExCPPA(int handle, std::string& names) {
  return GetIntoAnsiString(handle, names, NamesEx);
}

KVZAPI int KVZGetNamedVarValueCPPW(int handle, const char16_t* name, std::u16string& value) {
  return GetIntoString(handle, value,
                       [&](CMVDocument& doc) { return doc.GetNamedVarValue(TextOrEmpty(name)); });
}

KVZAPI int KVZGetNamedVarValueCPPA(int handle, const char* name, std::string& value) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    const UString n = ApiAnsiToWide(name);
    return GetIntoAnsiString(handle, value, [&](CMVDocument& doc) { return doc.GetNamedVarValue(n); });
  });
}

KVZAPI int KVZGetNamedVarValueExCPPW(int handle, const char16_t* key, std::u16string& value) {
  return GetIntoString(handle, value,
                       [&](CMVDocument& doc) { return doc.GetNamedVarValueEx(TextOrEmpty(key)); });
}

KVZAPI int KVZGetNamedVarValueExCPPA(int handle, const char* key, std::string& value) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    const UString k = ApiAnsiToWide(key);
    return GetIntoAnsiString(handle, value, [&](CMVDocument& doc) { return doc.GetNamedVarValueEx(k); });
  });
}

// The named-variable row builders do nothing: the named-variable values
// come from the table a client binds (KVZSetNamedVarTable).
KVZAPI int KVZNamedVarsAddRow(int, int*) {
  return KVZ_OK;
}

KVZAPI int KVZNamedVarsAddVarData(int, int, int, const char16_t*) {
  return KVZ_OK;
}

KVZAPI int KVZNamedVarsAddVarField(int, int*, const char16_t*) {
  return KVZ_OK;
}

KVZAPI int KVZNamedVarsClearData(int) {
  return KVZ_OK;
}

KVZAPI int KVZNamedVarsClearFields(int) {
  return KVZ_OK;
}
