// The cost of importing record sources of 100,000 records of 10 columns
// (one code of 8 digits and nine texts "value r-c" per record), each beside
// the least any reader of the same bytes must do:
// - Delimited: ours opens the tab-separated file, reads it in one pass and
//   fills the record table (column names from the first line, one text
//   field per value), then drops the table; the bare read reads the same
//   file's bytes in 64 KiB blocks and counts its lines.
// - Xlsx: ours opens the workbook (libxlsxwriter wrote it: inline strings),
//   streams its sheet's XML through expat into the record table, then drops
//   the table; the bare read inflates every part of the archive with libzip
//   and runs each through expat's SAX parser with handlers that only count
//   elements.
// - RecordTable_Fill: the record table of the same records filled from
//   texts already in memory and dropped, without any file: the part of the
//   imports that the table's own layout costs (a short text kept inside
//   its field, one field array per row, rows in blocks), shown beside them
//   and paired with nothing.
// - FirstImport: the delimited import beside the bare read, each the only
//   work of a fresh process (bench/load/import_probe), timed inside it:
//   what the first import of a program pays on a cold heap, which a loop
//   in one warm process hides.
// Times are CPU times, the fresh-process pair's the time each process
// reported. After the console output the program prints, for
// each kind, the median of our times divided by the median of the bare
// read's, all from the same run, as "ours/Bare" (the goal is below 5). Run
// with --benchmark_repetitions=N for N samples of each.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/fresh_process.h"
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

// Fills a record table with the records' texts and drops it.
void BM_RecordTable_Fill(benchmark::State& state) {
  std::vector<platform::UString> texts;
  for (int c = 0; c < kColumns; ++c)
    texts.push_back(platform::FromUtf8(c == 0 ? "00012345" : "value 12345-6"));
  for (auto _ : state) {
    CMVFieldTable table;
    for (int r = 0; r < kRecords; ++r) {
      CMVFieldRow* row = table.AddRow();
      row->fields.resize(kColumns);
      for (int c = 0; c < kColumns; ++c) {
        row->fields[static_cast<std::size_t>(c)].type = 0;
        row->fields[static_cast<std::size_t>(c)].text = texts[static_cast<std::size_t>(c)];
      }
    }
    benchmark::DoNotOptimize(table.GetRowCount());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordTable_Fill)->Unit(benchmark::kMillisecond);

void BM_FirstImport_Ours(benchmark::State& state) {
  const char* argv[] = {KVZ_IMPORT_PROBE, "records", Data().text().c_str(), nullptr};
  kvzbench::RunFreshProcesses(state, argv);
}
BENCHMARK(BM_FirstImport_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstImport_Bare(benchmark::State& state) {
  const char* argv[] = {KVZ_IMPORT_PROBE, "read", Data().text().c_str(), nullptr};
  kvzbench::RunFreshProcesses(state, argv);
}
BENCHMARK(BM_FirstImport_Bare)->UseManualTime()->Unit(benchmark::kMillisecond);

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

void XMLCALL CountElement(void* count, const XML_Char*, const XML_Char**) {
  ++*static_cast<std::size_t*>(count);
}

// Inflates every part of the workbook and parses each with a SAX parser:
// the floor of any reader on the same libraries.
void BM_Xlsx_Bare(benchmark::State& state) {
  for (auto _ : state) {
    int code = 0;
    zip_t* zip = zip_open(Data().book().c_str(), ZIP_RDONLY, &code);
    const zip_int64_t count = zip != nullptr ? zip_get_num_entries(zip, 0) : 0;
    std::size_t elements = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
      XML_Parser parser = XML_ParserCreate(nullptr);
      XML_SetUserData(parser, &elements);
      XML_SetStartElementHandler(parser, CountElement);
      for (;;) {
        void* buffer = XML_GetBuffer(parser, static_cast<int>(kReadBlock));
        const zip_int64_t got = zip_fread(file, buffer, kReadBlock);
        if (got < 0 || XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK || got == 0)
          break;
      }
      XML_ParserFree(parser);
      zip_fclose(file);
    }
    if (zip != nullptr) zip_discard(zip);
    benchmark::DoNotOptimize(elements);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Xlsx_Bare)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kvzbench::RunWithRatios(argc, argv, "Bare");
}
