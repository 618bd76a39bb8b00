// The engine used from several threads at once, as a server embedding it
// does: threads that open, fill, draw, print and close documents of their
// own, threads that share one document, and a close while other threads are
// still calling. This program is also built with ThreadSanitizer, which
// reports any unguarded process-wide state these paths reach.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/document_registry.h"
#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "platform/gdi/bitmap_handle.h"
#include "platform/text/ustring.h"
#include "tests/support/print_job.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 3;
constexpr int kLabels = 2;
constexpr int kThumbnailSize = 160;

// Runs body(thread index) on kThreads threads and waits for them all.
void OnEveryThread(const std::function<void(int)>& body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
  for (std::thread& thread : threads) thread.join();
}

// A typed product value no other thread and round uses.
std::u16string ProductValue(int thread, int round) {
  return platform::FromUtf8("KV" + std::to_string(thread) + "R" + std::to_string(round));
}

// The result of the thumbnail export; the bitmap is freed.
int Thumbnail(int handle) {
  KVZBitmapHandle bitmap = nullptr;
  const int rc = KVZGetThumbnail(handle, &bitmap, kThumbnailSize);
  KVZFreeBitmap(bitmap);
  return rc;
}

// The typed product value of a document, read through the export.
std::u16string ProductOf(int handle) {
  std::u16string value;
  EXPECT_EQ(KVZGetNamedVarValueCPPW(handle, u"Product", value), KVZ_OK);
  return value;
}

// A job printed into memory, holding the document as an export does.
std::string JobOf(int handle) {
  CDocumentLock doc = CDocumentRegistry::Instance().Lock(handle);
  return doc ? kvztest::PrintLabelsToMemory(*doc, kLabels) : std::string();
}

// True when a job carries the product value as its printer-drawn Code 128
// field (code set B, ">:"), on every label.
bool JobCarries(const std::string& job, const std::u16string& value) {
  const std::string field = "^FD>:" + platform::ToUtf8(value) + "^FS";
  int labels = 0;
  for (size_t at = job.find(field); at != std::string::npos; at = job.find(field, at + 1)) ++labels;
  return labels == kLabels;
}

class DocumentThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    // The typed values print in printer-drawn barcodes; the labels also
    // hold texts in several faces, a picture and every other symbology.
    m_fixtureSet = platform::FromUtf8(kvztest::StageTemplateWithMark("zpl_fixture_set.mvdx"));
    m_barcodes = platform::FromUtf8(kvztest::Fixture("templates/barcodes.mvdx"));
  }

  std::u16string m_fixtureSet;
  std::u16string m_barcodes;
};

TEST_F(DocumentThreads, EachThreadOnDocumentsOfItsOwn) {
  std::vector<std::vector<int>> handles(kThreads);
  OnEveryThread([&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      int labels = 0, symbols = 0;
      ASSERT_EQ(KVZOpenDocumentW(m_fixtureSet.c_str(), &labels), KVZ_OK);
      ASSERT_EQ(KVZOpenDocumentW(m_barcodes.c_str(), &symbols), KVZ_OK);
      handles[t].insert(handles[t].end(), {labels, symbols});
      const std::u16string value = ProductValue(t, round);
      EXPECT_EQ(KVZSetNamedVariableW(labels, u"Product", value.c_str()), KVZ_OK);
      EXPECT_EQ(Thumbnail(labels), 0);
      EXPECT_EQ(Thumbnail(symbols), 0);
      EXPECT_EQ(ProductOf(labels), value);
      const std::string job = JobOf(labels);
      EXPECT_TRUE(JobCarries(job, value)) << platform::ToUtf8(value);
      EXPECT_EQ(KVZCloseDocument(symbols), KVZ_OK);
      EXPECT_EQ(KVZCloseDocument(labels), KVZ_OK);
    }
  });
  // Every open drew a handle of its own from the one counter.
  std::set<int> distinct;
  for (const std::vector<int>& list : handles) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kRounds * 2));
  EXPECT_EQ(distinct.count(0), 0u);
}

TEST_F(DocumentThreads, AllThreadsOnOneDocument) {
  int shared = 0;
  ASSERT_EQ(KVZOpenDocumentW(m_fixtureSet.c_str(), &shared), KVZ_OK);
  OnEveryThread([&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      const std::u16string value = ProductValue(t, round);
      {
        // Held across several exports, which take it again on this thread:
        // no other thread's value can come in between.
        CDocumentLock held = CDocumentRegistry::Instance().Lock(shared);
        ASSERT_TRUE(held);
        EXPECT_EQ(KVZSetNamedVariableW(shared, u"Product", value.c_str()), KVZ_OK);
        const char16_t* text = nullptr;
        ASSERT_EQ(KVZGetNamedVarValueW(shared, u"Product", &text), KVZ_OK);
        EXPECT_EQ(std::u16string(text), value);
        const std::string job = kvztest::PrintLabelsToMemory(*held, kLabels);
        EXPECT_TRUE(JobCarries(job, value)) << platform::ToUtf8(value);
      }
      // Unheld: these interleave with the other threads' values.
      EXPECT_EQ(KVZSetNamedVariableW(shared, u"Product", value.c_str()), KVZ_OK);
      EXPECT_EQ(Thumbnail(shared), 0);
      EXPECT_FALSE(JobOf(shared).empty());
    }
  });
  EXPECT_EQ(KVZCloseDocument(shared), KVZ_OK);
}

TEST_F(DocumentThreads, CloseWhileOtherThreadsCall) {
  int shared = 0;
  ASSERT_EQ(KVZOpenDocumentW(m_fixtureSet.c_str(), &shared), KVZ_OK);
  std::atomic<int> calling{0};
  std::atomic<bool> closed{false};
  std::vector<std::thread> users;
  std::vector<std::set<int>> results(kThreads - 1);
  for (int t = 0; t < kThreads - 1; ++t) {
    users.emplace_back([&, t] {
      bool counted = false;
      // Each caller keeps going until its calls find the document gone.
      for (int round = 0;; ++round) {
        const std::u16string value = ProductValue(t, round);
        const int set = KVZSetNamedVariableW(shared, u"Product", value.c_str());
        const int drawn = Thumbnail(shared);
        results[t].insert({set, drawn});
        if (!counted) {
          counted = true;
          ++calling;
        }
        if (set == KVZ_ERR_NO_DOCUMENT && drawn == KVZ_ERR_NO_DOCUMENT && closed) break;
      }
    });
  }
  while (calling < kThreads - 1) std::this_thread::yield();
  EXPECT_EQ(KVZCloseDocument(shared), KVZ_OK);
  closed = true;
  for (std::thread& user : users) user.join();
  // Every call either ran on the whole document or found it closed.
  for (const std::set<int>& seen : results) {
    for (int rc : seen) EXPECT_TRUE(rc == KVZ_OK || rc == KVZ_ERR_NO_DOCUMENT) << rc;
  }
  EXPECT_EQ(KVZCloseDocument(shared), KVZ_ERR_NO_DOCUMENT);
}

TEST(EngineSettingsThreads, InitialiseOnceFromEveryThread) {
  CGlobalInfo info;
  OnEveryThread([&](int) { info.Init(); });
  ASSERT_TRUE(info.IsInitialised());
  EXPECT_NE(info.local_provider, nullptr);
  EXPECT_FALSE(info.machine_id.empty());
  EXPECT_EQ(info.rest_client.machine_id(), info.machine_id);
}

}  // namespace
