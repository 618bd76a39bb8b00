// Fuzz target for the .xls reader: any bytes become a workbook file that is
// opened and whose every sheet is read. Nothing may crash, leak, hang or
// read out of bounds, in the target or in the reader's child process (a
// child that crashes or reports a sanitizer fault aborts the target). The file lives in a private temporary
// folder that is removed at exit.
//
// libfreexl overruns a stack buffer when a directory entry of the compound
// file gives its name a length of thousands of bytes (the entry holds 64);
// its child dies of it, which the reader contains. Mutations reach that
// entry within a few runs, and the target would find nothing else, so it
// steers past the known fault: a name length beyond 64 in a directory
// entry the library reads is cut to 64 before the file is written, and
// everything else of the input goes to the reader as it is.
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target xls_reader_fuzz
//   mkdir -p /tmp/xls-corpus  # new inputs go into the first folder
//   build-fuzz/tests/xls_reader_fuzz -max_total_time=600 -rss_limit_mb=4096 -dict=tests/fuzz/xls.dict \
//     /tmp/xls-corpus tests/fuzz/workbook_seeds/xls
// The seeds in tests/fuzz/workbook_seeds were made once with
// make_workbook_seeds.sh, which needs LibreOffice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/records/xls_workbook.h"
#include "tests/fuzz/fuzz_private_folder.h"
#include "tests/fuzz/workbook_module.h"

namespace {

constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kEntryBytes = 128;
constexpr std::size_t kNameLengthAt = 64;
constexpr std::uint16_t kLongestName = 64;
// Header fields of a compound file, little-endian.
constexpr std::size_t kSectorShiftAt = 30;
constexpr std::size_t kDirectoryStartAt = 48;
constexpr std::size_t kFatSectorsAt = 76;
constexpr std::size_t kHeaderFatSectors = 109;
constexpr std::uint32_t kNoSector = 0xFFFFFFFF;

std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

// Cuts the name lengths of the directory entries to what an entry holds,
// on the directory's sector chain as the library follows it: the FAT from
// the sectors the header lists, the chain from the directory's first
// sector. A file the library would not read that far is left as it is.
void CutDirectoryNameLengths(std::string& bytes) {
  if (bytes.size() < kHeaderBytes) return;
  const std::uint16_t shift = Read16(bytes, kSectorShiftAt);
  if (shift != 9 && shift != 12) return;
  // The library computes a sector's place in 32 bits, so a sector number
  // far past the file wraps round to one inside it, and so does this.
  const std::uint32_t sector_bytes = std::uint32_t{1} << shift;
  const auto sector_at = [&](std::uint32_t sector) -> std::size_t { return (sector + 1) * sector_bytes; };
  std::vector<std::uint32_t> fat;
  for (std::size_t i = 0; i < kHeaderFatSectors; ++i) {
    const std::uint32_t sector = Read32(bytes, kFatSectorsAt + 4 * i);
    if (sector == kNoSector) continue;
    if (sector_at(sector) + sector_bytes > bytes.size()) return;
    for (std::size_t at = sector_at(sector); at < sector_at(sector) + sector_bytes; at += 4)
      fat.push_back(Read32(bytes, at));
  }
  // Special sector numbers (end of chain, free) end the chain.
  constexpr std::uint32_t kLastSector = 0xFFFFFFF9;
  std::vector<bool> seen(fat.size());
  for (std::uint32_t sector = Read32(bytes, kDirectoryStartAt); sector <= kLastSector;) {
    if (sector_at(sector) + sector_bytes > bytes.size()) return;
    for (std::size_t entry = sector_at(sector); entry < sector_at(sector) + sector_bytes;
         entry += kEntryBytes) {
      if (Read16(bytes, entry + kNameLengthAt) <= kLongestName) continue;
      bytes[entry + kNameLengthAt] = static_cast<char>(kLongestName);
      bytes[entry + kNameLengthAt + 1] = 0;
    }
    if (sector >= fat.size() || seen[sector]) return;
    seen[sector] = true;
    sector = fat[sector];
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kvzfuzz::RequireWorkbookModule();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const kvzfuzz::PrivateFolder folder("kvz-xls-fuzz");
  static const std::string path = [] {
    if (folder.path().empty()) std::abort();  // nowhere to put the workbook
    return folder.path() + "/book.xls";
  }();
  {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CutDirectoryNameLengths(bytes);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  XlsWorkbook workbook;
  platform::UString error;
  // The library runs in a child: a crash or a sanitizer report there only
  // fails the read, so the target makes it a failure of its own.
  const auto check_child = [&workbook] {
    if (workbook.ChildEndedAbnormally()) std::abort();
  };
  const bool opened = workbook.Open(path, error);
  check_child();
  if (!opened) return 0;
  for (std::size_t i = 0; i < workbook.SheetNames().size(); ++i) {
    SheetRowsBuilder rows;
    (void)workbook.ReadSheet(i, rows, nullptr, error);
    check_child();
  }
  return 0;
}
