// A fresh process that does one piece of data-file work and prints the
// nanoseconds it took (its own start and end left out), for the benchmarks
// of first imports. Usage: import_probe MODE FILE, MODE one of
//   records  the delimited record source imports the file (tab-separated,
//            first line the column names);
//   bound    a document bound to the file loads its records (comma-
//            separated, first line the field names);
//   read     the bare read: the file's bytes in 64 KiB blocks, lines
//            counted (the floor of any reader);
//   getline  std::getline over the file, lines counted.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/document/document.h"
#include "engine/records/text_record_source.h"

namespace {

constexpr std::size_t kReadBlock = 1 << 16;

// The source and the document are kept to the end of the process: what a
// caller waits for is the import, not the records' release. The document
// is made before the clock starts: its own first-use costs belong to the
// first template open, not to its data.
bool ImportRecords(const char* path) {
  auto* source = new CMVTextDatabase;
  return source->ImportFile(platform::FromUtf8(path), nullptr, nullptr, CMVDatabase::kAllRows, 0) &&
         source->Records().GetRowCount() > 0;
}

CMVDocument* BoundDocument(const char* path) {
  auto* doc = new CMVDocument;
  doc->m_databaseFormat.m_type = 1;
  doc->m_databaseFormat.m_textFile = platform::FromUtf8(path);
  doc->m_databaseFormat.m_textParameter = u"0|0|0";
  return doc;
}

CMVDocument* g_document = nullptr;

bool LoadBound(const char*) {
  g_document->LoadBoundData();
  return g_document->m_recordCount > 0;
}

bool ReadBare(const char* path) {
  std::vector<char> block(kReadBlock);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  long lines = 0;
  for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
    for (ssize_t i = 0; i < got; ++i) lines += block[static_cast<std::size_t>(i)] == '\n';
  ::close(fd);
  return lines > 0;
}

bool ReadLines(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  long lines = 0;
  while (std::getline(in, line)) ++lines;
  return lines > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string mode = argv[1];
  bool (*work)(const char*) = mode == "records"   ? ImportRecords
                              : mode == "bound"   ? LoadBound
                              : mode == "read"    ? ReadBare
                              : mode == "getline" ? ReadLines
                                                  : nullptr;
  if (work == nullptr) return 2;
  if (work == LoadBound) g_document = BoundDocument(argv[2]);
  const auto start = std::chrono::steady_clock::now();
  if (!work(argv[2])) return 1;
  const auto took = std::chrono::steady_clock::now() - start;
  std::printf("%lld\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
  return 0;
}
