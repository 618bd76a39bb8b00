/*
 * Covers the sinks a CPrinter writes a job to: the output file (also chosen for a spooler sink
 * with no printer), a caller's stream, and a CUPS queue. Each test follows one call order: Open,
 * then Write, WriteText, WriteString or Append, then Close or the destructor. After a failed open
 * or write, failed() is set and error() holds the reason, and every later write returns false. The
 * spooler tests share one CUPS server whose queue forwards to a loopback listener, so the bytes
 * that reach the printer can be compared.
 */
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "engine/print/printer.h"
#include "platform/folders/folders.h"
#include "tests/support/cups_server.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace {

using kvztest::CupsServer;

// Job bytes with the values a command stream must carry unchanged.
std::string BinaryPayload() {
  // Every byte value from 0 to 255, plus embedded NULs, must come through unchanged. The four-byte
  // append needs its explicit length because the literal holds NULs.
  std::string bytes = "^XA^FDSerial 0001^FS";
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  bytes.append("\0\xFF\0\xFF", 4);
  bytes.append("^XZ\r\n");
  return bytes;
}

// The first job is longer than the second. The file ending exactly as payload plus "end" shows it
// was replaced, not overwritten in place.
TEST(PrinterSink, OutputFileHoldsOnlyTheLastJob) {
  std::string path = CPrinter::OutputFilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path, platform::GetSpecialFolder(platform::SpecialFolder::kDesktop) + "/OutFile.txt");
  std::string payload = BinaryPayload();
  {
    CPrinter first;
    EXPECT_EQ(first.type(), CPrinter::kOutputFile);
    ASSERT_EQ(first.Open(), 0) << first.error();
    EXPECT_TRUE(first.WriteText("a first, longer job that the second one replaces"));
    // Close returns 1 when it ends an open job.
    EXPECT_EQ(first.Close(), 1);
  }
  {
    // A spooler sink without a printer writes the output file too.
    CPrinter second(nullptr, u"ignored");
    EXPECT_EQ(second.type(), CPrinter::kOutputFile);
    ASSERT_EQ(second.Open(), 0);
    EXPECT_TRUE(second.Write(payload.data(), static_cast<std::uint32_t>(payload.size())));
    EXPECT_TRUE(second.WriteString("end"));
    // Closed by the destructor.
  }
  EXPECT_EQ(kvztest::ReadFileBytes(path), payload + "end");
}

// The size limit makes writes fail with EFBIG once the file passes 4096 bytes. 1000 labels of 1019
// bytes would need about 1 MB.
TEST(PrinterSink, FullDiskLeavesTheEarlierOutputFileWhole) {
  const std::string path = CPrinter::OutputFilePath();
  ASSERT_TRUE(kvztest::WriteFileBytes(path, "the earlier job"));
  constexpr std::size_t kRoomLeft = 4096;
  constexpr int kLabels = 1000;
  const std::string label = "^XA^FO10,10^GFA," + std::string(1000, 'F') + "^XZ";
  CPrinter sink;
  ASSERT_EQ(sink.Open(), 0) << sink.error();
  int taken = 0;
  {
    kvztest::ScopedFileSizeLimit full(kRoomLeft);
    ASSERT_TRUE(full.active());
    while (taken < kLabels && sink.WriteString(label)) ++taken;
    // Close still returns 1 after the failed write.
    EXPECT_EQ(sink.Close(), 1);
  }
  EXPECT_TRUE(sink.failed());
  EXPECT_NE(sink.error().find(std::strerror(EFBIG)), std::string::npos) << sink.error();
  // The first failed write ends the job: nothing more is taken.
  EXPECT_LT(taken, kLabels);
  EXPECT_FALSE(sink.WriteString(label));
  // The earlier job's file is untouched, and the scan below finds no other file whose name starts
  // with "OutFile.txt".
  EXPECT_EQ(kvztest::ReadFileBytes(path), "the earlier job");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "OutFile.txt" || !name.starts_with("OutFile.txt")) << "left behind: " << name;
  }
}

// A folder at the output path makes Open return 1 instead of 0, and the error names the file.
TEST(PrinterSink, OutputFileThatCannotBeMadeFails) {
  std::string path = CPrinter::OutputFilePath();
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);  // a folder where the file belongs
  CPrinter sink;
  EXPECT_EQ(sink.Open(), 1);
  EXPECT_TRUE(sink.failed());
  EXPECT_NE(sink.error().find("OutFile.txt"), std::string::npos);
  EXPECT_FALSE(sink.WriteText("x"));
  std::filesystem::remove_all(path);
}

