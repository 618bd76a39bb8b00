// The sample template printed in each label language through queues of a
// private CUPS scheduler, as a user would print it on a real printer: one
// queue that names nothing but its language (no driver description, no
// resolution) and one whose driver description has its darkness, speed and
// media set. The job's header carries the queue's settings or none (never a
// value the printer's manual forbids), and every label of it prints and
// reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "engine/printers/known_drivers.h"
#include "engine/printers/mv_prn.h"
#include "tests/support/cups_server.h"
#include "tests/support/label_job_render.h"
#include "tests/support/printer_catalogue.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"
#include "tests/support/zpl_render.h"

namespace {

// The sample: 60 x 40 mm at 203 dpi, a Code 128 of a serial counting from
// 1000.
constexpr int kWidth = 479;
constexpr int kHeight = 319;
constexpr int kDpi = 203;
constexpr int kFirstSerial = 1000;
constexpr int kLabels = 3;

std::string SampleTemplate() {
  return kvztest::SourcePath("examples/templates/sample.mvdx");
}

// Prints the sample on the queue through the public API and returns the
// bytes its printer received.
std::string PrintSampleOn(const std::string& queue, kvztest::LoopbackListener& printer) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  EXPECT_EQ(KVZInitLibrary(), KVZ_OK);
  // The queue was added after the engine read its catalogue: read it anew.
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();
  const std::u16string path = platform::FromUtf8(SampleTemplate());
  int handle = 0;
  EXPECT_EQ(KVZOpenDocumentW(path.c_str(), &handle), KVZ_OK);
  const int chosen = KVZSetPrinterNameW(handle, platform::FromUtf8(queue).c_str());
  const int printed = chosen == KVZ_OK ? KVZOutputDocument(handle, kLabels, 1, 0) : chosen;
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  EXPECT_EQ(chosen, KVZ_OK) << "the engine does not take queue " << queue;
  EXPECT_EQ(printed, KVZ_OK);
  if (printed != KVZ_OK) return {};
  EXPECT_TRUE(printer.WaitForConnections(1, kvztest::kLoadedMachineWait)) << server.LogTail();
  const std::vector<std::string> received = printer.Received();
  return received.empty() ? std::string() : received.back();
}

// Every label of a job in `language` as its printer draws it (ZPL's
// through the ZPL renderer, the others' through the test-side one), its
// setup values within the printer manual's ranges.
std::vector<kvztest::GreyImage> DrawnLabels(const std::string& job, int language) {
  if (language == printer_language::kZpl) {
    EXPECT_EQ(kvztest::ZplSetupRefusal(job), "");
    return kvztest::RenderZpl(job, 60, 40, 8);
  }
  const kvztest::LabelLanguage renderer =
      language == printer_language::kEpl    ? kvztest::LabelLanguage::kEpl2
      : language == printer_language::kPplb ? kvztest::LabelLanguage::kPplb
      : language == printer_language::kTpcl ? kvztest::LabelLanguage::kTpcl
                                            : kvztest::LabelLanguage::kTspl;
  std::string refused;
  std::vector<kvztest::GreyImage> images;
  for (const kvztest::RenderedLabel& label :
       kvztest::RenderLabelJob(job, renderer, kWidth, kHeight, kDpi, &refused))
    images.push_back(label.image);
  EXPECT_EQ(refused, "");
  return images;
}

struct Language {
  const char* name;
  int code;
  const char* ppd;
  kvztest::LabelLanguage renderer;
  // Lines the queue's darkness 8, speed 4 in/s, continuous direct-thermal
  // media give.
  std::vector<std::string> set_lines;
  // What a job must not carry when the queue names no setting.
  std::vector<std::string> unset_absent;
  // What it carries then instead (a command the language cannot leave
  // out, and the form length and gap: the label format's own, continuous
  // for a format without a row gap).
  std::vector<std::string> unset_lines;
};

}  // namespace

