// Fuzz target for bound text data: any bytes become the data file of a
// template (the first byte chooses the separator kind, header line and field
// mode), which is loaded, read field by field and searched, and read again
// after its last third is cut off, as a print reads a file changed under the
// record chosen. Nothing may
// crash, leak, hang or read out of bounds, whatever the file holds. The run
// keeps its files in a private temporary folder that it removes at exit.
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target data_file_fuzz
//   build-fuzz/tests/data_file_fuzz -max_total_time=60 tests/fixtures/data
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "tests/fuzz/fuzz_private_folder.h"

namespace {

// The bound-records fixture template, its data file replaced by `file` and
// its parameter by `parameter`.
std::string TemplateText(const std::string& file, const std::string& parameter) {
  static const std::string xml = [] {
    std::ifstream in(KVZ_FIXTURES_DIR "/templates/bound_records.mvdx", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  std::string out = xml;
  auto replace = [&out](const std::string& from, const std::string& to) {
    const size_t at = out.find(from);
    if (at != std::string::npos) out.replace(at, from.size(), to);
  };
  replace("file=\"C:\\Labels\\bound_records.csv\"", "file=\"" + file + "\"");
  replace("parameter=\"0|0|0\"", "parameter=\"" + parameter + "\"");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The run's own folder holds the data file and is the engine's home
  // (MIROVAD_HOME).
  static const kvzfuzz::PrivateFolder folder("kvz-data-file-fuzz");
  static const std::string path = [] {
    if (folder.path().empty()) std::abort();  // nowhere to put the data file
    setenv("MIROVAD_HOME", folder.path().c_str(), 1);
    GetGlobalInfo().Init();
    return folder.path() + "/data.csv";
  }();
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  // Separator kinds 0 to 3 and a character code above 3; header line or
  // not; delimited fields or the other field mode.
  const int kinds[] = {0, 1, 2, 3, 59};
  const std::string parameter = std::to_string((choice >> 4) & 1) + "|" + std::to_string((choice >> 3) & 1) +
                                "|" + std::to_string(kinds[(choice & 7) % 5]) + "|;";
  CMVDocument doc;
  if (!doc.LoadFromXmlText(platform::FromUtf8(TemplateText(path, parameter)))) return 0;
  const int records = std::min(doc.m_recordCount, 50);
  for (int r = 0; r <= records + 1; ++r)
    for (int c = -1; c < 6; ++c) (void)doc.GetRecordFieldValue(r, u"", c);
  doc.SearchRecord(u"KV-200");
  doc.AfterPrintChange(2);
  doc.ChooseRecord(records + 1);
  std::error_code cut;
  std::filesystem::resize_file(path, (size - 1) * 2 / 3, cut);
  doc.RefreshBoundData();
  (void)doc.WhyCurrentRecordCannotPrint();
  return 0;
}
