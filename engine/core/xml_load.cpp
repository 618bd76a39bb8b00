#include "engine/core/xml_load.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Elements with up to this many attributes compare them pairwise in place;
// a longer list is sorted.
constexpr std::size_t kPairwiseLimit = 16;

// A bit standing for a name's first character: two names whose bits
// differ are different, so a name is compared with the names before it only
// when its bit is already set (characters 64 apart share a bit, which costs
// a comparison, never a miss).
std::uint64_t FirstCharacterBit(const char* name) {
  return std::uint64_t{1} << (static_cast<unsigned char>(name[0]) & 63u);
}

// Whether two names are the same. Names that share a first letter (top
// and type) are a few letters long: a loop in place costs less than a call
// into the C library.
bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

// No element carries the same attribute twice.
bool HasUniqueAttributes(const pugi::xml_document& doc) {
  struct Walker : pugi::xml_tree_walker {
    bool ok = true;
    const char* few[kPairwiseLimit] = {};
    std::vector<const char*> many;
    bool for_each(pugi::xml_node& node) override {
      // Every call into pugixml is one out of its library, for each node of
      // the document: the type is asked only of a node that has two
      // attributes (text and other nodes have none), and the second
      // attribute, found to learn that, is where the walk goes on.
      const pugi::xml_attribute first = node.first_attribute();
      pugi::xml_attribute a = first.next_attribute();
      // Most elements carry one attribute or none: nothing to compare.
      if (!a || node.type() != pugi::node_element) return true;
      few[0] = first.name();
      std::uint64_t starts = FirstCharacterBit(few[0]);
      std::size_t count = 1;
      bool sorted = false;
      for (;; a = a.next_attribute()) {
        // pugixml names the end of the list "", which only an attribute
        // made by hand shares; the end is asked only then.
        const char* name = a.name();
        if (name[0] == '\0' && !a) break;
        // Names rarely share their first character: only one whose
        // character was seen before is compared with the names before it.
        if (count < kPairwiseLimit) {
          const std::uint64_t bit = FirstCharacterBit(name);
          if ((starts & bit) != 0) {
            for (std::size_t i = 0; i < count; ++i) {
              if (few[i][0] == name[0] && SameName(few[i], name)) return Fail();
            }
          }
          starts |= bit;
          few[count++] = name;
          continue;
        }
        if (!sorted) {
          many.assign(few, few + count);
          sorted = true;
        }
        many.push_back(name);
        ++count;
      }
      if (!sorted) return true;
      std::sort(many.begin(), many.end(), [](const char* x, const char* y) { return std::strcmp(x, y) < 0; });
      for (std::size_t i = 1; i < many.size(); ++i) {
        if (std::strcmp(many[i - 1], many[i]) == 0) return Fail();
      }
      return true;
    }
    bool Fail() {
      ok = false;
      return false;
    }
  } walker;
  const_cast<pugi::xml_document&>(doc).traverse(walker);
  return walker.ok;
}

bool Finish(pugi::xml_document& doc, const pugi::xml_parse_result& result) {
  if (!result || !HasSingleRoot(doc) || !HasUniqueAttributes(doc)) {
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
  std::string utf8 = platform::ToUtf8(text);
  return Finish(doc, doc.load_buffer(utf8.data(), utf8.size(), kParseOptions, pugi::encoding_utf8));
}
