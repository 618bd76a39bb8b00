#include "tests/support/zpl_job.h"

#include <algorithm>
#include <cctype>

namespace kvztest {

namespace {

constexpr char kFieldPrefix = '\x0F';

bool StartsAt(const std::string& text, size_t at, const char* what) {
  return text.compare(at, std::char_traits<char>::length(what), what) == 0;
}

}  // namespace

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
