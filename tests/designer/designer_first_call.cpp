// A program whose first calls into the engine are the designer exports,
// for the test that the exports set the library up by themselves and
// create nothing outside the user's and the engine's folders. It changes
// to the folder given first, then makes each call named after it in turn
// on the template file given second, and prints each result on a line.
//   edit-w edit-a      the file forms
//   xml-w xml-a        the pointer forms, with the template's XML
//   xml-cpp-w xml-cpp-a  the string forms
//   init               KVZInitLibrary
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/api/korvane.h"

namespace {

// The bytes of a file.
std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The UTF-16 form of an ASCII text (the test's paths and templates).
std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// Runs one call by its name; -1000 for a name it does not know.
int Call(const std::string& name, const char* file) {
  const std::string xml = ReadAll(file);
  if (name == "edit-w") return KVZEditTemplateW(Wide(file).c_str());
  if (name == "edit-a") return KVZEditTemplateA(file);
  if (name == "xml-w") {
    const char16_t* edited = nullptr;
    return KVZEditTemplateXMLW(Wide(xml).c_str(), &edited);
  }
  if (name == "xml-a") {
    const char* edited = nullptr;
    return KVZEditTemplateXMLA(xml.c_str(), &edited);
  }
  if (name == "xml-cpp-w") {
    std::u16string text = Wide(xml);
    return KVZEditTemplateXMLCPPW(text);
  }
  if (name == "xml-cpp-a") {
    std::string text = xml;
    return KVZEditTemplateXMLCPPA(text);
  }
  if (name == "init") return KVZInitLibrary();
  return -1000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || chdir(argv[1]) != 0) return 2;
  for (int i = 3; i < argc; ++i) std::printf("%d\n", Call(argv[i], argv[2]));
  return 0;
}
