#include "platform/base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/child_program.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_env.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Names in a folder, leftover temporary files included.
int CountEntries(const std::string& dir) {
  int n = 0;
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(dir)) ++n;
  return n;
}

// Writes the whole text through an AtomicFile; false when any step failed.
bool WriteWhole(const std::string& path, const std::string& text, std::string* error = nullptr) {
  return WriteFileAtomically(path, text.data(), text.size(), AtomicFile::kDefaultMode, error);
}

mode_t Permissions(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(AtomicFile, FailedWriteLeavesTheEarlierFileAndNoTemporary) {
  // A file size limit plays the full disk. The job either fails while it is
  // written (more than the writer buffers) or only when it is committed.
  constexpr std::size_t kRoomLeft = 4096;
  struct Case {
    const char* what;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"fails midway", 1024 * 1024},
      {"fails at commit", 2 * kRoomLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = kvztest::MakeTempDir("atomic");
    const std::string path = dir + "/OutFile.txt";
    ASSERT_TRUE(WriteWhole(path, "the earlier job"));
    const std::string job(c.bytes, 'x');
    std::string error;
    {
      kvztest::ScopedFileSizeLimit full(kRoomLeft);
      ASSERT_TRUE(full.active());
      AtomicFile file;
      ASSERT_TRUE(file.Open(path)) << file.error();
      file.Write(job.data(), job.size());
      EXPECT_FALSE(file.Commit());
      error = file.error();
    }
    EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
    EXPECT_EQ(kvztest::ReadFileBytes(path), "the earlier job");
    EXPECT_EQ(CountEntries(dir), 1);
  }
}

TEST(AtomicFile, UncommittedFileReplacesNothing) {
  const std::string dir = kvztest::MakeTempDir("atomic");
  const std::string path = dir + "/kept.txt";
  ASSERT_TRUE(WriteWhole(path, "kept"));
  {
    AtomicFile dropped;
    ASSERT_TRUE(dropped.Open(path));
    EXPECT_TRUE(dropped.Write("lost", 4));
  }
  AtomicFile discarded;
  ASSERT_TRUE(discarded.Open(path));
  EXPECT_TRUE(discarded.Write("lost", 4));
  discarded.Discard();
  EXPECT_FALSE(discarded.Commit());
  EXPECT_EQ(kvztest::ReadFileBytes(path), "kept");
  EXPECT_EQ(CountEntries(dir), 1);
}

TEST(AtomicFile, ReplacementKeepsThePermissionsOfTheFileItReplaces) {
  const std::string dir = kvztest::MakeTempDir("atomic");
  const std::string path = dir + "/shared.txt";
  ASSERT_TRUE(WriteFileAtomically(path, "a", 1, 0600));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(Permissions(path), 0600 & ~mask);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteWhole(path, "b"));
  EXPECT_EQ(Permissions(path), 0640u);
  EXPECT_EQ(kvztest::ReadFileBytes(path), "b");
}

