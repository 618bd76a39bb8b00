// The printer and printing exports: printer name, label offsets, printing an
// open document, the one-shot print of a template file, and what a print
// tells besides its labels (driverless printers, CUPS's ippeveprinter,
// behind queues of the private scheduler).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "engine/print/printer.h"
#include "tests/support/cups_server.h"
#include "tests/support/ipp_printer.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

// The minimal template made a ZPL template at 203 dpi.
std::string ZplTemplate() {
  std::string xml = kvztest::ReadFileBytes(kvztest::Fixture("templates/minimal.mvdx"));
  const std::string from = "dpix=\"600\" dpiy=\"600\" lang=\"0\"";
  size_t at = xml.find(from);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) xml.replace(at, from.size(), "dpix=\"203\" dpiy=\"203\" lang=\"1\"");
  std::string path = kvztest::MakeTempDir("tpl") + "/zpl.mvdx";
  EXPECT_TRUE(kvztest::WriteFileBytes(path, xml));
  return path;
}

}  // namespace

TEST(PrintExports, PrinterNameAndOffsets) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  CMVPrn roll;
  roll.name = u"Export ZPL";
  roll.language = 1;
  roll.xres = roll.yres = 203;
  roll.papers.emplace_back(u"Label", 1000, 700, 256);
  const kvztest::ScopedPrinterCatalogue catalogue({roll});

  const char16_t* name = u"x";
  EXPECT_EQ(KVZGetPrinterNameW(987654, &name), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(KVZSetPrinterNameW(987654, u"Export ZPL"), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(KVZSetLabelOffect(987654, 1, 2), KVZ_TRUE);
  EXPECT_EQ(KVZOutputDocument(987654, 1, 1, 0), KVZ_ERR_NO_DOCUMENT);

  std::u16string path = platform::FromUtf8(ZplTemplate());
  int h = 0;
  ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &h), KVZ_OK);
  EXPECT_EQ(KVZSetPrinterNameW(h, u"no such printer"), KVZ_ERR_NO_PRINTER);
  EXPECT_EQ(KVZSetPrinterNameA(h, "export zpl"), KVZ_OK);
  std::u16string wide;
  EXPECT_EQ(KVZGetPrinterNameCPPW(h, wide), KVZ_OK);
  EXPECT_EQ(wide, u"export zpl");
  const char* ansi = nullptr;
  EXPECT_EQ(KVZGetPrinterNameA(h, &ansi), KVZ_OK);
  EXPECT_STREQ(ansi, "export zpl");
  EXPECT_EQ(KVZSetLabelOffect(h, 150, -50), KVZ_TRUE);
  // No labels stored and none asked for: nothing printed.
  EXPECT_EQ(KVZOutputDocument(h, 0, 0, 0), KVZ_ERR_PRINT);
  // The catalogue's printer has no queue: the job is not delivered.
  EXPECT_EQ(KVZOutputDocument(h, 2, 1, 0), KVZ_ERR_PRINT);
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
}

TEST(PrintExports, OneShotPrintToTheOutputFile) {
  const std::string path = ZplTemplate();
  std::remove(CPrinter::OutputFilePath().c_str());
  EXPECT_EQ(KVZPrintLabelsA("file", path.c_str(), "[A]1[B]2", "", 5, 2, 0), KVZ_OK);
  const std::string out = kvztest::ReadFileBytes(CPrinter::OutputFilePath());
  EXPECT_EQ(out.rfind("^XA^SZ2^MCY", 0), 0u) << out;
  // 5 labels of 2 copies on two columns: five rows of two, the line of the
  // template in each column.
  EXPECT_NE(out.find("^XA\x0F^FO40,8^GB0,0,64\x0F^FO855,8^GB0,0,64^PQ5,0,1,Y\n^XZ"), std::string::npos)
      << out;
  std::u16string wide = platform::FromUtf8(path);
  EXPECT_EQ(KVZPrintLabelsW(u"FILE", wide.c_str(), u"", nullptr, 1, 1, 0), KVZ_OK);
  EXPECT_EQ(KVZPrintLabelsW(u"file", u"/no/such/template.mvdx", nullptr, nullptr, 1, 1, 0), KVZ_ERR_OPEN);
  EXPECT_EQ(KVZPrintLabelsW(u"file", wide.c_str(), nullptr, u"12345", 1, 1, 0), KVZ_ERR_NOT_FOUND);
  EXPECT_EQ(KVZPrintLabelsW(u"file", wide.c_str(), nullptr, nullptr, 0, 0, 0), KVZ_ERR_PRINT);  // no labels
}

