// What a template costs against its size: a template of many bare
// variables (a few dozen bytes each in the file, some thirty settings each
// once read) is opened, saved and printed within a small multiple of its
// size, and the save loses none of them; a template naming many faces
// writes the font store's snapshot once an open, save or print, and adds
// to it no more than the snapshot keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "platform/fonts/font_library.h"
#include "platform/fonts/font_snapshot.h"
#include "tests/support/memory_limit.h"
#include "tests/support/roll_template.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kVariables = 100000;
// The most a template may cost: this many times its size.
constexpr std::size_t kCostPerTemplateByte = 20;

// A ZPL roll label of `count` constant variables with nothing set.
std::string BareVariablesTemplate(int count) {
  kvztest::RollTemplate parts;
  for (int i = 0; i < count; ++i)
    parts.variables +=
        R"(<variable type="constant" id=")" + std::to_string(i) + R"(" name="" data="" />)" + "\n";
  return kvztest::RollTemplateXml(parts);
}

// A ZPL roll label of one text object for each face name.
std::string FaceNamesTemplate(const std::vector<std::string>& names) {
  kvztest::RollTemplate parts;
  int id = 1;
  for (const std::string& name : names) {
    parts.objects += R"(<drawobj type="drawtext" id=")" + std::to_string(id++) +
                     R"(" left="0" top="0" right="2000" bottom="500"><text type="0"/><font facename=")" +
                     name + R"(" height="900"/></drawobj>)" + "\n";
  }
  return kvztest::RollTemplateXml(parts);
}

}  // namespace

// Each face name a template names new to the store used to rewrite the
// whole snapshot with fsync (1,000 names: 1,002 writes, 11-17 s against
// 0.4 s for one name), and every name, of any length and number, stayed in
// the snapshot every later process reads. The count of writes is held here,
// not the time: the writes were the cost, and a count holds on a busy
// machine.
TEST(TemplateCost, ManyFaceNamesWriteTheFontSnapshotOnceAndKeepWithinItsBounds) {
  using platform::FontLibrary;
  GetGlobalInfo().Init();
  // More short names than the snapshot keeps, and names far longer than
  // any face's, each new to this process.
  static int run = 0;
  const std::string tag = "Face" + std::to_string(::getpid()) + "r" + std::to_string(run++) + "n";
  std::vector<std::string> names;
  for (std::size_t i = 0; i < FontLibrary::kMaxKeptFaceNames + 100; ++i)
    names.push_back(tag + std::to_string(i));
  for (int i = 0; i < 100; ++i) names.push_back(std::string(1000, 'L') + tag + std::to_string(i));
  const std::string folder = kvztest::MakeTempDir("faces");
  const std::string path = folder + "/faces.mvdx";
  ASSERT_TRUE(kvztest::WriteFileBytes(path, FaceNamesTemplate(names)));

  FontLibrary& fonts = FontLibrary::Instance();
  CMVDocument doc;
  const std::uint64_t start = fonts.SnapshotWrites();
  ASSERT_TRUE(doc.Open(platform::FromUtf8(path)));
  EXPECT_LE(fonts.SnapshotWrites() - start, 1u) << "open";
  const std::uint64_t opened = fonts.SnapshotWrites();
  ASSERT_TRUE(doc.Save(platform::FromUtf8(folder + "/saved.mvdx")));
  EXPECT_LE(fonts.SnapshotWrites() - opened, 1u) << "save";
  const std::uint64_t saved = fonts.SnapshotWrites();
  doc.m_pageFormat.m_total = 1;
  EXPECT_EQ(PrintDocument(doc, u"file"), KVZ_OK);
  EXPECT_LE(fonts.SnapshotWrites() - saved, 1u) << "print";

  // The snapshot this process writes, wherever the cache folder was when
  // the library was built (a test before this one may have moved it).
  const std::string file = fonts.SnapshotPath();
  SCOPED_TRACE(file);
  const std::optional<platform::FontSnapshot> snapshot = platform::FontSnapshot::Read(file);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_LE(snapshot->matches.size(), FontLibrary::kMaxKeptFaceNames);
  std::size_t longNames = 0;
  for (const auto& [key, answer] : snapshot->matches)
    longNames += std::get<0>(key).size() > FontLibrary::kMaxKeptFaceNameLength ? 1 : 0;
  EXPECT_EQ(longNames, 0u);
}

// Run in a child whose memory is bounded; the heap's live bytes are what is
// held against the bound where the build counts them (a sanitizer's
// quarantine of freed memory is no cost of the template), its resident
// memory elsewhere.
TEST(TemplateCost, ManyBareVariablesOpenSaveAndPrintWithinTwentyTimesTheTemplate) {
  GetGlobalInfo().Init();
  const std::string folder = kvztest::MakeTempDir("cost");
  const std::string path = folder + "/variables.mvdx";
  const std::string saved = folder + "/saved.mvdx";
  const std::string xml = BareVariablesTemplate(kVariables);
  ASSERT_TRUE(kvztest::WriteFileBytes(path, xml));
  const std::size_t bound = kCostPerTemplateByte * xml.size();
  const kvztest::LimitedRun run = kvztest::RunUnderMemoryLimit(kvztest::kHostileInputMemory, [&] {
    std::string steps;
    std::size_t growth = 0;
    bool counted = false;
    {
      kvztest::HeapPeak heap;
      CMVDocument doc;
      steps += doc.Open(platform::FromUtf8(path)) ? "opened" : "not opened";
      steps += doc.Save(platform::FromUtf8(saved)) ? " saved" : " not saved";
      doc.m_pageFormat.m_total = 1;
      steps += PrintDocument(doc, u"file") == KVZ_OK ? " printed" : " not printed";
      growth = heap.Growth();
      counted = heap.active();
    }
    CMVDocument again;
    steps += again.Open(platform::FromUtf8(saved)) ? " reopened " + std::to_string(again.m_variables.size())
                                                   : " not reopened";
    return steps + "\n" + (counted ? std::to_string(growth) : std::string());
  });
  ASSERT_TRUE(run.completed) << run.failure;
  const std::size_t newline = run.answer.find('\n');
  EXPECT_EQ(run.answer.substr(0, newline), "opened saved printed reopened " + std::to_string(kVariables));
  const std::string heap = run.answer.substr(newline + 1);
  const std::size_t cost = heap.empty() ? run.peak_growth : std::stoull(heap);
  EXPECT_LE(cost, bound) << "the template is " << xml.size() << " bytes";
}
