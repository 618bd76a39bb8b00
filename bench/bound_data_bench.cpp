// The cost of a document's bound text data: loading a file of 20,000
// records beside reading the same lines with std::getline (the floor any
// line reader stands on), in this warm process (Load) and as the only work
// of a fresh process (FirstLoad, bench/load/import_probe, timed inside
// it); taking one field of a record, a record search that has to walk
// to the last record, and the look at the data a print makes first: of a
// file unchanged since (a stat), and of a file touched since (read again,
// the records before the current one compared by their digest: none with
// the current record the first, all 20,000 with it past the last). After
// the console output the program prints each pair's ratio of medians as
// "ours/Getline" (the goal is below 5). Also the load of a table of the
// same records through the SQLite ODBC driver.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/fresh_process.h"
#include "bench/ratio_reporter.h"
#include "engine/document/document.h"

namespace {

constexpr int kRecords = 20000;

// A data file of kRecords lines in the temporary folder, removed at exit.
class DataFile {
 public:
  DataFile() {
    path_ = "/tmp/kvz_bound_bench_" + std::to_string(getpid()) + ".csv";
    std::ofstream out(path_, std::ios::binary);
    out << "Code,Name,Qty,Note\r\n";
    for (int i = 1; i <= kRecords; ++i)
      out << "KV-" << i << ",Item number " << i << "," << (i % 7) + 1 << ", a note of some length \r\n";
  }
  ~DataFile() { std::remove(path_.c_str()); }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const DataFile& Data() {
  static const DataFile file;
  return file;
}

// A document bound to the data file, searching by the field "Code".
void Bind(CMVDocument& doc) {
  doc.m_databaseFormat.m_type = 1;
  doc.m_databaseFormat.m_textFile = platform::FromUtf8(Data().path());
  doc.m_databaseFormat.m_textParameter = u"0|0|0";
  doc.m_databaseFormat.m_fields = u"0\rCode\n1\rName\n2\rQty\n3\rNote";
  doc.m_databaseFormat.m_config = u"1||Code";
}

void BM_Load_Ours(benchmark::State& state) {
  CMVDocument doc;
  Bind(doc);
  for (auto _ : state) {
    doc.LoadBoundData();
    benchmark::DoNotOptimize(doc.m_recordCount);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Load_Ours)->Unit(benchmark::kMillisecond);

void BM_Load_Getline(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(Data().path(), std::ios::binary);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Load_Getline)->Unit(benchmark::kMillisecond);

void BM_FirstLoad_Ours(benchmark::State& state) {
  const char* argv[] = {KVZ_IMPORT_PROBE, "bound", Data().path().c_str(), nullptr};
  kvzbench::RunFreshProcesses(state, argv);
}
BENCHMARK(BM_FirstLoad_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstLoad_Getline(benchmark::State& state) {
  const char* argv[] = {KVZ_IMPORT_PROBE, "getline", Data().path().c_str(), nullptr};
  kvzbench::RunFreshProcesses(state, argv);
}
BENCHMARK(BM_FirstLoad_Getline)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same records as a SQLite table (Items), removed at exit.
class DataTable {
 public:
  DataTable() {
    path_ = "/tmp/kvz_bound_bench_" + std::to_string(getpid()) + ".db";
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE Items (Code TEXT, Name TEXT, Qty INTEGER, Note TEXT); BEGIN;", nullptr,
                 nullptr, nullptr);
    for (int i = 1; i <= kRecords; ++i) {
      const std::string row = "INSERT INTO Items VALUES ('KV-" + std::to_string(i) + "', 'Item number " +
                              std::to_string(i) + "', " + std::to_string(i % 7 + 1) +
                              ", ' a note of some length ');";
      sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  ~DataTable() { std::remove(path_.c_str()); }
  DataTable(const DataTable&) = delete;
  DataTable& operator=(const DataTable&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Loading the table: connecting, naming the table in the driver's quote
// and reading every row's texts.
void BM_LoadTable(benchmark::State& state) {
  static const DataTable table;
  CMVDocument doc;
  doc.m_databaseFormat.m_type = 0;
  doc.m_databaseFormat.m_odbcFile =
      platform::FromUtf8("DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=" + table.path());
  doc.m_databaseFormat.m_table = u"Items";
  doc.m_databaseFormat.m_config = u"1||Code";
  for (auto _ : state) {
    doc.LoadBoundData();
    if (doc.m_recordCount != kRecords) state.SkipWithError("the table did not load");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond);

void BM_RecordField(benchmark::State& state) {
  CMVDocument doc;
  Bind(doc);
  doc.LoadBoundData();
  int record = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc.GetRecordFieldValue(record, u"Note", 3));
    record = record % kRecords + 1;
  }
}
BENCHMARK(BM_RecordField);

void BM_SearchLastRecord(benchmark::State& state) {
  CMVDocument doc;
  Bind(doc);
  doc.LoadBoundData();
  const std::u16string last = u"KV-" + platform::FromUtf8(std::to_string(kRecords));
  for (auto _ : state) benchmark::DoNotOptimize(doc.SearchRecord(last));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SearchLastRecord)->Unit(benchmark::kMillisecond);

void BM_RefreshUnchanged(benchmark::State& state) {
  CMVDocument doc;
  Bind(doc);
  doc.LoadBoundData();
  for (auto _ : state) {
    doc.RefreshBoundData();
    benchmark::DoNotOptimize(doc.m_recordCount);
  }
}
BENCHMARK(BM_RefreshUnchanged);

void BM_RefreshTouched(benchmark::State& state) {
  CMVDocument doc;
  Bind(doc);
  doc.LoadBoundData();
  doc.ChooseRecord(static_cast<int>(state.range(0)));
  timespec times[] = {{0, UTIME_OMIT}, {0, 0}};
  for (auto _ : state) {
    // Another modification time each round, the bytes as they were.
    ++times[1].tv_sec;
    utimensat(AT_FDCWD, Data().path().c_str(), times, 0);
    doc.RefreshBoundData();
    benchmark::DoNotOptimize(doc.m_recordCount);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RefreshTouched)->Arg(1)->Arg(kRecords + 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return kvzbench::RunWithRatios(argc, argv, "Getline");
}