// A program that holds the desktop's turn tells the engine its descriptor:
// its one-shot file prints go on within it. Only a folder's descriptor is
// taken. (Here /proc would show the lock too; that the told turn needs no
// /proc is shown where there is none: ExampleFilePrint's read-back programs
// and FolderTurn.AProgramsOwnTurnIsKnownWithoutProc.)
TEST(PrintExports, ADesktopTurnToldIsTheProgramsOwn) {
  const std::string path = ZplTemplate();
  const std::string out = CPrinter::OutputFilePath();
  const std::string desktop = out.substr(0, out.rfind('/'));
  const int turn = open(desktop.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(turn, 0);
  ASSERT_EQ(flock(turn, LOCK_EX), 0);
  EXPECT_EQ(KVZSetDesktopTurn(turn), KVZ_OK);
  std::remove(out.c_str());
  EXPECT_EQ(KVZPrintLabelsA("file", path.c_str(), "[A]1", "", 1, 1, 0), KVZ_OK);
  EXPECT_FALSE(kvztest::ReadFileBytes(out).empty());
  EXPECT_EQ(KVZSetDesktopTurn(-1), KVZ_OK);
  close(turn);
  const int file = open(out.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_EQ(KVZSetDesktopTurn(file), KVZ_ERR_FAILED);
  close(file);
}

TEST(PrintExports, PrinterLanguageForTheOutputFile) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const kvztest::ScopedPrinterCatalogue catalogue(std::vector<CMVPrn>{});
  EXPECT_EQ(KVZSetPrinterLanguage(987654, 3), KVZ_ERR_NO_DOCUMENT);
  std::u16string path = platform::FromUtf8(ZplTemplate());
  int h = 0;
  ASSERT_EQ(KVZOpenDocumentW(path.c_str(), &h), KVZ_OK);
  // Codes no print processor speaks are refused; each language's job
  // starts with its own header (a printer of no known settings gets no
  // speed or darkness).
  for (int code : {0, 2, 101, 255, -1}) EXPECT_EQ(KVZSetPrinterLanguage(h, code), KVZ_ERR_FAILED) << code;
  const struct {
    int code;
    const char* start;
  } languages[] = {{3, "DIRECTION 1"}, {20, "DIRECTION 1"},   {10, "{D"},
                   {11, "I8,1,001"},   {15, "I8,1,001\r\nQ"}, {1, "^XA"}};
  const std::string saved = kvztest::MakeTempDir("lang") + "/labels.mvdx";
  for (const auto& language : languages) {
    SCOPED_TRACE(language.code);
    ASSERT_EQ(KVZSetPrinterLanguage(h, language.code), KVZ_OK);
    ASSERT_EQ(KVZSaveAsDocumentA(h, saved.c_str()), KVZ_OK);
    std::remove(CPrinter::OutputFilePath().c_str());
    const std::u16string wide = platform::FromUtf8(saved);
    ASSERT_EQ(KVZPrintLabelsW(u"file", wide.c_str(), nullptr, nullptr, 1, 1, 0), KVZ_OK);
    EXPECT_EQ(kvztest::ReadFileBytes(CPrinter::OutputFilePath()).rfind(language.start, 0), 0u);
  }
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
}

// KVZOutputDocumentEx tells the labels the job held and its language: a
// template whose records carry their own quantities (3, 1, 2 and 4) makes a
// job of 10 labels from its 4 records (6 from the first 3), a template
// without a printer language goes out as PDF pages (language 0). Nothing is
// told of a print that failed.
TEST(PrintExports, OutputDocumentExTellsTheLabelsAndTheLanguage) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const kvztest::ScopedPrinterCatalogue catalogue(std::vector<CMVPrn>{});
  // The template names a data file elsewhere; its copy beside it is read.
  const std::string folder = kvztest::MakeTempDir("ex");
  for (const char* fixture : {"templates/bound_records.mvdx", "data/bound_records.csv"}) {
    const std::string from = kvztest::Fixture(fixture);
    ASSERT_TRUE(kvztest::WriteFileBytes(folder + from.substr(from.rfind('/')), kvztest::ReadFileBytes(from)));
  }
  int labels = -1, language = -1;
  EXPECT_EQ(KVZOutputDocumentEx(987654, 1, 1, KVZ_TARGET_FILE, &labels, &language), KVZ_ERR_NO_DOCUMENT);
  EXPECT_EQ(labels, 0);
  EXPECT_EQ(language, 0);
  const struct {
    std::string path;
    int asked;  // labels, or records of a template with records
    int labels;
    int language;
    const char* start;
  } cases[] = {{folder + "/bound_records.mvdx", 10, 10, 1, "^XA^SZ2^MCY"},
               {folder + "/bound_records.mvdx", 3, 6, 1, "^XA^SZ2^MCY"},
               {kvztest::Fixture("templates/minimal.mvdx"), 3, 3, 0, "%PDF-"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.asked));
    int h = 0;
    ASSERT_EQ(KVZOpenDocumentA(c.path.c_str(), &h), KVZ_OK);
    labels = language = -1;
    EXPECT_EQ(KVZOutputDocumentEx(h, c.asked, 1, 2, &labels, &language), KVZ_ERR_FAILED);  // no such target
    EXPECT_EQ(labels, 0);
    std::remove(CPrinter::OutputFilePath().c_str());
    ASSERT_EQ(KVZOutputDocumentEx(h, c.asked, 1, KVZ_TARGET_FILE, &labels, &language), KVZ_OK);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(language, c.language);
    EXPECT_EQ(kvztest::ReadFileBytes(CPrinter::OutputFilePath()).rfind(c.start, 0), 0u);
    // Without outputs the print is the same.
    EXPECT_EQ(KVZOutputDocumentEx(h, c.asked, 1, KVZ_TARGET_FILE, nullptr, nullptr), KVZ_OK);
    // The catalogue has no printer: nothing printed, nothing told.
    labels = language = -1;
    EXPECT_NE(KVZOutputDocumentEx(h, c.asked, 1, KVZ_TARGET_PRINTER, &labels, &language), KVZ_OK);
    EXPECT_EQ(labels, 0);
    EXPECT_EQ(language, 0);
    EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
  }
}

