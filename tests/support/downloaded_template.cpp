#include "tests/support/downloaded_template.h"

#include <atomic>
#include <filesystem>

#include "tests/support/test_env.h"

namespace kvztest {

ServedTemplate::ServedTemplate(const std::string& xml)
    : m_xml(platform::FromUtf8(xml)), m_previous(SetTemplateSource(this)) {}

ServedTemplate::~ServedTemplate() {
  SetTemplateSource(m_previous);
}

bool ServedTemplate::GetRecentTemplateInfo(const platform::UString&, LabelTemplate& out) {
  return Serve(out);
}

bool ServedTemplate::GetSharedTemplateInfo(const platform::UString&, LabelTemplate& out) {
  return Serve(out);
}

bool ServedTemplate::GetPrivateTemplateInfo(const platform::UString&, LabelTemplate& out) {
  return Serve(out);
}

bool ServedTemplate::OpenInto(CMVDocument& doc) const {
  return doc.Open(u"mirovad:\\\\4711_1.mvdx");
}

bool ServedTemplate::Serve(LabelTemplate& out) const {
  out.XML = m_xml;
  return true;
}

UserFolderScratch::UserFolderScratch(platform::SpecialFolder which, const std::string& below) {
  static std::atomic<int> counter{0};
  TestHome();  // the private home relocates the user's folders first
  m_path = platform::GetSpecialFolder(which) + below + "/scratch" + std::to_string(counter++);
  std::filesystem::create_directories(m_path);
}

UserFolderScratch::~UserFolderScratch() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

}  // namespace kvztest