TEST(AtomicFile, WritesWhereSymbolicLinksLeadAndKeepsTheLinks) {
  const std::string base = kvztest::MakeTempDir("links");
  const std::string here = base + "/here";
  const std::string there = base + "/there";
  fs::create_directories(here);
  fs::create_directories(there);
  struct Case {
    const char* what;
    std::string link;
    std::string link_text;  // what the link says
    std::string target;     // the file written
    bool target_exists;
  };
  const Case cases[] = {
      {"relative link in the same folder", here + "/a.mvdx", "a-real.mvdx", here + "/a-real.mvdx", true},
      {"absolute link into another folder", here + "/b.mvdx", there + "/b-real.mvdx", there + "/b-real.mvdx",
       true},
      {"relative link into another folder", here + "/c.mvdx", "../there/c-real.mvdx", there + "/c-real.mvdx",
       true},
      {"dangling link", here + "/d.mvdx", "../there/d-new.mvdx", there + "/d-new.mvdx", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.target_exists) {
      ASSERT_TRUE(kvztest::WriteFileBytes(c.target, "old"));
    }
    ASSERT_EQ(symlink(c.link_text.c_str(), c.link.c_str()), 0) << std::strerror(errno);
    std::string error;
    EXPECT_TRUE(WriteWhole(c.link, "new", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(fs::read_symlink(c.link).string(), c.link_text);
    EXPECT_EQ(kvztest::ReadFileBytes(c.target), "new");
  }
  // A link to a link is followed to the end of the chain.
  ASSERT_EQ(symlink("a.mvdx", (here + "/chain.mvdx").c_str()), 0);
  EXPECT_TRUE(WriteWhole(here + "/chain.mvdx", "chained"));
  EXPECT_TRUE(fs::is_symlink(here + "/chain.mvdx"));
  EXPECT_EQ(kvztest::ReadFileBytes(here + "/a-real.mvdx"), "chained");
  // Nothing but the links and their files is left behind.
  EXPECT_EQ(CountEntries(here), 6);
  EXPECT_EQ(CountEntries(there), 3);
}

TEST(AtomicFile, LinkLoopsFoldersAndOtherNodesFailBeforeAnythingIsWritten) {
  const std::string dir = kvztest::MakeTempDir("atomic");
  ASSERT_EQ(symlink("loop-b", (dir + "/loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (dir + "/loop-b").c_str()), 0);
  fs::create_directories(dir + "/folder");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0) << std::strerror(errno);
  // A link to a device stands in for the device itself, which only root
  // could make here.
  ASSERT_EQ(symlink("/dev/null", (dir + "/device").c_str()), 0);
  struct Case {
    const char* name;
    int error_number;
  };
  const Case cases[] = {{"loop-a", ELOOP}, {"folder", EISDIR}, {"pipe", EINVAL}, {"device", EINVAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AtomicFile file;
    EXPECT_FALSE(file.Open(dir + "/" + c.name));
    EXPECT_NE(file.error().find(std::strerror(c.error_number)), std::string::npos) << file.error();
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit());
  }
  EXPECT_EQ(CountEntries(dir), 5);
  // The nodes are still what they were.
  EXPECT_TRUE(fs::is_fifo(dir + "/pipe"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(AtomicFile, FileBeingWrittenHasNoNameBesideTheTarget) {
  // A writer killed now leaves nothing: the bytes are in a file without a
  // name until the commit.
  const std::string dir = kvztest::MakeTempDir("unnamed");
  const std::string path = dir + "/OutFile.txt";
  AtomicFile file;
  ASSERT_TRUE(file.Open(path));
  const std::string block(256 * 1024, 'z');
  ASSERT_TRUE(file.Write(block.data(), block.size()));
  EXPECT_EQ(CountEntries(dir), 0);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(kvztest::ReadFileBytes(path), block);
  EXPECT_EQ(CountEntries(dir), 1);
}

TEST(AtomicFile, TemporaryFilesOfEndedWritersAreRemovedAtTheNextWrite) {
  const std::string dir = kvztest::MakeTempDir("stale");
  const pid_t ended = kvztest::EndedProcessId();
  ASSERT_GT(ended, 0);
  const std::string gone = std::to_string(ended);
  const std::string running = std::to_string(getppid());
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {"OutFile.txt.tmp" + gone + "-0", true},
      {"OutFile.txt.tmp" + gone + "-17", true},
      {"OutFile.txt.tmp" + running + "-0", false},  // its writer may still commit it
      {"OutFile.txt.tmp" + gone, false},            // no name a writer gives
      {"OutFile.txt.tmp" + gone + "-x", false},
      {"Other.txt.tmp" + gone + "-0", false},  // another target's
      {"OutFile.txt.tmpfile", false},
  };
  for (const Case& c : cases) ASSERT_TRUE(kvztest::WriteFileBytes(dir + "/" + c.name, "left"));
  // A folder of such a name is nobody's temporary file.
  fs::create_directory(dir + "/OutFile.txt.tmp" + gone + "-9");
  ASSERT_TRUE(WriteWhole(dir + "/OutFile.txt", "new"));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir + "/" + c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_directory(dir + "/OutFile.txt.tmp" + gone + "-9"));
  EXPECT_EQ(kvztest::ReadFileBytes(dir + "/OutFile.txt"), "new");
}

}  // namespace
}  // namespace platform