// The print error tells why a job went nowhere, whichever way it was
// written (printer commands, or PDF pages for a driver), and is forgotten
// by the next print, which printed.
TEST(PrintExports, ThePrintErrorTellsWhyAJobWentNowhere) {
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  const kvztest::ScopedPrinterCatalogue catalogue(std::vector<CMVPrn>{});
  std::u16string reason = u"untouched";
  EXPECT_EQ(KVZGetPrintErrorCPPW(987654, reason), KVZ_ERR_NO_DOCUMENT);
  // The desktop's place is below a file: its folder cannot be made.
  const std::string home = kvztest::MakeTempDir("print-error") + "/file";
  ASSERT_TRUE(kvztest::WriteFileBytes(home, "a file where a folder would be"));
  const struct {
    const char* name;
    std::string path;
  } templates[] = {{"printer commands", ZplTemplate()},
                   {"driver pages", kvztest::Fixture("templates/minimal.mvdx")}};
  for (const auto& t : templates) {
    SCOPED_TRACE(t.name);
    int h = 0;
    ASSERT_EQ(KVZOpenDocumentA(t.path.c_str(), &h), KVZ_OK);
    {
      const kvztest::ScopedEnvironmentVariable relocated("MIROVAD_HOME", home.c_str());
      EXPECT_EQ(KVZOutputDocumentEx(h, 1, 1, KVZ_TARGET_FILE, nullptr, nullptr), KVZ_ERR_PRINT);
    }
    EXPECT_EQ(KVZGetPrintErrorCPPW(h, reason), KVZ_OK);
    EXPECT_EQ(
        platform::ToUtf8(reason),
        "the desktop folder " + home + "/desktop cannot be made (Not a directory): there is no output file");
    EXPECT_EQ(KVZOutputDocumentEx(h, 1, 1, KVZ_TARGET_FILE, nullptr, nullptr), KVZ_OK);
    EXPECT_EQ(KVZGetPrintErrorCPPW(h, reason), KVZ_OK);
    EXPECT_EQ(reason, u"");
    EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
  }
}