TEST(LabelQueueSettings, HeadersCarryTheQueueSettingsOrNoneAndEveryLabelReads) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  const std::string ppds = server.CompilePpds(kvztest::Fixture("cups/label_languages.drv"));
  ASSERT_FALSE(ppds.empty()) << server.error();
  const std::string q = "\r\nQ" + std::to_string(kHeight + 1) + ",0\r\n";
  const Language languages[] = {
      {"tspl",
       printer_language::kTspl,
       "te210.ppd",
       kvztest::LabelLanguage::kTspl,
       {"SPEED 4\r\n", "DENSITY 8\r\n", "SET RIBBON OFF\r\n", "GAP 0,0\r\n"},
       {"SPEED", "DENSITY", "BLINE", "OFFSET", "SHIFT", "SET RIBBON", "SET CUTTER"},
       {"SIZE 60.00 mm,40.00 mm\r\nGAP 0,0\r\n"}},
      {"gpr",
       printer_language::kGpr,
       "gp3120tu.ppd",
       kvztest::LabelLanguage::kTspl,
       {"SPEED 4\r\n", "DENSITY 8\r\n", "SET RIBBON OFF\r\n", "GAP 0,0\r\n"},
       {"SPEED", "DENSITY", "BLINE", "OFFSET", "SHIFT", "SET RIBBON", "SET CUTTER"},
       {"SIZE 60.00 mm,40.00 mm\r\nGAP 0,0\r\n"}},
      {"tpcl",
       printer_language::kTpcl,
       "bex4t1.ppd",
       kvztest::LabelLanguage::kTpcl,
       // Continuous media without sensor, batch issue at speed 4, no ribbon.
       {"{AY;+08,1|}", "0C4001|}"},
       {"{AY;", "{AX;"},
       // The issue speed cannot be left out: one every model has.
       {"0C3001|}"}},
      {"epl2",
       printer_language::kEpl,
       "te210.ppd",
       kvztest::LabelLanguage::kEpl2,
       {"\r\nS4\r\n", "\r\nD8\r\n", q},
       {"\r\nS", "\r\nD", "\r\nO"},
       {"\r\nq479\r\n", q}},
      {"pplb",
       printer_language::kPplb,
       "c168.ppd",
       kvztest::LabelLanguage::kPplb,
       {"\r\nS4\r\n", "\r\nH8\r\n", q},
       {"\r\nS", "\r\nH"},
       {"\r\nq479\r\n", q}},
  };
  for (const Language& language : languages) {
    for (const bool set : {false, true}) {
      const std::string queue = std::string("settings_") + language.name + (set ? "_set" : "_bare");
      SCOPED_TRACE(queue);
      kvztest::LoopbackListener printer;
      ASSERT_TRUE(printer.listening());
      const std::string code = "mirovad-language-default=" + std::to_string(language.code);
      ASSERT_TRUE(set ? server.AddQueue(queue, printer.uri(), ppds + "/" + language.ppd,
                                        {code, "Darkness=8", "PrintSpeed=4", "MediaTracking=Continuous",
                                         "MediaType=Direct"})
                      : server.AddQueue(queue, printer.uri(), "", {code}))
          << server.error();
      const std::string job = PrintSampleOn(queue, printer);
      EXPECT_TRUE(server.RemoveQueue(queue)) << server.error();
      ASSERT_FALSE(job.empty());
      for (const std::string& line : set ? language.set_lines : language.unset_lines)
        EXPECT_NE(job.find(line), std::string::npos) << "no " << line << " in\n" << job.substr(0, 400);
      if (!set) {
        for (const std::string& absent : language.unset_absent)
          EXPECT_EQ(job.find(absent), std::string::npos) << absent << " in\n" << job.substr(0, 400);
      }
      std::string refused;
      const std::vector<kvztest::RenderedLabel> labels =
          kvztest::RenderLabelJob(job, language.renderer, kWidth, kHeight, kDpi, &refused);
      EXPECT_EQ(refused, "");
      ASSERT_EQ(labels.size(), static_cast<size_t>(kLabels));
      for (int i = 0; i < kLabels; ++i) {
        std::vector<std::string> serials;
        for (const kvztest::FoundCode& found : kvztest::DecodeAllCodes(labels[static_cast<size_t>(i)].image))
          serials.push_back(found.format + " " + found.text);
        EXPECT_EQ(serials, std::vector<std::string>{"Code128 " + std::to_string(kFirstSerial + i)})
            << "label " << i;
      }
    }
  }
}

