// The tables of outside calls that modules beside the platform library hand
// out: a module that is missing, lacks its entry or comes from another build
// (another stamp, or none) gives no table and says why; one table is loaded
// once for every thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/service/sqlite_library.h"
#include "engine/service/web_library.h"
#include "platform/base/module_loader.h"
#include "tests/engine/service/probe_module.h"

namespace {

constexpr int kThreads = 8;

}  // namespace

TEST(ModuleCalls, RefusedModulesSayWhy) {
  const struct {
    const char* name;
    const char* file;
    const char* entry;
    std::size_t size;
    const char* reason;
  } cases[] = {
      {"missing file", "libkorvane-nothing.so", kSqliteCallsEntry, sizeof(SqliteCalls),
       "the module libkorvane-nothing.so cannot be loaded: "},
      {"no such entry", kSqliteModule, "KvzNoCalls", sizeof(SqliteCalls),
       "the module libkorvane-sqlite.so has no entry KvzNoCalls"},
      {"another build's table", kSqliteModule, kSqliteCallsEntry, sizeof(SqliteCalls) + sizeof(void*),
       "the module libkorvane-sqlite.so belongs to another build of the library"},
      {"another module's entry", kWebModule, kSqliteCallsEntry, sizeof(SqliteCalls),
       "the module libkorvane-web.so has no entry KvzSqliteCalls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(platform::LoadModuleCalls(c.file, c.entry, c.size, &error), nullptr);
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
  }
}

// A table of the same size in another layout is told apart only by the
// build's stamp: calling through it would call the wrong function.
TEST(ModuleCalls, OnlyAModuleOfThisBuildHandsOutItsTable) {
  std::string error;
  const auto* calls = static_cast<const ProbeCalls*>(
      platform::LoadModuleCalls(kProbeModule, kProbeCallsEntry, sizeof(ProbeCalls), &error));
  ASSERT_NE(calls, nullptr) << error;
  EXPECT_EQ(calls->first(), 1);
  EXPECT_EQ(calls->second(), 2);

  const std::string another =
      std::string("the module ") + kProbeModule + " belongs to another build of the library";
  const struct {
    const char* entry;
    std::string reason;
  } refused[] = {
      {kProbeOtherBuildEntry,
       another + ": built as " + kProbeOtherStamp + ", the library as " + platform::kBuildStamp},
      {kProbeUnstampedEntry, another + ": it carries no build stamp"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.entry);
    error.clear();
    EXPECT_EQ(platform::LoadModuleCalls(kProbeModule, c.entry, sizeof(ProbeCalls), &error), nullptr);
    EXPECT_EQ(error, c.reason);
  }
}

TEST(ModuleCalls, EveryThreadGetsTheOneTableLoadedOnce) {
  platform::ModuleCalls<SqliteCalls> module(kSqliteModule, kSqliteCallsEntry);
  std::vector<const SqliteCalls*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&module, &seen, i] { seen[static_cast<size_t>(i)] = module.Get(); });
  for (std::thread& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (const SqliteCalls* calls : seen) EXPECT_EQ(calls, seen[0]);
  // The very table the engine's own store calls through.
  EXPECT_EQ(seen[0], SqliteLibrary());
  EXPECT_NE(seen[0]->open16, nullptr);
  EXPECT_NE(seen[0]->column_text16, nullptr);
}

TEST(ModuleCalls, AMissingModuleIsTriedOnceAndKeepsItsReason) {
  platform::ModuleCalls<SqliteCalls> module("libkorvane-nothing.so", kSqliteCallsEntry);
  std::string first;
  std::string second;
  EXPECT_EQ(module.Get(&first), nullptr);
  EXPECT_EQ(module.Get(&second), nullptr);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}