// KVZGetPrintNoticeCPPW tells what a print that printed says besides its
// labels: the paper a driver job laid its labels on when it is not their
// own (the queue's sheet, the smallest paper that holds a label), and a
// stopped queue that holds the job, items parted by "; ". It is empty after
// a print on the label's own size, and after a print that failed; each
// print forgets what the last one told.
TEST(PrintExports, ThePrintNoticeTellsThePaperAndAStoppedQueue) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("ippeveprinter", "--version"));
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("dbus-daemon", "--version"));
  ASSERT_EQ(KVZInitLibrary(), KVZ_OK);
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  using Paper = kvztest::IppPrinterSpec::Paper;
  const Paper label{"oe_4x6-label_4x6in", 10160, 15240};
  const Paper a4{"iso_a4_210x297mm", 21000, 29700};
  kvztest::IppPrinter label_printer({"Test Label 4x6", {label}, label.name});
  kvztest::IppPrinter a4_printer({"Test A4", {a4}, a4.name, 0, 0, 0, 0, 300});
  kvztest::LoopbackListener raw_printer;
  ASSERT_TRUE(label_printer.running()) << label_printer.error();
  ASSERT_TRUE(a4_printer.running()) << a4_printer.error();
  ASSERT_TRUE(raw_printer.listening());
  ASSERT_TRUE(server.Lpadmin({"-p", "notice_label", "-E", "-v", label_printer.uri(), "-m", "everywhere"}))
      << server.error();
  ASSERT_TRUE(server.Lpadmin({"-p", "notice_a4", "-E", "-v", a4_printer.uri(), "-m", "everywhere"}))
      << server.error();
  ASSERT_TRUE(server.AddQueue("notice_raw", raw_printer.uri())) << server.error();
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();

  std::u16string notice = u"untouched";
  EXPECT_EQ(KVZGetPrintNoticeCPPW(987654, notice), KVZ_ERR_NO_DOCUMENT);
  // Labels of 60 x 40 mm and of 150 x 200 mm printed through the driver,
  // and an A4 sheet of labels (paper code 9).
  const std::string sample = kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/sample.mvdx"));
  const std::string folder = kvztest::MakeTempDir("notice");
  const auto driver_label = [&](const std::string& size, const std::string& name) {
    std::string text = sample;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"lang=\"1\"", "lang=\"0\""},
                                   {"width=\"6000\" height=\"4000\"", size}}) {
      const std::size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    EXPECT_TRUE(kvztest::WriteFileBytes(folder + "/" + name, text));
    return folder + "/" + name;
  };
  const std::string label_path = driver_label("width=\"6000\" height=\"4000\"", "label.mvdx");
  const std::string big_path = driver_label("width=\"15000\" height=\"20000\"", "big.mvdx");
  const std::string sheet_path = kvztest::Fixture("templates/minimal.mvdx");
  std::map<std::string, int> documents;
  for (const std::string& path : {label_path, big_path, sheet_path}) {
    ASSERT_EQ(KVZOpenDocumentA(path.c_str(), &documents[path]), KVZ_OK) << path;
    notice = u"untouched";
    EXPECT_EQ(KVZGetPrintNoticeCPPW(documents[path], notice), KVZ_OK);
    EXPECT_EQ(notice, u"") << "nothing printed yet";
  }

  enum class Queue { kReady, kRejecting, kStopped };
  const std::string waits =
      ": the labels wait on its queue and print when it runs again; do not print them again";
  const struct {
    const char* what;
    const std::string& path;
    const char* queue;
    Queue state;
    int result;
    std::string notice;
  } cases[] = {
      {"a label on the smallest paper that holds it", label_path, "notice_label", Queue::kReady, KVZ_OK,
       "each page on 4x6 paper (101.6 x 152.4 mm), the smallest the queue has that holds it"},
      {"a label no paper holds", big_path, "notice_label", Queue::kReady, KVZ_ERR_PRINT, ""},
      {"a sheet on the queue's sheet", sheet_path, "notice_a4", Queue::kReady, KVZ_OK,
       "laid out on sheets of A4 (210 x 297 mm)"},
      {"a queue that refuses jobs", sheet_path, "notice_a4", Queue::kRejecting, KVZ_ERR_PRINT, ""},
      {"a stopped queue's sheet", sheet_path, "notice_a4", Queue::kStopped, KVZ_OK,
       "laid out on sheets of A4 (210 x 297 mm); printer \"notice_a4\" is stopped (paper jam)" + waits},
      {"a label on a queue of no known papers", label_path, "notice_raw", Queue::kReady, KVZ_OK, ""},
      {"a stopped queue", label_path, "notice_raw", Queue::kStopped, KVZ_OK,
       "printer \"notice_raw\" is stopped (paper jam)" + waits},
      {"the same queue running again", label_path, "notice_raw", Queue::kReady, KVZ_OK, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The queue's last job done first: its printer's messages would
    // replace the reason the queue is stopped with.
    ASSERT_TRUE(server.ResumeQueue(c.queue)) << server.error();
    for (const kvztest::CupsJobInfo& job : server.Jobs(c.queue)) {
      EXPECT_TRUE(server.WaitForJobDone(c.queue, job.id, kvztest::kLoadedMachineWait)) << server.LogTail();
    }
    if (c.state == Queue::kRejecting) {
      ASSERT_TRUE(server.RejectJobs(c.queue, "closed")) << server.error();
    }
    if (c.state == Queue::kStopped) {
      ASSERT_TRUE(server.StopQueue(c.queue, "paper jam")) << server.error();
    }
    const int document = documents[c.path];
    ASSERT_EQ(KVZSetPrinterNameA(document, c.queue), KVZ_OK);
    EXPECT_EQ(KVZOutputDocumentEx(document, 1, 1, KVZ_TARGET_PRINTER, nullptr, nullptr), c.result)
        << server.LogTail();
    notice = u"untouched";
    EXPECT_EQ(KVZGetPrintNoticeCPPW(document, notice), KVZ_OK);
    EXPECT_EQ(platform::ToUtf8(notice), c.notice);
  }
  for (const auto& [path, document] : documents) EXPECT_EQ(KVZCloseDocument(document), KVZ_OK);
  for (const char* queue : {"notice_label", "notice_a4", "notice_raw"}) {
    EXPECT_TRUE(server.ResumeQueue(queue)) << server.error();
    EXPECT_TRUE(server.RemoveQueue(queue)) << server.error();
  }
}
