#include "platform/fonts/config_reading.h"

#include <dirent.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/base/file_descriptor.h"

namespace platform {

namespace {

// fontconfig's own configuration folder, the last place a relative name is
// searched (the fontconfig package's confdir, given by the build).
#ifndef KVZ_FONTCONFIG_CONFDIR
#define KVZ_FONTCONFIG_CONFDIR "/etc/fonts"
#endif

// Includes nested deeper than this are not followed and leave the reading
// incomplete: a configuration is a few levels deep (fonts.conf, conf.d,
// 50-user.conf, the user's conf.d, its files).
constexpr int kMaxDepth = 32;
constexpr std::size_t kReadSize = 16384;

// A folder and a name with one separator between them, as fontconfig joins
// a search folder and the name it looks for.
std::string Join(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if ((path.empty() || path.back() != '/') && (name.empty() || name.front() != '/')) path += '/';
  return path + name;
}

// The folders a relative name is searched in: FONTCONFIG_PATH's, in order,
// then fontconfig's own.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  if (const char* env = std::getenv("FONTCONFIG_PATH")) {
    std::string_view rest = env;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      folders.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  folders.emplace_back(KVZ_FONTCONFIG_CONFDIR);
  return folders;
}

// Where prefix="xdg" includes are read from: XDG_CONFIG_HOME whenever it
// is set, also to nothing (then they name places from the root, as
// fontconfig takes them), else the home folder's ".config".
std::string XdgConfigHome() {
  if (const char* env = std::getenv("XDG_CONFIG_HOME")) return env;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

// The name fontconfig files a path under: the target of its link (one
// link, a relative target taken from the link's folder), else the path.
std::string RealName(const std::string& path) {
  std::vector<char> target(PATH_MAX);
  const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
  if (n < 0) return path;
  const std::filesystem::path link(std::string(target.data(), static_cast<std::size_t>(n)));
  if (link.is_absolute()) return link.string();
  return (std::filesystem::path(path).parent_path() / link).lexically_normal().string();
}

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

// One file's parse: each element's own text, <include> followed where it
// ends, every element passed on to the visitor.
class ConfigReading::FileParser {
 public:
  FileParser(ConfigReading& reading, int depth) : reading_(reading), depth_(depth) {}

  static void XMLCALL Start(void* data, const XML_Char* element, const XML_Char** attributes) {
    auto* self = static_cast<FileParser*>(data);
    Open open;
    if (std::strcmp(element, "include") == 0)
      for (const XML_Char** a = attributes; a[0] != nullptr; a += 2)
        if (std::strcmp(a[0], "prefix") == 0) open.xdg = std::strcmp(a[1], "xdg") == 0;
    self->open_.push_back(std::move(open));
    if (self->reading_.visitor_) self->reading_.visitor_->Start(element, attributes);
  }

  static void XMLCALL End(void* data, const XML_Char* element) {
    auto* self = static_cast<FileParser*>(data);
    if (self->open_.empty()) return;
    Open open = std::move(self->open_.back());
    self->open_.pop_back();
    if (std::strcmp(element, "include") == 0)
      self->reading_.ReadPlace(open.xdg ? XdgConfigHome() + "/" + open.text : open.text, self->depth_ + 1);
    if (self->reading_.visitor_) self->reading_.visitor_->End(element, open.text);
  }

  static void XMLCALL Text(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<FileParser*>(data);
    if (!self->open_.empty() && length > 0)
      self->open_.back().text.append(text, static_cast<std::size_t>(length));
  }

 private:
  struct Open {
    std::string text;
    bool xdg = false;
  };

  ConfigReading& reading_;
  int depth_;
  std::vector<Open> open_;
};

ConfigReading ConfigReading::Read(const std::vector<std::string>& moreFiles, Visitor* visitor) {
  ConfigReading reading;
  reading.visitor_ = visitor;
  if (const char* sysroot = std::getenv("FONTCONFIG_SYSROOT"); sysroot && *sysroot) {
    if (char* real = ::realpath(sysroot, nullptr)) {
      reading.sysroot_ = real;
      std::free(real);
    }
  }
  const char* main = std::getenv("FONTCONFIG_FILE");
  reading.ReadPlace(main ? main : "fonts.conf", 0);
  for (const std::string& file : moreFiles) reading.ReadPlace(file, 0);
  reading.visitor_ = nullptr;
  return reading;
}

std::vector<std::string> ConfigReading::Candidates(const std::string& name) const {
  if (!name.empty() && name.front() == '/') {
    const bool rooted = sysroot_.empty() || name.starts_with(sysroot_);
    return {rooted ? name : Join(sysroot_, name)};
  }
  if (!name.empty() && name.front() == '~') {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return {};
    return {Join(sysroot_.empty() ? home : sysroot_ + "/" + home, name.substr(1))};
  }
  std::vector<std::string> paths;
  for (const std::string& folder : SearchFolders())
    paths.push_back(Join(sysroot_.empty() ? folder : sysroot_ + "/" + folder, name));
  return paths;
}

void ConfigReading::ReadPlace(const std::string& name, int depth) {
  if (depth > kMaxDepth) {
    complete_ = false;
    return;
  }
  // The first place that can be read is the one; those before it are
  // stamped too, as a file appearing there would be read instead.
  std::string found;
  for (const std::string& path : Candidates(name)) {
    places_.push_back(FileStamp::Of(path));
    if (::access(path.c_str(), R_OK) == 0) {
      found = path;
      break;
    }
  }
  // Missing: fontconfig goes on without it (and fails to load where the
  // include did not allow it to be missing).
  if (found.empty()) return;
  const std::string real = RealName(found);
  if (!realNames_.insert(real).second) return;
  files_.push_back(found);
  struct stat st {};
  if (::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    ReadFolder(real, depth);
  else
    ReadFile(real, depth);
}

void ConfigReading::ReadFolder(const std::string& folder, int depth) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) {
    complete_ = false;
    return;
  }
  constexpr std::string_view kTail = ".conf";
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() > kTail.size() && name.front() >= '0' && name.front() <= '9' && name.ends_with(kTail))
      names.emplace_back(name);
  }
  dir.reset();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) ReadPlace(folder + "/" + name, depth + 1);
}

void ConfigReading::ReadFile(const std::string& path, int depth) {
  // Without blocking: a pipe in a file's place is not read (it would wait
  // for a writer, and take its bytes from fontconfig).
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!file.valid() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || !parser) {
    complete_ = false;
    return;
  }
  FileParser reader(*this, depth);
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), FileParser::Start, FileParser::End);
  XML_SetCharacterDataHandler(parser.get(), FileParser::Text);
  std::vector<char> buffer(kReadSize);
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || XML_Parse(parser.get(), buffer.data(), static_cast<int>(n), n == 0) != XML_STATUS_OK) {
      complete_ = false;
      return;
    }
    if (n == 0) return;
  }
}

bool ConfigReading::ReadInto(FcConfig* config) const {
  if (config == nullptr) return false;
  FcStrList* list = FcConfigGetConfigFiles(config);
  if (list == nullptr) return false;
  std::size_t i = 0;
  bool same = true;
  while (FcChar8* path = FcStrListNext(list)) {
    same = same && i < files_.size() && files_[i] == reinterpret_cast<const char*>(path);
    ++i;
  }
  FcStrListDone(list);
  if (!same || i != files_.size()) return false;
  for (const FileStamp& place : places_)
    if (!(FileStamp::Of(place.path) == place)) return false;
  return true;
}

}  // namespace platform