TEST(PrinterSink, StreamSinkLeavesEveryByteInTheCallersStream) {
  std::ostringstream memory;
  std::string payload = BinaryPayload();
  {
    CPrinter sink(&memory);
    EXPECT_EQ(sink.type(), CPrinter::kStream);
    // A write before Open fails.
    EXPECT_FALSE(sink.WriteText("before open"));
    ASSERT_EQ(sink.Open(), 0);
    // written starts at 99, so its 0 afterward shows that Write reset it.
    std::uint32_t written = 99;
    EXPECT_TRUE(sink.Write(payload.data(), static_cast<std::uint32_t>(payload.size()), &written));
    EXPECT_EQ(written, 0u);  // only the spooler counts
    // A null buffer of zero length succeeds, but null text fails.
    EXPECT_TRUE(sink.Write(nullptr, 0));
    EXPECT_FALSE(sink.WriteText(nullptr));
    EXPECT_EQ(sink.Close(), 1);
  }
  EXPECT_EQ(memory.str(), payload);

  // The cast picks the stream constructor. Open fails without a stream.
  CPrinter no_stream(static_cast<std::ostream*>(nullptr));
  EXPECT_EQ(no_stream.Open(), 1);

  // A stream that stops taking bytes makes the write fail.
  std::ostringstream broken;
  // The badbit stream still opens; its first write fails and marks the sink failed.
  broken.setstate(std::ios::badbit);
  CPrinter failing(&broken);
  ASSERT_EQ(failing.Open(), 0);
  EXPECT_FALSE(failing.WriteText("x"));
  EXPECT_TRUE(failing.failed());
}

// Appended commands wait in the job's buffer: they reach the stream in
// order with direct writes, by themselves once the buffer is large, and
// never after the job failed or was aborted.
TEST(PrinterSink, AppendedBytesKeepTheirOrderAndFlushWhenLarge) {
  const std::string payload = BinaryPayload();
  std::ostringstream memory;
  CPrinter sink(&memory);
  ASSERT_EQ(sink.Open(), 0);
  // Appended bytes stay pending. WriteText sends them ahead of its own text, so the order holds,
  // and "tail" then waits for Flush.
  sink.Append(payload);
  EXPECT_EQ(memory.str(), "");
  EXPECT_TRUE(sink.WriteText("|direct|"));
  sink.Append("tail");
  EXPECT_EQ(memory.str(), payload + "|direct|");
  EXPECT_TRUE(sink.Flush());
  EXPECT_EQ(memory.str(), payload + "|direct|tail");
  // A large block goes out without a flush of its own.
  const std::string large(256 * 1024, 'G');
  sink.Append(large);
  // 12 is "|direct|" (8) plus "tail" (4). The 256 KiB block went out without a Flush.
  EXPECT_EQ(memory.str().size(), payload.size() + 12 + large.size());
  EXPECT_EQ(sink.Close(), 1);

  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  CPrinter failing(&broken);
  ASSERT_EQ(failing.Open(), 0);
  failing.Append("x");
  // The failed flush marks the sink failed, and later Appends are dropped rather than kept
  // pending.
  EXPECT_FALSE(failing.Flush());
  EXPECT_TRUE(failing.failed());
  failing.Append("y");
  EXPECT_TRUE(failing.pending().empty());

  std::ostringstream dropped;
  CPrinter aborted(&dropped);
  ASSERT_EQ(aborted.Open(), 0);
  aborted.Append("^FDrefused^FS");
  // Abort discards what is pending, so the later Close writes nothing.
  aborted.Abort("a refused value");
  EXPECT_TRUE(aborted.pending().empty());
  aborted.Close();
  EXPECT_EQ(dropped.str(), "");
}

class SpoolerSinkTest : public ::testing::Test {
 protected:
  // Runs once per suite. Without a running server, ready_ stays false and SetUp fails every test
  // with the server's error.
  static void SetUpTestSuite() {
    CupsServer& server = CupsServer::Shared();
    if (!server.running()) return;
    listener_ = new kvztest::LoopbackListener();
    ready_ = listener_->listening() &&
             server.AddQueue("sink_raw", listener_->uri(), "",
                             {"mirovad-language-default=1", "printer-resolution-default=203dpi"});
  }
  // The queue goes with the listener behind it.
  static void TearDownTestSuite() {
    if (CupsServer::Shared().running()) CupsServer::Shared().RemoveQueue("sink_raw");
    delete listener_;
    listener_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(CupsServer::Shared().running()) << CupsServer::Shared().error();
    ASSERT_TRUE(ready_) << CupsServer::Shared().error();
  }