TEST(LabelQueueSettings, OffsetsReachTheHeaderOnlyWithinTheManualsRange) {
  // A queue whose driver description carries the label image's offsets:
  // TSPL moves it with SHIFT (at most an inch, 203 dots here), ZPL with ^LT
  // (at most 120 dots) and ^LS; the labels still print and read back. (An
  // offset beyond the range refuses the print: OffsetsAndZebraSettings...)
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  std::string own, samples;
  ASSERT_TRUE(server.CompileLabelPpds(own, samples)) << server.error();
  const struct {
    const char* queue;
    std::string ppd;
    int code;
    std::vector<std::string> options;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"offsets_tspl",
       own + "/te210.ppd",
       printer_language::kTspl,
       {"VerticalOffset=-16"},
       {"\r\nSHIFT -16\r\n"},
       {}},
      {"offsets_zpl",
       samples + "/zebra.ppd",
       printer_language::kZpl,
       {"zeLabelTop=-20", "HorizontalOffset-default=8"},
       {"^LT-20", "^LS-8"},
       {}},
      // Zebra's "printer default" label top: the header keeps its own.
      {"offsets_zpl_default",
       samples + "/zebra.ppd",
       printer_language::kZpl,
       {"zeLabelTop=200"},
       {},
       {"^LT200", "^LS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    kvztest::LoopbackListener printer;
    ASSERT_TRUE(printer.listening());
    std::vector<std::string> options = c.options;
    options.push_back("mirovad-language-default=" + std::to_string(c.code));
    ASSERT_TRUE(server.AddQueue(c.queue, printer.uri(), c.ppd, options)) << server.error();
    const std::string job = PrintSampleOn(c.queue, printer);
    EXPECT_TRUE(server.RemoveQueue(c.queue)) << server.error();
    ASSERT_FALSE(job.empty());
    for (const std::string& text : c.present)
      EXPECT_NE(job.find(text), std::string::npos) << "no " << text << " in\n" << job.substr(0, 400);
    for (const std::string& text : c.absent)
      EXPECT_EQ(job.find(text), std::string::npos) << text << " in\n" << job.substr(0, 400);
    // Every label is a format of its own (the label's own size: one
    // label a row).
    const std::vector<kvztest::GreyImage> images = DrawnLabels(job, c.code);
    ASSERT_EQ(images.size(), static_cast<size_t>(kLabels));
    for (size_t i = 0; i < images.size(); ++i) {
      std::vector<std::string> serials;
      for (const kvztest::FoundCode& found : kvztest::DecodeAllCodes(images[i]))
        serials.push_back(found.format + " " + found.text);
      EXPECT_EQ(serials, std::vector<std::string>{"Code128 " + std::to_string(kFirstSerial + i)})
          << "label " << i;
    }
  }
}

namespace {

// The language the catalogue gives a queue and the bytes its printer got
// for the sample.
struct QueueJob {
  int language = -1;
  std::string bytes;
};

QueueJob PrintSampleWithLanguage(const std::string& queue, kvztest::LoopbackListener& printer) {
  QueueJob out;
  EXPECT_EQ(KVZInitLibrary(), KVZ_OK);
  {
    const kvztest::ScopedPrinterCatalogue catalogue;
    GetGlobalInfo().printers.Refresh();
    const CMVPrn* record = GetGlobalInfo().printers.FindPrinter(platform::FromUtf8(queue));
    if (record != nullptr) out.language = record->language;
  }
  out.bytes = PrintSampleOn(queue, printer);
  return out;
}

// Where ZXing finds each label's Code 128 and what it reads, label by
// label.
struct FoundSerial {
  std::string text;
  int left = 0;
  int top = 0;
  bool operator==(const FoundSerial&) const = default;
};

std::vector<FoundSerial> ReadSerials(const std::string& job, int language) {
  std::vector<FoundSerial> found;
  for (const kvztest::GreyImage& image : DrawnLabels(job, language)) {
    for (const kvztest::FoundCode& code : kvztest::DecodeAllCodes(image)) {
      if (code.format == "Code128") found.push_back({code.text, code.left, code.top});
    }
  }
  return found;
}

}  // namespace

TEST(LabelQueueSettings, PpdAndRawQueuesPrintTheirLanguageAtTheLabelsSizeWithTheirSettings) {
  // Queues as a shop makes them: from the driver descriptions CUPS itself
  // ships (without naming a language), and raw queues of every language
  // whose settings are the queue's own options. Each prints the sample in
  // its model's language, at the label's own width and place (the same as
  // a bare raw queue of the language prints it), with the settings and the
  // form length in its header.
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  std::string own, samples;
  ASSERT_TRUE(server.CompileLabelPpds(own, samples)) << server.error();
  const std::vector<std::string> raw_options = {"Darkness-default=12", "PrintSpeed-default=4",
                                                "zeMediaTracking-default=Web", "MediaType-default=Thermal",
                                                "zePrintMode-default=Tear"};
  const struct {
    const char* queue;
    std::string ppd;  // empty: a raw queue
    int language;
    std::vector<std::string> options;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"model_zebra_zpl",
       samples + "/zebra.ppd",
       printer_language::kZpl,
       {"Darkness=12", "zePrintRate=4", "zeMediaTracking=Web", "MediaType=Thermal", "zePrintMode=Tear"},
       {"^MTT", "~SD12^MD0", "^MMT", "^PW479^MNW^LL320^PR4,4,4"},
       {"~TA", "~JS", "^MF", "^JZ", "^LT"}},
      {"model_zebra_epl2",
       samples + "/zebraep2.ppd",
       printer_language::kEpl,
       {"Darkness=12", "zePrintRate=4"},
       // Its darkness 12 of 30 is 40 %, D6 of EPL2's 15.
       {"\r\nS4\r\n", "\r\nq479\r\n", "\r\nD6\r\n", "\r\nQ320,0\r\n"},
       {}},
      {"model_raw_zpl",
       "",
       printer_language::kZpl,
       raw_options,
       {"^MTT", "~SD12^MD0", "^MMT", "^PW479^MNW^LL320^PR4,4,4"},
       {"~TA", "~JS", "^MF", "^JZ", "^LT"}},
      {"model_raw_tspl",
       "",
       printer_language::kTspl,
       raw_options,
       {"SPEED 4\r\n", "DENSITY 12\r\n", "SET TEAR ON\r\n", "SET RIBBON ON\r\n", "SIZE 60.00 mm,40.00 mm\r\n",
        "GAP 3.00 mm,0.00 mm\r\n"},
       {}},
      {"model_raw_gpr",
       "",
       printer_language::kGpr,
       raw_options,
       {"SPEED 4\r\n", "DENSITY 12\r\n", "SIZE 60.00 mm,40.00 mm\r\n", "GAP 3.00 mm,0.00 mm\r\n"},
       {}},
      {"model_raw_epl2",
       "",
       printer_language::kEpl,
       raw_options,
       {"\r\nS4\r\n", "\r\nD12\r\n", "\r\nq479\r\n", "\r\nQ320,24+0\r\n"},
       {}},
      {"model_raw_pplb",
       "",
       printer_language::kPplb,
       raw_options,
       {"\r\nS4\r\n", "\r\nH12\r\n", "\r\nq479\r\n", "Q320,24\r\n"},
       {}},
      // A darkness beyond TPCL's fine adjustment is left to the printer;
      // the pitch and width are the label's, the gap sensor the queue's.
      {"model_raw_tpcl",
       "",
       printer_language::kTpcl,
       raw_options,
       {"{D0400,0600,0400|}", "2C4101|}"},
       {"{AY;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    // The reference: a bare raw queue of the language prints the label
    // where the label's own format puts it.
    kvztest::LoopbackListener bare_printer;
    ASSERT_TRUE(bare_printer.listening());
    const std::string bare_queue = std::string(c.queue) + "_bare";
    ASSERT_TRUE(server.AddQueue(bare_queue, bare_printer.uri(), "",
                                {"mirovad-language-default=" + std::to_string(c.language)}))
        << server.error();
    const QueueJob bare = PrintSampleWithLanguage(bare_queue, bare_printer);
    EXPECT_TRUE(server.RemoveQueue(bare_queue)) << server.error();

    kvztest::LoopbackListener printer;
    ASSERT_TRUE(printer.listening());
    std::vector<std::string> options = c.options;
    if (c.ppd.empty()) options.push_back("mirovad-language-default=" + std::to_string(c.language));
    ASSERT_TRUE(server.AddQueue(c.queue, printer.uri(), c.ppd, options)) << server.error();
    const QueueJob job = PrintSampleWithLanguage(c.queue, printer);
    EXPECT_TRUE(server.RemoveQueue(c.queue)) << server.error();
    EXPECT_EQ(job.language, c.language);
    ASSERT_FALSE(job.bytes.empty());
    for (const std::string& text : c.present)
      EXPECT_NE(job.bytes.find(text), std::string::npos) << "no " << text << " in\n"
                                                         << job.bytes.substr(0, 400);
    for (const std::string& text : c.absent)
      EXPECT_EQ(job.bytes.find(text), std::string::npos) << text << " in\n" << job.bytes.substr(0, 400);
    const std::vector<FoundSerial> serials = ReadSerials(job.bytes, c.language);
    ASSERT_FALSE(serials.empty());
    EXPECT_EQ(serials.front().text, std::to_string(kFirstSerial));
    EXPECT_EQ(serials, ReadSerials(bare.bytes, c.language)) << "moved from where the label's format puts it";
  }
}

TEST(LabelQueueSettings, TheUsersOwnDefaultsReachTheHeader) {
  // What `lpoptions -p QUEUE -o Darkness=9` keeps for the user outranks the
  // queue's own options, as every job of the user's gets it.
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  const char* queue = "user_defaults_epl2";
  kvztest::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  ASSERT_TRUE(server.AddQueue(queue, printer.uri(), "",
                              {"mirovad-language-default=11", "Darkness-default=4", "PrintSpeed-default=2"}))
      << server.error();
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const std::string folder = std::string(home) + "/.cups";
  std::filesystem::create_directories(folder);
  const std::string lpoptions = folder + "/lpoptions";
  std::ofstream(lpoptions) << "Dest " << queue << " Darkness=9 PrintSpeed=3\n";
  // The CUPS client finds the user's folder once per thread, when it first
  // runs: a thread of its own reads it under this program's HOME, whatever
  // ran on this thread before.
  std::string job;
  std::thread([&] { job = PrintSampleOn(queue, printer); }).join();
  std::filesystem::remove(lpoptions);
  EXPECT_TRUE(server.RemoveQueue(queue)) << server.error();
  EXPECT_NE(job.find("\r\nD9\r\n"), std::string::npos) << job.substr(0, 200);
  EXPECT_NE(job.find("\r\nS3\r\n"), std::string::npos) << job.substr(0, 200);
}

namespace {

// The setting lines of an EPL2 job's header, sorted: darkness "D", speed
// "S" and options "O", before its first graphic or print command (CUPS's
// driver ends its lines with LF, the engine with CR LF).
std::vector<std::string> EplSettingLines(const std::string& job) {
  std::vector<std::string> lines;
  std::istringstream in(job);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == 'G' || line[0] == 'P') break;
    const bool numbered = (line[0] == 'D' || line[0] == 'S') && line.size() > 1 &&
                          std::isdigit(static_cast<unsigned char>(line[1]));
    if (numbered || line[0] == 'O') lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The darkness, tear-off, label top and error reprint commands of a ZPL
// job ("~SD08", "~TA050", "^LT-20", "^JZY") and its print mode's letter
// ("^MMA": the prepeel choice CUPS adds is left out), sorted.
std::vector<std::string> ZplSettings(const std::string& job) {
  std::vector<std::string> found;
  for (const char* command : {"~SD", "~TA", "^LT", "^JZ"}) {
    for (size_t at = job.find(command); at != std::string::npos; at = job.find(command, at + 1))
      found.push_back(job.substr(at, job.find_first_of("^~\r\n", at + 1) - at));
  }
  for (size_t at = job.find("^MM"); at != std::string::npos; at = job.find("^MM", at + 1))
    found.push_back(job.substr(at, 4));
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

TEST(LabelQueueSettings, CupsDescriptionQueuesSendWhatCupsOwnDriverSends) {
  // Queues made from the driver descriptions CUPS ships read each option
  // on the description's own scale (darkness 1 to 30 in both languages):
  // the engine's header carries what CUPS's own label driver sends for a
  // text file printed on the same queue through the queue's filters.
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  std::string own, samples;
  ASSERT_TRUE(server.CompileLabelPpds(own, samples)) << server.error();
  const std::string text = server.folder() + "/cups_driver_reference.txt";
  std::ofstream(text) << "CUPS\n";
  const std::string epl2 = samples + "/zebraep2.ppd";
  const struct {
    const char* queue;
    std::string ppd;
    int language;
    std::vector<std::string> options;
    std::vector<std::string> settings;  // what CUPS's driver sends
  } cases[] = {
      {"cups_driver_epl2_d1", epl2, printer_language::kEpl, {"Darkness=1"}, {"D0"}},
      {"cups_driver_epl2_d10", epl2, printer_language::kEpl, {"Darkness=10"}, {"D5"}},
      {"cups_driver_epl2_d16", epl2, printer_language::kEpl, {"Darkness=16"}, {"D8"}},
      {"cups_driver_epl2_d25", epl2, printer_language::kEpl, {"Darkness=25"}, {"D12"}},
      {"cups_driver_epl2_d30", epl2, printer_language::kEpl, {"Darkness=30"}, {"D15"}},
      // Direct-thermal media on its own, without a print mode.
      {"cups_driver_epl2_direct", epl2, printer_language::kEpl, {"MediaType=Direct"}, {"OD"}},
      // Below 3 inches per second EPL2 selects speeds in half inches.
      {"cups_driver_epl2_speed", epl2, printer_language::kEpl, {"zePrintRate=1.5"}, {"S1"}},
      {"cups_driver_zpl_d8", samples + "/zebra.ppd", printer_language::kZpl, {"Darkness=8"}, {"~SD08"}},
      // zebra.ppd's tear-off position, reprint after an error, applicator
      // mode and label top.
      {"cups_driver_zpl_settings",
       samples + "/zebra.ppd",
       printer_language::kZpl,
       {"zeTearOffPosition=50", "zeErrorReprint=Always", "zePrintMode=Applicator", "zeLabelTop=-20"},
       {"^JZY", "^LT-20", "^MMA", "~TA050"}},
      {"cups_driver_zpl_back",
       samples + "/zebra.ppd",
       printer_language::kZpl,
       {"zeTearOffPosition=-5", "zeErrorReprint=Never", "zePrintMode=Cutter"},
       {"^JZN", "^MMC", "~TA-005"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    kvztest::LoopbackListener printer;
    ASSERT_TRUE(printer.listening());
    ASSERT_TRUE(server.AddQueue(c.queue, printer.uri(), c.ppd, c.options)) << server.error();
    const std::string job = PrintSampleOn(c.queue, printer);
    const bool sent = server.PrintFile(c.queue, text);
    const bool reference_came = sent && printer.WaitForConnections(2, std::chrono::minutes(2));
    const std::vector<std::string> received = printer.Received();
    EXPECT_TRUE(server.RemoveQueue(c.queue)) << server.error();
    ASSERT_TRUE(sent) << server.error();
    ASSERT_TRUE(reference_came) << server.LogTail();
    ASSERT_FALSE(job.empty());
    const std::string& reference = received.back();
    const auto settings = c.language == printer_language::kZpl ? ZplSettings : EplSettingLines;
    EXPECT_EQ(settings(reference), c.settings) << reference.substr(0, 80);
    EXPECT_EQ(settings(job), settings(reference)) << job.substr(0, 400);
    // The header is one the printer takes: its labels print and read.
    const std::vector<FoundSerial> serials = ReadSerials(job, c.language);
    ASSERT_FALSE(serials.empty());
    EXPECT_EQ(serials.front().text, std::to_string(kFirstSerial));
  }
}

namespace {

// What a print of the sample on a queue gave: the engine's result and
// print error, and the bytes the printer received.
struct QueuePrint {
  int result = -1;
  std::string reason;
  std::string bytes;
};

// The language the catalogue gives a queue.
int LanguageOfQueue(const std::string& queue) {
  EXPECT_EQ(KVZInitLibrary(), KVZ_OK);
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();
  const CMVPrn* record = GetGlobalInfo().printers.FindPrinter(platform::FromUtf8(queue));
  return record != nullptr ? record->language : -1;
}

QueuePrint PrintSampleOrRefusal(const std::string& queue, kvztest::LoopbackListener& printer) {
  QueuePrint out;
  EXPECT_EQ(KVZInitLibrary(), KVZ_OK);
  const kvztest::ScopedPrinterCatalogue catalogue;
  GetGlobalInfo().printers.Refresh();
  const std::u16string path = platform::FromUtf8(SampleTemplate());
  int handle = 0;
  EXPECT_EQ(KVZOpenDocumentW(path.c_str(), &handle), KVZ_OK);
  EXPECT_EQ(KVZSetPrinterNameW(handle, platform::FromUtf8(queue).c_str()), KVZ_OK);
  out.result = KVZOutputDocument(handle, kLabels, 1, 0);
  std::u16string reason;
  EXPECT_EQ(KVZGetPrintErrorCPPW(handle, reason), KVZ_OK);
  out.reason = platform::ToUtf8(reason);
  EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
  if (out.result == KVZ_OK && printer.WaitForConnections(1, kvztest::kLoadedMachineWait)) {
    const std::vector<std::string> received = printer.Received();
    if (!received.empty()) out.bytes = received.back();
  }
  return out;
}

}  // namespace

TEST(LabelQueueSettings, ALanguageOptionTakesTheNamesAndRefusesOtherValues) {
  // A raw queue's language option as a name (any case) or a code prints in
  // that language; a value that names no language refuses every print
  // with a reason naming the queue and the value, and the printer gets
  // nothing (neither PDF nor a guessed language).
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  const struct {
    const char* queue;
    const char* value;
    int language;
    bool refused;
  } cases[] = {
      {"language_name_zpl", "zpl", printer_language::kZpl, false},
      {"language_name_epl2", "EPL2", printer_language::kEpl, false},
      {"language_name_gpr", "gpr", printer_language::kGpr, false},
      {"language_code_tspl", "3", printer_language::kTspl, false},
      // 0 asks for the queue's driver: PDF pages, said as such.
      {"language_code_none", "0", printer_language::kNone, false},
      {"language_unknown_name", "zpl2", printer_language::kNone, true},
      {"language_unknown_code", "99", printer_language::kNone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    kvztest::LoopbackListener printer;
    ASSERT_TRUE(printer.listening());
    ASSERT_TRUE(
        server.AddQueue(c.queue, printer.uri(), "", {std::string("mirovad-language-default=") + c.value}))
        << server.error();
    const int language = LanguageOfQueue(c.queue);
    const QueuePrint job = PrintSampleOrRefusal(c.queue, printer);
    EXPECT_TRUE(server.RemoveQueue(c.queue)) << server.error();
    EXPECT_EQ(language, c.language);
    if (c.refused) {
      EXPECT_EQ(job.result, KVZ_ERR_PRINT);
      EXPECT_NE(job.reason.find(c.queue), std::string::npos) << job.reason;
      EXPECT_NE(job.reason.find(std::string("“") + c.value + "”"), std::string::npos) << job.reason;
      EXPECT_TRUE(printer.Received().empty());
      continue;
    }
    ASSERT_EQ(job.result, KVZ_OK) << job.reason;
    EXPECT_EQ(job.reason, "");
    if (c.language == printer_language::kNone) {
      EXPECT_EQ(job.bytes.rfind("%PDF-", 0), 0u) << job.bytes.substr(0, 40);
      continue;
    }
    const std::vector<FoundSerial> serials = ReadSerials(job.bytes, c.language);
    ASSERT_EQ(serials.size(), static_cast<size_t>(kLabels));
    EXPECT_EQ(serials.front().text, std::to_string(kFirstSerial));
  }
}

TEST(LabelQueueSettings, OffsetsAndZebraSettingsReachEveryLanguageWithTheCommand) {
  // Raw queues of each language with the offsets and zebra.ppd's settings
  // as their own options: each goes out in the command its language has
  // (and its labels still print and read back); one the language has no
  // command for, or one beyond its range, refuses the print naming the
  // language and the setting, instead of printing without it.
  KVZ_REQUIRE_TOOL(kvztest::MissingZplRenderer());
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  const struct {
    const char* queue;
    int language;
    std::vector<std::string> options;
    std::vector<std::string> present;  // in the job header, when it prints
    std::vector<std::string> refused;  // in the print error, when refused
  } cases[] = {
      {"set_zpl",
       printer_language::kZpl,
       {"zeLabelTop-default=-20", "HorizontalOffset-default=8", "zeTearOffPosition-default=50",
        "zeErrorReprint-default=Always", "zePrintMode-default=Applicator"},
       {"^LT-20", "^LS-8", "~TA050", "^JZY", "^MMA"},
       {}},
      {"set_zpl_back", printer_language::kZpl, {"zeTearOffPosition-default=-5"}, {"~TA-005"}, {}},
      // Shifted a whole label width: nothing of it would print.
      {"set_zpl_off_label",
       printer_language::kZpl,
       {"HorizontalOffset-default=-3000"},
       {},
       {"ZPL II", "水平偏移 -3000 点"}},
      {"set_tspl",
       printer_language::kTspl,
       {"VerticalOffset-default=-16", "HorizontalOffset-default=8", "zeTearOffPosition-default=50",
        "zeErrorReprint-default=Always"},
       {"\r\nSHIFT 8,-16\r\n", "\r\nOFFSET 6.26 mm\r\n", "\r\nSET REPRINT ON\r\n"},
       {}},
      {"set_tspl_far",
       printer_language::kTspl,
       {"VerticalOffset-default=300"},
       {},
       {"TSPL", "标签顶部偏移 300 点"}},
      {"set_gpr_applicator",
       printer_language::kGpr,
       {"zePrintMode-default=Applicator"},
       {},
       {"GPR", "Applicator"}},
      {"set_epl2",
       printer_language::kEpl,
       {"VerticalOffset-default=16", "HorizontalOffset-default=8"},
       {"\r\nR8,16\r\n"},
       {}},
      {"set_epl2_up",
       printer_language::kEpl,
       {"VerticalOffset-default=-16"},
       {},
       {"EPL2", "标签顶部偏移 -16 点"}},
      {"set_epl2_tear",
       printer_language::kEpl,
       {"zeTearOffPosition-default=50"},
       {},
       {"EPL2", "撕纸位置 50 点"}},
      {"set_pplb",
       printer_language::kPplb,
       {"VerticalOffset-default=-16", "HorizontalOffset-default=8"},
       {"\r\nR8,-16\r\n"},
       {}},
      {"set_pplb_reprint",
       printer_language::kPplb,
       {"zeErrorReprint-default=Never"},
       {},
       {"PPLB", "出错后不重打标签"}},
      {"set_tpcl", printer_language::kTpcl, {"VerticalOffset-default=16"}, {"{AX;+020,+000,+00|}"}, {}},
      {"set_tpcl_left",
       printer_language::kTpcl,
       {"HorizontalOffset-default=8"},
       {},
       {"TPCL", "水平偏移 8 点"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    kvztest::LoopbackListener printer;
    ASSERT_TRUE(printer.listening());
    std::vector<std::string> options = c.options;
    options.push_back("mirovad-language-default=" + std::to_string(c.language));
    ASSERT_TRUE(server.AddQueue(c.queue, printer.uri(), "", options)) << server.error();
    const QueuePrint job = PrintSampleOrRefusal(c.queue, printer);
    EXPECT_TRUE(server.RemoveQueue(c.queue)) << server.error();
    if (!c.refused.empty()) {
      EXPECT_EQ(job.result, KVZ_ERR_PRINT);
      for (const std::string& text : c.refused)
        EXPECT_NE(job.reason.find(text), std::string::npos) << job.reason;
      EXPECT_TRUE(printer.Received().empty());
      continue;
    }
    ASSERT_EQ(job.result, KVZ_OK) << job.reason;
    for (const std::string& text : c.present)
      EXPECT_NE(job.bytes.find(text), std::string::npos) << "no " << text << " in\n"
                                                         << job.bytes.substr(0, 400);
    const std::vector<FoundSerial> serials = ReadSerials(job.bytes, c.language);
    ASSERT_EQ(serials.size(), static_cast<size_t>(kLabels));
    EXPECT_EQ(serials.front().text, std::to_string(kFirstSerial));
  }
}

TEST(LabelQueueSettings, ContinuousMediaFeedTheLabelsOwnLengthInEveryLanguage) {
  // The sample with a 3 mm row gap (40 mm labels) on continuous media: every
  // language feeds 40 mm a label, as the driver's pages and CUPS's own
  // filter do, none 43 mm.
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  const struct {
    const char* queue;
    int language;
    const char* pitch;  // the form length or pitch command of 40 mm
  } cases[] = {
      {"pitch_zpl", printer_language::kZpl, "^MNN^LL320"},
      {"pitch_tspl", printer_language::kTspl, "SIZE 60.00 mm,40.00 mm\r\nGAP 0,0\r\n"},
      {"pitch_epl2", printer_language::kEpl, "\r\nQ320,0\r\n"},
      {"pitch_pplb", printer_language::kPplb, "\r\nQ320,0\r\n"},
      {"pitch_tpcl", printer_language::kTpcl, "{D0400,0600,0400|}"},
  };
  std::string xml = kvztest::ReadFileBytes(SampleTemplate());
  const std::string no_gap = "rowgap=\"0\"";
  ASSERT_NE(xml.find(no_gap), std::string::npos);
  xml.replace(xml.find(no_gap), no_gap.size(), "rowgap=\"300\"");
  const std::string path = kvztest::MakeTempDir("pitch") + "/gapped.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(path, xml));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    kvztest::LoopbackListener printer;
    ASSERT_TRUE(printer.listening());
    ASSERT_TRUE(server.AddQueue(
        c.queue, printer.uri(), "",
        {"mirovad-language-default=" + std::to_string(c.language), "MediaTracking-default=Continuous"}))
        << server.error();
    EXPECT_EQ(KVZInitLibrary(), KVZ_OK);
    std::string job;
    {
      const kvztest::ScopedPrinterCatalogue catalogue;
      GetGlobalInfo().printers.Refresh();
      int handle = 0;
      ASSERT_EQ(KVZOpenDocumentW(platform::FromUtf8(path).c_str(), &handle), KVZ_OK);
      EXPECT_EQ(KVZSetPrinterNameW(handle, platform::FromUtf8(c.queue).c_str()), KVZ_OK);
      EXPECT_EQ(KVZOutputDocument(handle, 1, 1, 0), KVZ_OK);
      EXPECT_EQ(KVZCloseDocument(handle), KVZ_OK);
      if (printer.WaitForConnections(1, kvztest::kLoadedMachineWait)) job = printer.Received().back();
    }
    EXPECT_TRUE(server.RemoveQueue(c.queue)) << server.error();
    EXPECT_NE(job.find(c.pitch), std::string::npos) << job.substr(0, 400);
  }
}
