// The example program tells why a print failed in the engine's own words
// (the reason a template does not open, why its data file did not load,
// the print error naming the object or the language), refuses a command
// line it cannot serve with a true message, and describes a job as what
// it is.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/cups_server.h"
#include "tests/support/test_env.h"

namespace {

const std::string kExample = KVZ_PRINT_EXAMPLE;

// The sample template with texts of it replaced, each pair's first by its
// second.
std::string SampleWith(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string text = kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/sample.mvdx"));
  for (const auto& [from, to] : changes) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

TEST(ExampleMessages, FailuresCarryTheEnginesReasonAndReportsSayWhatTheJobIs) {
  const std::string work = kvztest::MakeTempDir("example-messages");
  const kvztest::ScopedEnvironmentVariable home("MIROVAD_HOME", (work + "/home").c_str());
  // The products template alone: its data file is not beside it.
  const std::string unbound = work + "/products.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(
      unbound, kvztest::ReadFileBytes(kvztest::SourcePath("examples/templates/products.mvdx"))));
  // The sample without a label language prints PDF pages for a driver.
  const std::string driver = work + "/driver.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(driver, SampleWith({{"lang=\"1\"", "lang=\"0\""}})));
  // The sample's barcode a Code 93 of the typed product, which no language
  // carries a control character in.
  const std::string typed = work + "/typed.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(typed, SampleWith({{"link=\":4,2:5,1:6,1\"", "link=\":4,2:5,1:6,2\""},
                                                         {"btype=\"2\"", "btype=\"5\""}})));
  const std::string sample = kvztest::SourcePath("examples/templates/sample.mvdx");
  const std::string out = work + "/labels.out";
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> said;  // in the program's output
  } cases[] = {
      {"a missing template",
       {work + "/missing.mvdx", "1", "--output", out},
       2,
       {"result 3 (the template cannot be opened or read)", "missing.mvdx: No such file or directory"}},
      {"a missing data file",
       {unbound, "1", "--output", out},
       2,
       {"result 6", "the data file did not load: "}},
      {"a language for a queue",
       {sample, "1", "--printer", "Label", "--language", "zpl"},
       1,
       {"--language goes with --output only"}},
      {"a driver template to a file", {driver, "1", "--output", out}, 0, {"PDF pages for a printer driver"}},
      {"a GPR job's refused value",
       {typed, "1", "--output", out, "--language", "gpr",
        "Product=A\x01"
        "B"},
       2,
       {"result 6", "SerialBarcode", "GPR: a field value"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = work + "/example.log";
    std::string output;
    EXPECT_EQ(kvztest::RunProgram(kExample, c.args, log, &output), c.status) << output;
    for (const std::string& text : c.said) EXPECT_NE(output.find(text), std::string::npos) << output;
    EXPECT_EQ(output.find("failed with result 6\n"), std::string::npos) << "a bare result code: " << output;
  }
}

// A file print of a template whose printer this machine lacks takes the
// settings of a queue in its place: the report names that queue, so that
// the same command writing other bytes elsewhere is no surprise.
TEST(ExampleMessages, AFileJobNamesTheQueueWhoseSettingsItTook) {
  kvztest::CupsServer& server = kvztest::CupsServer::Shared();
  ASSERT_TRUE(server.running()) << server.error();
  kvztest::LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  const std::string queue = "settings_source";
  ASSERT_TRUE(server.AddQueue(queue, printer.uri(), "", {"mirovad-language-default=1"})) << server.error();
  ASSERT_TRUE(server.SetDefaultQueue(queue)) << server.error();
  const std::string work = kvztest::MakeTempDir("example-settings");
  const kvztest::ScopedEnvironmentVariable home("MIROVAD_HOME", (work + "/home").c_str());
  std::string output;
  EXPECT_EQ(kvztest::RunProgram(kExample,
                                {kvztest::SourcePath("examples/templates/sample.mvdx"), "1", "--output",
                                 work + "/labels.zpl"},
                                work + "/example.log", &output),
            0)
      << output;
  EXPECT_NE(output.find("1 label(s) written to " + work +
                        "/labels.zpl: ZPL II, with the label settings of printer \"" + queue + "\""),
            std::string::npos)
      << output;
  EXPECT_TRUE(server.RemoveQueue(queue)) << server.error();
}
