// Fuzz target for the numbers of a template on the print path: a fixture
// template has some of its numeric attributes (resolutions, label sizes,
// counts, gaps, margins, object positions, bar heights, module widths, font
// sizes, line widths...) replaced by extreme values and is printed as a
// short ZPL job into memory. No arithmetic may overflow (the sanitizers stop
// the run on one), and nothing may crash, leak or hang.
//
// The input chooses the template and, for each change, the attribute (among
// every attribute of the template whose value is a whole number) and its
// new value (from a table of extremes, or four raw bytes of the input).
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target template_numbers_fuzz
//   build-fuzz/tests/template_numbers_fuzz -max_total_time=300 -rss_limit_mb=4096
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/xml_load.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "tests/fuzz/fuzz_print.h"

namespace {

// Values no real label has, and the ordinary small ones around zero.
constexpr int kExtremes[] = {
    INT_MIN, INT_MIN + 1, -1000000000, -100000, -1,      0,          1,           2,
    10,      32000,       32001,       100000,  1000000, 1000000000, INT_MAX - 1, INT_MAX,
};

// True for an optional minus sign followed by decimal digits only.
bool IsWholeNumber(const char* text) {
  if (*text == '-') ++text;
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// Appends the attributes of the node and its descendants whose values are
// whole numbers, in document order.
void CollectNumbers(pugi::xml_node node, std::vector<pugi::xml_attribute>& out) {
  for (pugi::xml_attribute a : node.attributes()) {
    if (IsWholeNumber(a.value())) out.push_back(a);
  }
  for (pugi::xml_node child : node.children()) CollectNumbers(child, out);
}

// Every fixture template that loads and has numbers, sorted by name so
// that an input means the same template on every run.
std::vector<std::unique_ptr<pugi::xml_document>> LoadSeeds() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(KVZ_FIXTURES_DIR "/templates")) {
    if (entry.path().extension() == ".mvdx") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::unique_ptr<pugi::xml_document>> seeds;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto seed = std::make_unique<pugi::xml_document>();
    if (!XmlLoadBytes(*seed, bytes)) continue;
    std::vector<pugi::xml_attribute> numbers;
    CollectNumbers(seed->document_element(), numbers);
    if (!numbers.empty()) seeds.push_back(std::move(seed));
  }
  return seeds;
}

// Reads the input front to back; past its end every read gives 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool done() const { return at >= size; }
  std::uint32_t Next(int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | (at < size ? data[at++] : 0);
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::unique_ptr<pugi::xml_document>> seeds = [] {
    GetGlobalInfo().Init();
    return LoadSeeds();
  }();
  if (seeds.empty() || size == 0) return 0;
  Reader input{data, size};
  const pugi::xml_document& seed = *seeds[input.Next(1) % seeds.size()];

  // Changes are made on a copy of the seed, its numbers found again there.
  pugi::xml_document tree;
  tree.reset(seed);
  std::vector<pugi::xml_attribute> numbers;
  CollectNumbers(tree.document_element(), numbers);
  constexpr int kMaxChanges = 8;
  for (int i = 0; i < kMaxChanges && !input.done(); ++i) {
    pugi::xml_attribute target = numbers[input.Next(2) % numbers.size()];
    const std::uint32_t choice = input.Next(1);
    const int value = choice < std::size(kExtremes) ? kExtremes[choice] : static_cast<int>(input.Next(4));
    target.set_value(value);
  }

  CMVDocument doc;
  if (!doc.ParseXml(tree)) return 0;
  // Every template prints on the ZPL language.
  doc.m_pageFormat.m_lang = 1;
  doc.m_pageFormat.m_set &= ~CPageFormat::kSetDriverPrint;
  PrintFewLabels(doc);
  return 0;
}
