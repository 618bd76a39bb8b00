#include "engine/core/xml_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "engine/core/xml_attribute_names.h"

namespace {

// Far above any template, even one with embedded pictures.
constexpr off_t kMaxFileSize = off_t{1} << 30;

// Fragment mode keeps text outside the root, so it can be refused below.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment;

// One root element and nothing but markup beside it.
bool HasSingleRoot(const pugi::xml_document& doc) {
  int elements = 0;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    switch (n.type()) {
      case pugi::node_element:
        ++elements;
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        return false;
      default:
        break;
    }
  }
  return elements == 1;
}

bool Finish(pugi::xml_document& doc, const pugi::xml_parse_result& result) {
  if (!result || !HasSingleRoot(doc) || !XmlTreeAttributesUnique(doc)) {
    doc.reset();
    return false;
  }
  return true;
}

}  // namespace

bool XmlLoadBytes(pugi::xml_document& doc, const std::string& bytes) {
  return Finish(doc, doc.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto));
}

bool XmlLoadFile(pugi::xml_document& doc, const std::string& path) {
  // Only regular files: a folder or a device is not a document (and reading
  // a folder through a stream would throw).
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || st.st_size > kMaxFileSize) {
    ::close(fd);
    return false;
  }
  // The bytes go into a buffer of pugixml's own allocator, which the
  // document then parses in place and frees: a template is read once and
  // never copied, as a bare pugixml file parse does.
  const std::size_t size = static_cast<std::size_t>(st.st_size);
  auto* bytes = static_cast<char*>(pugi::get_memory_allocation_function()(size > 0 ? size : 1));
  bool ok = bytes != nullptr;
  std::size_t done = 0;
  while (ok && done < size) {
    ssize_t n = ::read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;  // the file shrank while we read it: take what is there
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) {
    if (bytes != nullptr) pugi::get_memory_deallocation_function()(bytes);
    return false;
  }
  return Finish(doc, doc.load_buffer_inplace_own(bytes, done, kParseOptions, pugi::encoding_auto));
}

bool XmlLoadText(pugi::xml_document& doc, platform::UStringView text) {
  // Converted straight into a buffer of pugixml's own allocator, which the
  // document parses in place and frees: the text is written once, where a
  // converted copy handed to pugixml would be copied again.
  const std::size_t room = platform::MaxUtf8Bytes(text.size());
  auto* bytes = static_cast<char*>(pugi::get_memory_allocation_function()(room > 0 ? room : 1));
  if (bytes == nullptr) throw std::bad_alloc();
  const std::size_t size = platform::ToUtf8Into(text, bytes);
  return Finish(doc, doc.load_buffer_inplace_own(bytes, size, kParseOptions, pugi::encoding_utf8));
}

bool XmlLoadUtf8Text(pugi::xml_document& doc, std::string_view text) {
  return Finish(doc, doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8));
}
