#include "engine/document/designer_edit.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "engine/core/result_codes.h"
#include "engine/core/setting_cipher.h"
#include "engine/data/engine_helpers.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/env/registry_text.h"
#include "engine/env/runtime_info.h"
#include "engine/service/data_provider.h"
#include "platform/folders/folders.h"

extern char** environ;

namespace {

constexpr char kDesignerSwitch[] = "-embdloadexec";
constexpr char kTempTemplatePattern[] = "/MVDXXXXXX.mvdx";
constexpr int kTempSuffixLength = 5;  // ".mvdx"

// What tells a saved file from an untouched one.
struct FileStamp {
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const FileStamp& other) const {
    return size == other.size && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

// The file's stamp; false when it cannot be opened for reading.
bool ReadStamp(const std::string& path, FileStamp& stamp) {
  struct stat info {};
  if (access(path.c_str(), R_OK) != 0 || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  return true;
}

// True when the file opens as a template (its bound data left alone).
bool OpensAsTemplate(const platform::UString& path) {
  CMVDocument document;
  document.m_skipBoundData = true;
  return document.Open(path);
}

// Starts the designer and waits for it: its exit code, or no value when it
// could not be started or did not exit normally.
std::optional<int> RunDesigner(const std::string& program, const std::string& argument) {
  std::vector<std::string> args = {program, kDesignerSwitch, argument};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// A private temporary template file, removed when it goes out of scope.
class TempTemplateFile {
 public:
  TempTemplateFile() {
    const std::string folder = platform::EnsureSpecialFolder(platform::SpecialFolder::kTemp);
    if (folder.empty()) return;
    std::string pattern = folder + kTempTemplatePattern;
    // mkstemps makes the file with mode 0600 under a name nobody can guess.
    const int fd = mkstemps(pattern.data(), kTempSuffixLength);
    if (fd < 0) return;
    close(fd);
    m_path = pattern;
  }
  ~TempTemplateFile() {
    if (!m_path.empty()) unlink(m_path.c_str());
  }
  TempTemplateFile(const TempTemplateFile&) = delete;
  TempTemplateFile& operator=(const TempTemplateFile&) = delete;

  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace

bool LocateDesigner(DesignerInstall& install) {
  CGlobalInfo& info = GetGlobalInfo();
  const platform::UString key = u"Software\\" + info.company_folder + u"\\" + info.program_folder;
  CMVLocalProvider provider;
  CRuntimeInfoHelper record(info.common_data_folder, &provider);
  platform::UString folder;
  if (!record.GetConfigValue(u"InstallPath", folder) || folder.empty())
    folder = RegReadString(RegistryRoot::kCurrentUser, key, u"InstallPath");
  if (folder.empty()) return false;
  install.program = platform::ToUtf8(folder) + "/" + kDesignerProgram;
  install.version.clear();
  if (!record.GetConfigValue(u"Version", install.version) || install.version.empty())
    install.version = RegReadString(RegistryRoot::kCurrentUser, key, u"Version");
  return true;
}

int EditTemplateFile(const platform::UString& path) {
  DesignerInstall install;
  if (!LocateDesigner(install)) return kvz_result::kNoDesigner;
  if (install.version < platform::UStringView(kMinDesignerVersion)) return kvz_result::kDesignerTooOld;
  const std::string file = platform::ToUtf8(path);
  FileStamp before;
  if (!ReadStamp(file, before) || !OpensAsTemplate(path)) return kvz_result::kOpen;

  const std::time_t now = std::time(nullptr);
  const platform::UString time_text = FormatTimeText(now);
  const std::uint32_t seconds = static_cast<std::uint32_t>(now);
  const platform::UString argument =
      EncryptTextToBase64(time_text + u"|" + path + u"|" + time_text, DesignerArgumentPassword());
  const std::optional<int> exit_code = RunDesigner(install.program, platform::ToUtf8(argument));
  if (!exit_code) return kvz_result::kFailed;
  const int failed = ExitStatusOf(seconds);
  const int no_result = ExitStatusOf(seconds + 1);
  if (*exit_code != 0 && *exit_code == failed) return kvz_result::kFailed;
  if (*exit_code != 0 && *exit_code == no_result) return kvz_result::kDesignerNoResult;

  FileStamp after;
  if (!ReadStamp(file, after)) return kvz_result::kSave;
  if (after == before) return kvz_result::kUnchanged;
  return OpensAsTemplate(path) ? kvz_result::kOk : kvz_result::kSave;
}

int EditTemplateXml(platform::UString& xml) {
  const TempTemplateFile file;
  if (file.path().empty()) return kvz_result::kOpen;
  const platform::UString path = platform::FromUtf8(file.path());
  if (!WriteTextFileUtf8(path, xml)) return kvz_result::kOpen;
  int result = EditTemplateFile(path);
  if (result == kvz_result::kOk) {
    platform::UString edited;
    if (ReadTextFileLines(path, edited)) {
      xml = std::move(edited);
    } else {
      xml.clear();
      result = kvz_result::kSave;
    }
  }
  return result;
}
