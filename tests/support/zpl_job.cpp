#include "tests/support/zpl_job.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace kvztest {

namespace {

constexpr char kFieldPrefix = '\x0F';

bool StartsAt(const std::string& text, size_t at, const char* what) {
  return text.compare(at, std::char_traits<char>::length(what), what) == 0;
}

// The data of a field ("^FD..." or "^SN..." up to "^FS") without Code
// 128's invocation codes.
std::string FieldText(const std::string& format, size_t begin) {
  const size_t end = format.find("^FS", begin);
  const std::string raw = format.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '>') {
      ++i;
      continue;
    }
    text += raw[i];
  }
  return text;
}

// A serial number's start stepped `steps` times by `increment` in its
// rightmost digits, their number kept (the printer counts within them).
std::string SteppedSerial(const std::string& start, long long increment, long long steps) {
  size_t end = start.size();
  while (end > 0 && !std::isdigit(static_cast<unsigned char>(start[end - 1]))) --end;
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(start[begin - 1]))) --begin;
  if (begin == end) return start;
  const std::string digits = start.substr(begin, end - begin);
  long long modulus = 1;
  for (size_t i = 0; i < digits.size(); ++i) modulus *= 10;
  long long value = (std::stoll(digits) + increment * steps) % modulus;
  if (value < 0) value += modulus;
  std::string stepped = std::to_string(value);
  stepped.insert(0, digits.size() - stepped.size(), '0');
  return start.substr(0, begin) + stepped + start.substr(end);
}

}  // namespace

ZplPrinted ReadZplLabels(const std::string& job, ZplData data) {
  constexpr long long kMaxQuantity = 99999999;
  ZplPrinted printed;
  for (const ZplPiece& piece : SplitZplJob(job)) {
    if (piece.kind != ZplPiece::kFormat) continue;
    const std::string& format = piece.text;
    const size_t pq = format.find("^PQ");
    if (pq == std::string::npos && format.find("^FO") == std::string::npos &&
        format.find("^FT") == std::string::npos)
      continue;
    long long quantity = 1, pause = 0, replicates = 0;
    if (pq != std::string::npos) {
      const size_t end = format.find_first_of("^~", pq + 3);
      const std::string args =
          format.substr(pq + 3, end == std::string::npos ? std::string::npos : end - pq - 3);
      long long* values[] = {&quantity, &pause, &replicates};
      size_t at = 0;
      for (long long* value : values) {
        if (at > args.size()) break;
        const size_t comma = std::min(args.find(',', at), args.size());
        const std::string arg = args.substr(at, comma - at);
        if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos && arg.size() < 12)
          *value = std::stoll(arg);
        else if (value == &quantity)
          *value = -1;
        at = comma + 1;
      }
      if (quantity < 1 || quantity > kMaxQuantity || pause < 0 || pause > kMaxQuantity || replicates < 0 ||
          replicates > kMaxQuantity) {
        printed.error = "^PQ" + args.substr(0, args.find('\n')) + " is outside the printer's range";
        printed.labels = 0;
        printed.data.clear();
        return printed;
      }
    }
    printed.labels += quantity;
    if (data == ZplData::kNone) continue;
    const long long per_serial = std::max(1LL, replicates);
    std::vector<long long> labels;
    if (data == ZplData::kEnds) labels = {0, quantity - 1};
    for (long long i = 0; data == ZplData::kEvery && i < quantity; ++i) labels.push_back(i);
    for (const long long i : labels) {
      std::vector<std::string> fields;
      for (size_t at = format.find('^'); at != std::string::npos; at = format.find('^', at + 1)) {
        if (StartsAt(format, at, "^FD")) {
          fields.push_back(FieldText(format, at + 3));
        } else if (StartsAt(format, at, "^SN")) {
          // ^SNstart,increment,leading zeros
          const std::string args = FieldText(format, at + 3);
          const size_t comma = args.find(',');
          const long long increment = comma == std::string::npos ? 1 : std::atoll(args.c_str() + comma + 1);
          fields.push_back(SteppedSerial(args.substr(0, comma), increment, i / per_serial));
        }
      }
      printed.data.push_back(std::move(fields));
    }
  }
  return printed;
}

std::vector<ZplPiece> SplitZplJob(const std::string& job) {
  std::vector<ZplPiece> pieces;
  size_t at = 0;
  while (at < job.size()) {
    ZplPiece piece;
    size_t end = job.size();
    if (StartsAt(job, at, "^XA")) {
      piece.kind = ZplPiece::kFormat;
      const size_t xz = job.find("^XZ", at + 3);
      if (xz != std::string::npos) {
        end = xz + 3;
        if (end < job.size() && job[end] == '\n') ++end;
      }
    } else if (StartsAt(job, at, "~DG")) {
      // The payload is hexadecimal digits and compression letters: the
      // next caret or tilde begins the next command.
      piece.kind = ZplPiece::kDownload;
      end = std::min(job.find('^', at + 3), job.find('~', at + 3));
      if (end == std::string::npos) end = job.size();
    } else {
      piece.kind = ZplPiece::kOther;
      end = std::min(job.find("^XA", at), job.find("~DG", at));
      if (end == std::string::npos) end = job.size();
    }
    piece.text = job.substr(at, end - at);
    pieces.push_back(std::move(piece));
    at = end;
  }
  return pieces;
}

std::vector<std::string> ZplFields(const std::string& format) {
  std::vector<std::string> fields;
  size_t at = format.find(kFieldPrefix);
  while (at != std::string::npos) {
    size_t end = format.find(kFieldPrefix, at + 1);
    for (const char* stop : {"^PQ", "^XZ"}) {
      const size_t found = format.find(stop, at + 1);
      if (found != std::string::npos && found < end) end = found;
    }
    fields.push_back(format.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos || format[end] != kFieldPrefix ? std::string::npos : end;
  }
  return fields;
}

std::string DownloadName(const std::string& download) {
  if (!StartsAt(download, 0, "~DG")) return {};
  const size_t comma = download.find(',', 3);
  return download.substr(3, comma == std::string::npos ? std::string::npos : comma - 3);
}

std::string ForZplRenderer(const std::string& job) {
  std::string out;
  size_t at = 0;
  while (at < job.size()) {
    const size_t next = std::min(job.find("~DG", at), job.find("^XG", at));
    if (next == std::string::npos) {
      out += job.substr(at);
      break;
    }
    out += job.substr(at, next + 3 - at);
    size_t end = next + 3;
    while (end < job.size() && std::isalnum(static_cast<unsigned char>(job[end]))) ++end;
    out += "R:" + job.substr(next + 3, end - next - 3) + ".GRF";
    at = end;
  }
  out.erase(std::remove(out.begin(), out.end(), kFieldPrefix), out.end());
  return out;
}

InkBox FindInk(const GreyImage& image) {
  InkBox box;
  bool any = false;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!image.IsDark(x, y)) continue;
      if (!any) {
        box = {x, y, x + 1, y + 1};
        any = true;
      }
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

}  // namespace kvztest