  // Title of the most recent job of the queue, once it has finished.
  static std::string LastJobTitle(const std::string& queue) {
    // Returns an empty string when the queue has no jobs; otherwise it picks the highest job id as
    // the latest.
    std::vector<kvztest::CupsJobInfo> jobs = CupsServer::Shared().Jobs(queue);
    if (jobs.empty()) return {};
    const kvztest::CupsJobInfo* last = &jobs[0];
    for (const kvztest::CupsJobInfo& job : jobs) {
      if (job.id > last->id) last = &job;
    }
    // The title is returned only after the job has finished or the wait has ended.
    CupsServer::Shared().WaitForJobDone(queue, last->id, kvztest::kLoadedMachineWait);
    return last->title;
  }

  static kvztest::LoopbackListener* listener_;
  static bool ready_;
};

kvztest::LoopbackListener* SpoolerSinkTest::listener_ = nullptr;
bool SpoolerSinkTest::ready_ = false;

// A non-ASCII document name becomes the CUPS job title unchanged.
TEST_F(SpoolerSinkTest, RawJobReachesThePrinterByteForByteUnderTheDocumentName) {
  std::string payload = BinaryPayload();
  CPrinter sink(u"sink_raw", u"货架标签.mvdx");
  EXPECT_EQ(sink.type(), CPrinter::kSpooler);
  ASSERT_EQ(sink.Open(), 0) << sink.error();
  std::uint32_t written = 0;
  EXPECT_TRUE(sink.Write(payload.data(), static_cast<std::uint32_t>(payload.size()), &written));
  // Only the spooler sink reports the byte count it wrote.
  EXPECT_EQ(written, payload.size());
  EXPECT_TRUE(sink.WriteText("tail"));
  EXPECT_EQ(sink.Close(), 1);
  EXPECT_EQ(sink.Close(), 0);  // a second close finds nothing open
  EXPECT_FALSE(sink.failed()) << sink.error();

  EXPECT_TRUE(listener_->WaitForPayload(payload + "tail", kvztest::kLoadedMachineWait))
      << CupsServer::Shared().LogTail();
  EXPECT_EQ(LastJobTitle("sink_raw"), "货架标签.mvdx");
}

TEST_F(SpoolerSinkTest, JobOfAnUnnamedDocumentIsCalledMirovad) {
  {
    CPrinter sink(u"sink_raw", u"");
    ASSERT_EQ(sink.Open(), 0) << sink.error();
    EXPECT_TRUE(sink.WriteText("^XA^XZ"));
    // The destructor ends the job.
  }
  EXPECT_TRUE(listener_->WaitForPayload("^XA^XZ", kvztest::kLoadedMachineWait));
  EXPECT_EQ(LastJobTitle("sink_raw"), "Mirovad");
}

// For a missing queue, Open returns 1 with the queue name in the error. Close returns 0 because
// nothing was opened.
TEST_F(SpoolerSinkTest, MissingOrVanishedPrinterFailsToOpen) {
  CPrinter missing(u"sink_no_such_queue", u"doc");
  EXPECT_EQ(missing.Open(), 1);
  EXPECT_NE(missing.error().find("sink_no_such_queue"), std::string::npos);
  EXPECT_FALSE(missing.WriteText("x"));
  EXPECT_EQ(missing.Close(), 0);

  ASSERT_TRUE(CupsServer::Shared().AddQueue("sink_gone", "socket://127.0.0.1:9"));
  // The queue is removed after construction but before Open, and Open fails, so it checks the
  // printer when it opens.
  CPrinter vanished(u"sink_gone", u"doc");
  ASSERT_TRUE(CupsServer::Shared().RemoveQueue("sink_gone"));
  EXPECT_EQ(vanished.Open(), 1);
  EXPECT_TRUE(vanished.failed());
}

TEST(PrinterSink, SchedulerNotRunningFailsToOpen) {
  // With a socket path in a fresh temporary folder, Open reaches no scheduler and reports "not
  // running".
  kvztest::ScopedCupsServer dead(kvztest::MakeTempDir("nocups") + "/cups.sock");
  CPrinter sink(u"sink_raw", u"doc");
  EXPECT_EQ(sink.Open(), 1);
  EXPECT_NE(sink.error().find("not running"), std::string::npos);
}

}  // namespace
