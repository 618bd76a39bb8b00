// The .xls reader on libfreexl, run in child processes.
#include "engine/records/xls_workbook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "engine/records/child_read.h"
#include "engine/records/sheet_cell_text.h"
#include "engine/records/workbook_library.h"

using platform::UString;

namespace {

// The most bytes a child may send: every cell of a full sheet with room
// for its text.
constexpr std::size_t kMaxReplyBytes = 512u << 20;
constexpr std::uint32_t kEndOfCells = 0xFFFFFFFFu;

// The bytes a child sends, gathered before one write.
class Reply {
 public:
  void Number(std::uint32_t value) { m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
  void Text(const char* text) {
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    Number(static_cast<std::uint32_t>(length));
    m_bytes.append(text != nullptr ? text : "", length);
  }
  // Writes everything to the pipe; false when the parent is gone.
  bool Send(int fd) const {
    std::size_t done = 0;
    while (done < m_bytes.size()) {
      const ssize_t wrote = ::write(fd, m_bytes.data() + done, m_bytes.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      done += static_cast<std::size_t>(wrote);
    }
    return true;
  }

 private:
  std::string m_bytes;
};

// Reads what a child sends, in order.
class ReplyReader {
 public:
  explicit ReplyReader(const std::string& bytes) : m_bytes(bytes) {}
  bool Number(std::uint32_t& value) {
    if (m_bytes.size() - m_at < sizeof value) return false;
    std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
    m_at += sizeof value;
    return true;
  }
  bool Text(std::string& text) {
    std::uint32_t length = 0;
    if (!Number(length) || m_bytes.size() - m_at < length) return false;
    text.assign(m_bytes, m_at, length);
    m_at += length;
    return true;
  }

 private:
  const std::string& m_bytes;
  std::size_t m_at = 0;
};

// Runs one read in a child with the configured time limit; false with the
// reason when the child did not answer whole. A child that crashed is
// marked in *abnormal.
bool ReadInChild(const std::function<bool(Reply&)>& work, std::string& reply, UString& error,
                 bool& abnormal) {
  const ChildEnd end = RunInChild(
      [&](int fd) {
        Reply out;
        return work(out) && out.Send(fd);
      },
      ConfiguredXlsReadLimit(), kMaxReplyBytes, reply);
  abnormal = end == ChildEnd::kAbnormal;
  switch (end) {
    case ChildEnd::kOk:
      return true;
    case ChildEnd::kTimedOut:
      error = u"the .xls workbook took longer to read than the profile's [Data] XlsReadSeconds allows";
      return false;
    case ChildEnd::kAbnormal:
      error = u"the .xls reader ended abnormally on the workbook";
      return false;
    case ChildEnd::kNotRun:
      error = u"no process for the .xls reader";
      return false;
    case ChildEnd::kRefused:
    case ChildEnd::kTooLarge:
      break;
  }
  error = u"the .xls workbook is damaged or too large to read";
  return false;
}

// The library's calls, its module loaded in the parent: a child only calls
// what its parent has mapped. Null with the reason when it cannot be
// loaded.
const FreexlCalls* LoadFreexl(UString& error) {
  std::string unloaded;
  const WorkbookCalls* calls = WorkbookLibrary(&unloaded);
  if (calls == nullptr) {
    error = u"no .xls workbook can be read: " + platform::FromUtf8(unloaded);
    return nullptr;
  }
  return &calls->freexl;
}

// An open workbook of the library, closed when it goes.
class FreexlHandle {
 public:
  FreexlHandle(const FreexlCalls& freexl, const std::string& path) : m_freexl(freexl) {
    if (freexl.open(path.c_str(), &m_handle) != FREEXL_OK) m_handle = nullptr;
  }
  ~FreexlHandle() {
    if (m_handle != nullptr) m_freexl.close(m_handle);
  }
  FreexlHandle(const FreexlHandle&) = delete;
  FreexlHandle& operator=(const FreexlHandle&) = delete;
  const void* get() const { return m_handle; }

 private:
  const FreexlCalls& m_freexl;
  const void* m_handle = nullptr;
};

// Child work: the sheet names.
bool SendSheetNames(const FreexlCalls& freexl, const std::string& path, Reply& out) {
  FreexlHandle book(freexl, path);
  unsigned int count = 0;
  if (book.get() == nullptr || freexl.get_info(book.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
    return false;
  out.Number(count);
  for (unsigned int i = 0; i < count; ++i) {
    const char* name = nullptr;
    if (freexl.get_worksheet_name(book.get(), static_cast<unsigned short>(i), &name) != FREEXL_OK)
      return false;
    out.Text(name);
  }
  return true;
}

// Child work: the cells of a sheet that hold a value, as row, column and
// text, ended by kEndOfCells.
bool SendCells(const FreexlCalls& freexl, const std::string& path, std::size_t index, Reply& out) {
  FreexlHandle book(freexl, path);
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (book.get() == nullptr ||
      freexl.select_active_worksheet(book.get(), static_cast<unsigned short>(index)) != FREEXL_OK ||
      freexl.worksheet_dimensions(book.get(), &rows, &columns) != FREEXL_OK) {
    return false;
  }
  if (columns > 0 && rows > kMaxSheetCells / columns) return false;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue value;
      if (freexl.get_cell_value(book.get(), r, c, &value) != FREEXL_OK) return false;
      std::string text;
      switch (value.type) {
        case FREEXL_CELL_INT:
          text = std::to_string(value.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          text = platform::ToUtf8(NumberText(value.value.double_value));
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          text = value.value.text_value != nullptr ? value.value.text_value : "";
          break;
        default:
          break;
      }
      if (text.empty()) continue;
      out.Number(r + 1);
      out.Number(c + 1u);
      out.Text(text.c_str());
    }
  }
  out.Number(kEndOfCells);
  return true;
}

}  // namespace

bool XlsWorkbook::Open(const std::string& path, UString& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileBytes) {
    error = u"the workbook \"" + platform::FromUtf8(path) + u"\" is missing, not a regular file or too large";
    return false;
  }
  const FreexlCalls* freexl = LoadFreexl(error);
  if (freexl == nullptr) return false;
  std::string reply;
  if (!ReadInChild([&](Reply& out) { return SendSheetNames(*freexl, path, out); }, reply, error,
                   m_childAbnormal))
    return false;
  ReplyReader in(reply);
  std::uint32_t count = 0;
  if (!in.Number(count) || count == 0) {
    error = u"the workbook has no worksheet";
    return false;
  }
  std::vector<UString> names;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    if (!in.Text(name)) {
      error = u"the workbook's sheet names cannot be read";
      return false;
    }
    names.push_back(platform::FromUtf8(name));
  }
  m_path = path;
  m_sheetNames = std::move(names);
  return true;
}

const std::vector<UString>& XlsWorkbook::SheetNames() const {
  return m_sheetNames;
}

bool XlsWorkbook::ReadSheet(std::size_t index, SheetRowsBuilder& rows, const SheetProgress*, UString& error) {
  if (index >= m_sheetNames.size()) {
    error = u"the workbook has no such sheet";
    return false;
  }
  const FreexlCalls* freexl = LoadFreexl(error);
  if (freexl == nullptr) return false;
  try {
    std::string reply;
    if (!ReadInChild([&](Reply& out) { return SendCells(*freexl, m_path, index, out); }, reply, error,
                     m_childAbnormal))
      return false;
    ReplyReader in(reply);
    for (;;) {
      std::uint32_t row = 0;
      std::uint32_t column = 0;
      std::string text;
      if (!in.Number(row)) break;
      if (row == kEndOfCells) return rows.Finish(error);
      if (!in.Number(column) || !in.Text(text)) break;
      if (!text.empty() && !rows.Add(row, column, platform::FromUtf8(text), error)) return false;
    }
    error = u"the .xls reader sent an incomplete sheet";
    return false;
  } catch (const std::bad_alloc&) {
    error = u"the sheet is too large to read";
    return false;
  }
}
