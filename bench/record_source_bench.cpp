// The cost of importing record sources of 100,000 records of 10 columns:
// a delimited text file beside a bare read of the same bytes, and an .xlsx
// workbook beside a bare unzip of its parts plus their XML parse. After the
// console output the program prints each import's time divided by its bare
// read as "ours/Bare" (the goal is below 5).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/records/sheet_record_source.h"
#include "engine/records/text_record_source.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kColumns = 10;
constexpr std::size_t kReadBlock = 1 << 16;

// The data file and the workbook of the same records, in the temporary
// folder, removed at exit.
class Files {
 public:
  Files() {
    const std::string stem = "/tmp/kvz_record_bench_" + std::to_string(getpid());
    m_text = stem + ".txt";
    m_book = stem + ".xlsx";
    std::FILE* out = std::fopen(m_text.c_str(), "wb");
    for (int c = 0; c < kColumns; ++c) std::fprintf(out, c == 0 ? "F%d" : "\tF%d", c);
    std::fputs("\r\n", out);
    for (int r = 0; r < kRecords; ++r) {
      std::fprintf(out, "%08d", r);
      for (int c = 1; c < kColumns; ++c) std::fprintf(out, "\tvalue %d-%d", r, c);
      std::fputs("\r\n", out);
    }
    std::fclose(out);
    CMVTextDatabase text;
    CMVExcelDatabase book;
    if (!text.ImportFile(platform::FromUtf8(m_text), nullptr, nullptr, -1, 0) ||
        !book.Export(platform::FromUtf8(m_book), &text.Records(), nullptr, nullptr, 0)) {
      std::fprintf(stderr, "the benchmark files cannot be made\n");
    }
  }
  ~Files() {
    std::remove(m_text.c_str());
    std::remove(m_book.c_str());
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  const std::string& text() const { return m_text; }
  const std::string& book() const { return m_book; }

 private:
  std::string m_text;
  std::string m_book;
};

const Files& Data() {
  static const Files files;
  return files;
}

void BM_Delimited_Ours(benchmark::State& state) {
  const platform::UString path = platform::FromUtf8(Data().text());
  for (auto _ : state) {
    CMVTextDatabase source;
    if (!source.ImportFile(path, nullptr, nullptr, -1, 0)) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(source.Records().GetRowCount());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Delimited_Ours)->Unit(benchmark::kMillisecond);

// Reads the file's bytes and counts its lines: the floor of any reader.
void BM_Delimited_Bare(benchmark::State& state) {
  std::vector<char> block(kReadBlock);
  for (auto _ : state) {
    const int fd = ::open(Data().text().c_str(), O_RDONLY | O_CLOEXEC);
    long lines = 0;
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
      for (ssize_t i = 0; i < got; ++i) lines += block[static_cast<std::size_t>(i)] == '\n';
    ::close(fd);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Delimited_Bare)->Unit(benchmark::kMillisecond);

void BM_Xlsx_Ours(benchmark::State& state) {
  const platform::UString path = platform::FromUtf8(Data().book());
  for (auto _ : state) {
    CMVExcelDatabase source;
    if (!source.ImportFile(path, nullptr, nullptr, -1, 0)) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(source.Records().GetRowCount());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Xlsx_Ours)->Unit(benchmark::kMillisecond);

// Unzips every part of the workbook and parses each as XML: the floor of
// any reader on the same libraries.
void BM_Xlsx_Bare(benchmark::State& state) {
  std::vector<char> block(kReadBlock);
  for (auto _ : state) {
    int code = 0;
    zip_t* zip = zip_open(Data().book().c_str(), ZIP_RDONLY, &code);
    const zip_int64_t count = zip != nullptr ? zip_get_num_entries(zip, 0) : 0;
    std::size_t nodes = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
      std::string bytes;
      for (zip_int64_t got; (got = zip_fread(file, block.data(), block.size())) > 0;)
        bytes.append(block.data(), static_cast<std::size_t>(got));
      zip_fclose(file);
      pugi::xml_document doc;
      if (doc.load_buffer_inplace(bytes.data(), bytes.size())) nodes += !doc.empty();
    }
    if (zip != nullptr) zip_discard(zip);
    benchmark::DoNotOptimize(nodes);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Xlsx_Bare)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kvzbench::RunWithRatios(argc, argv, "Bare");
}
