// Templates that come from a template address, for the tests of what such a
// template may reach: a template source serving one text, and scratch
// folders inside the user's own folders.
#pragma once

#include <string>

#include "engine/document/document.h"
#include "engine/document/template_source.h"
#include "platform/folders/folders.h"
#include "platform/text/ustring.h"

namespace kvztest {

// Serves one template text for every template address while it lives; the
// source installed before comes back when it goes.
class ServedTemplate : public CTemplateSource {
 public:
  explicit ServedTemplate(const std::string& xml);
  ~ServedTemplate() override;
  ServedTemplate(const ServedTemplate&) = delete;
  ServedTemplate& operator=(const ServedTemplate&) = delete;

  bool GetRecentTemplateInfo(const platform::UString& key, LabelTemplate& out) override;
  bool GetSharedTemplateInfo(const platform::UString& key, LabelTemplate& out) override;
  bool GetPrivateTemplateInfo(const platform::UString& key, LabelTemplate& out) override;

  // Opens the served text into a document through a template address.
  bool OpenInto(CMVDocument& doc) const;

 private:
  bool Serve(LabelTemplate& out) const;

  platform::UString m_xml;
  CTemplateSource* m_previous;
};

// A new empty folder inside one of the user's folders (the folder, then
// `below`, all inside the test program's private home), removed with its
// content when it goes.
class UserFolderScratch {
 public:
  explicit UserFolderScratch(platform::SpecialFolder which, const std::string& below = {});
  ~UserFolderScratch();
  UserFolderScratch(const UserFolderScratch&) = delete;
  UserFolderScratch& operator=(const UserFolderScratch&) = delete;

  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace kvztest
