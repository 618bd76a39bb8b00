// Exported functions that hand a template to the label designer. No
// exception leaves any of them.
#include <string>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/document/designer_edit.h"
#include "engine/env/global_info.h"

namespace {

// The edited XML the pointer forms hand out, per thread, so that edits on
// two threads never overwrite each other's result.
struct EditedTexts {
  std::u16string wide;
  std::string ansi;
};
thread_local EditedTexts t_edited;

// Edits the file at `path` once the library is set up, as every export
// sets it up first.
int EditFile(const platform::UString& path) {
  GetGlobalInfo().Init();
  return EditTemplateFile(path);
}

// Edits the XML text in place once the library is set up.
int EditXml(platform::UString& xml) {
  GetGlobalInfo().Init();
  return EditTemplateXml(xml);
}

}  // namespace

KVZAPI int KVZEditTemplateW(const char16_t* path) {
  return Guarded(KVZ_ERR_FAILED, [&] { return EditFile(TextOrEmpty(path)); });
}

KVZAPI int KVZEditTemplateA(const char* path) {
  return Guarded(KVZ_ERR_FAILED, [&] { return EditFile(ApiAnsiToWide(path)); });
}

KVZAPI int KVZEditTemplateXMLCPPW(std::u16string& xml) {
  return Guarded(KVZ_ERR_FAILED, [&] { return EditXml(xml); });
}

KVZAPI int KVZEditTemplateXMLCPPA(std::string& xml) {
  return Guarded(KVZ_ERR_FAILED, [&] {
    platform::UString text = ApiAnsiToWide(xml.c_str());
    const int result = EditXml(text);
    // The edit empties the text only when it could not be read back.
    if (result == KVZ_OK || (result == KVZ_ERR_SAVE && text.empty())) xml = ApiWideToAnsi(text);
    return result;
  });
}

KVZAPI int KVZEditTemplateXMLW(const char16_t* xml, const char16_t** edited) {
  if (edited != nullptr) *edited = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    t_edited.wide = TextOrEmpty(xml);
    const int result = EditXml(t_edited.wide);
    // The text is handed out when edited, and empty when the edited file
    // could not be read back.
    if (result == KVZ_OK || (result == KVZ_ERR_SAVE && t_edited.wide.empty())) {
      if (edited != nullptr) *edited = t_edited.wide.c_str();
    }
    return result;
  });
}

KVZAPI int KVZEditTemplateXMLA(const char* xml, const char** edited) {
  if (edited != nullptr) *edited = nullptr;
  return Guarded(KVZ_ERR_FAILED, [&] {
    platform::UString text = ApiAnsiToWide(xml);
    const int result = EditXml(text);
    if (result == KVZ_OK || (result == KVZ_ERR_SAVE && text.empty())) {
      t_edited.ansi = ApiWideToAnsi(text);
      if (edited != nullptr) *edited = t_edited.ansi.c_str();
    }
    return result;
  });
}
