// What a template costs in memory against its size: a template of many
// bare variables (a few dozen bytes each in the file, some thirty settings
// each once read) is opened, saved and printed within a small multiple of
// its size, and the save loses none of them.
#include <gtest/gtest.h>

#include <string>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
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

}  // namespace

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
