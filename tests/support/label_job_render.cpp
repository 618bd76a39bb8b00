#include "tests/support/label_job_render.h"

#include <gtest/gtest.h>
#include <zint.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string_view>

namespace kvztest {

namespace {

// A label being drawn.
struct Canvas {
  RenderedLabel label;
  // Dots drawn past the label's edges, more than `slack` dots beyond
  // them: the printer does not cut what a command draws at the label's
  // edge, it prints that ink beyond it (on the liner, or the next label
  // of a row).
  int slack = 0;
  long long past_edges = 0;

  Canvas(int width, int height, int slack_dots) : slack(slack_dots) {
    label.image.width = width;
    label.image.height = height;
    label.image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
  }
  // Darkens one dot, widening the item's box.
  void Dot(int x, int y, DrawnItem& item) {
    GreyImage& image = label.image;
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
      past_edges += x < -slack || y < -slack || x >= image.width + slack || y >= image.height + slack;
      return;
    }
    image.pixels[static_cast<size_t>(y) * image.width + x] = 0;
    if (item.right <= item.left) {
      item.left = x, item.top = y, item.right = x + 1, item.bottom = y + 1;
    } else {
      item.left = std::min(item.left, x), item.top = std::min(item.top, y);
      item.right = std::max(item.right, x + 1), item.bottom = std::max(item.bottom, y + 1);
    }
  }
  // Darkens the dot (u, v) of a symbol whose top-left corner is at (x, y),
  // turned clockwise by `degrees` about that corner.
  void TurnedDot(int x, int y, int u, int v, int degrees, DrawnItem& item) {
    switch (degrees) {
      case 90:
        Dot(x - v, y + u, item);
        break;
      case 180:
        Dot(x - u, y - v, item);
        break;
      case 270:
        Dot(x + v, y - u, item);
        break;
      default:
        Dot(x + u, y + v, item);
    }
  }
  void Fill(int x0, int y0, int x1, int y1, DrawnItem& item) {
    const auto span = [](long long from, long long to) { return std::max(0LL, to - from); };
    const GreyImage& image = label.image;
    past_edges += span(x0, x1) * span(y0, y1) -
                  span(std::max(-slack, x0), std::min(x1, image.width + slack)) *
                      span(std::max(-slack, y0), std::min(y1, image.height + slack));
    for (int y = std::max(0, y0); y < std::min(y1, label.image.height); ++y)
      for (int x = std::max(0, x0); x < std::min(x1, label.image.width); ++x) Dot(x, y, item);
  }
  // A frame of `thickness` dots inside the rectangle.
  void Frame(int x0, int y0, int x1, int y1, int thickness, DrawnItem& item) {
    const int t = std::max(1, thickness);
    Fill(x0, y0, x1, y0 + t, item);
    Fill(x0, y1 - t, x1, y1, item);
    Fill(x0, y0, x0 + t, y1, item);
    Fill(x1 - t, y0, x1, y1, item);
  }
  void Add(DrawnItem item) {
    if (item.right > item.left || item.kind == DrawnItem::kText) label.items.push_back(std::move(item));
  }
};

// A printer-font text: listed with its data, not drawn.
DrawnItem TextItem(const std::string& data = {}) {
  DrawnItem item;
  item.kind = DrawnItem::kText;
  item.data = data;
  return item;
}

// A one-bit image: rows of `width` pixels, true for ink.
struct InkImage {
  int width = 0;
  int height = 0;
  std::vector<bool> ink;
  bool At(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

// ZSoft PCX, one plane of one bit, run-length coded; bit 1 is white.
InkImage DecodePcx(std::string_view pcx) {
  InkImage out;
  constexpr size_t kHeader = 128;
  if (pcx.size() < kHeader || static_cast<unsigned char>(pcx[0]) != 0x0A) return out;
  auto u16 = [&](size_t at) {
    return static_cast<int>(static_cast<unsigned char>(pcx[at]) |
                            (static_cast<unsigned char>(pcx[at + 1]) << 8));
  };
  out.width = u16(8) - u16(4) + 1;
  out.height = u16(10) - u16(6) + 1;
  const int line = u16(66);
  std::vector<unsigned char> bytes;
  for (size_t i = kHeader; i < pcx.size() && bytes.size() < static_cast<size_t>(line) * out.height;) {
    const unsigned char b = static_cast<unsigned char>(pcx[i++]);
    if ((b & 0xC0) == 0xC0 && i < pcx.size()) {
      bytes.insert(bytes.end(), b & 0x3F, static_cast<unsigned char>(pcx[i++]));
    } else {
      bytes.push_back(b);
    }
  }
  bytes.resize(static_cast<size_t>(line) * out.height, 0xFF);
  out.ink.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.ink[static_cast<size_t>(y) * out.width + x] =
          ((bytes[static_cast<size_t>(y) * line + x / 8] >> (7 - x % 8)) & 1) == 0;
  return out;
}

// Rows of ink bytes (a set bit prints), `row_bytes` per row.
InkImage FromInkBytes(const std::vector<unsigned char>& bytes, int row_bytes) {
  InkImage out;
  if (row_bytes <= 0) return out;
  out.width = row_bytes * 8;
  out.height = static_cast<int>(bytes.size()) / row_bytes;
  out.ink.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.ink[static_cast<size_t>(y) * out.width + x] =
          ((bytes[static_cast<size_t>(y) * row_bytes + x / 8] >> (7 - x % 8)) & 1) != 0;
  return out;
}

void Blit(Canvas& canvas, const InkImage& image, int x, int y) {
  DrawnItem item;
  item.kind = DrawnItem::kGraphic;
  for (int v = 0; v < image.height; ++v)
    for (int u = 0; u < image.width; ++u)
      if (image.At(u, v)) canvas.Dot(x + u, y + v, item);
  canvas.Add(item);
}

// A symbol drawn from zint's modules: every row of zint's modules, `module` dots
// wide and `row_height` dots high, turned clockwise by `degrees` about its
// top-left corner; zint's own option values given.
struct MatrixSymbol {
  int symbology = 0;
  int option_1 = -1;
  int option_2 = 0;
  int module = 1;
  int row_height = 1;
  int degrees = 0;
  // Modules left out just before the last `keep_end` ones: a printer told
  // not to attach a symbol's check character draws it without them.
  int omit = 0;
  int keep_end = 0;
};

// Code 128's check character is 11 modules, before the 13 of its stop.
constexpr int kCode128CharModules = 11;
constexpr int kCode128StopModules = 13;

void DrawMatrixSymbol(Canvas& canvas, const MatrixSymbol& how, const std::string& data, int x, int y) {
  DrawnItem item;
  item.kind = DrawnItem::kBarcode;
  item.data = data;
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  symbol->symbology = how.symbology;
  symbol->input_mode = DATA_MODE;
  symbol->option_1 = how.option_1;
  symbol->option_2 = how.option_2;
  if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size())) >= ZINT_ERROR) {
    return;
  }
  const int n = std::max(1, how.module);
  const int h = std::max(1, how.row_height);
  const int omit_from = symbol->width - how.keep_end - how.omit;
  for (int row = 0; row < symbol->rows; ++row) {
    for (int m = 0; m < symbol->width; ++m) {
      if (((symbol->encoded_data[row][m >> 3] >> (m & 7)) & 1) == 0) continue;
      if (how.omit > 0 && m >= omit_from && m < omit_from + how.omit) continue;
      const int at = how.omit > 0 && m >= omit_from + how.omit ? m - how.omit : m;
      for (int u = at * n; u < (at + 1) * n; ++u) {
        for (int v = row * h; v < (row + 1) * h; ++v) canvas.TurnedDot(x, y, u, v, how.degrees, item);
      }
    }
  }
  canvas.Add(item);
}

// Draws a linear symbol of zint's modules, `narrow` dots a module, `height`
// dots high, turned `degrees` clockwise about its origin.
void DrawSymbol(Canvas& canvas, int symbology, const std::string& data, int x, int y, int narrow, int height,
                int degrees, bool without_check = false) {
  MatrixSymbol how;
  how.symbology = symbology;
  how.module = narrow;
  how.row_height = height;
  how.degrees = degrees;
  if (without_check && symbology == BARCODE_CODE128) {
    how.omit = kCode128CharModules;
    how.keep_end = kCode128StopModules;
  }
  DrawMatrixSymbol(canvas, how, data, x, y);
}

// Splits "a,b,"c,d",e" at commas outside double quotes (quotes kept).
std::vector<std::string> SplitArgs(std::string_view text) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && quoted && i + 1 < text.size()) {
      out.back() += c;
      out.back() += text[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

int Int(const std::string& text) {
  return std::atoi(text.c_str());
}

// A counter's value on the i-th label: the start's number stepped, its
// digit count kept.
std::string Stepped(const std::string& start, long long step, int i) {
  const long long value = std::atoll(start.c_str()) + step * i;
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < start.size()) digits.insert(0, start.size() - digits.size(), '0');
  return digits;
}

using Op = std::function<void(Canvas&, int label)>;

// What a job prints: every label drawn, or only counted (a job of many
// labels costs nothing per label then).
struct JobOutput {
  bool draw = true;
  // Counting: the first and last label of each print command are drawn.
  bool ends = false;
  long long counted = 0;
  // The first drawn label with ink past its edges, said; ink within
  // `slack` dots of them is let pass (TPCL names places on a 0.1 mm grid,
  // which a dot may round past).
  std::string past_edges;
  int slack = 0;
  std::vector<RenderedLabel> labels;
};

// The labels of a list of operations printed `count` times (label i
// passed on for counters), `copies` of each.
void Issue(JobOutput& out, const std::vector<Op>& ops, int count, int copies, int width, int height) {
  const int each = std::max(1, copies);
  out.counted += static_cast<long long>(std::max(0, count)) * each;
  auto draw = [&](int i) {
    Canvas canvas(width, height, out.slack);
    for (const Op& op : ops) op(canvas, i);
    if (canvas.past_edges > 0 && out.past_edges.empty())
      out.past_edges = "label " + std::to_string(i + 1) + " of a print command has " +
                       std::to_string(canvas.past_edges) + " dots of ink past its edges";
    return canvas.label;
  };
  if (!out.draw) {
    if (out.ends && count >= 1) {
      out.labels.push_back(draw(0));
      out.labels.push_back(draw(count - 1));
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    const RenderedLabel label = draw(i);
    for (int c = 0; c < each; ++c) out.labels.push_back(label);
  }
}

// A number written as the whole argument (blanks and a unit after it
// allowed); NaN when the argument does not begin with one.
double Number(const std::string& text) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  return end == begin ? std::nan("") : value;
}

// The largest counts of the print commands, from the printers' manuals:
// TSPL's PRINT sets and copies, EPL2's P and PPLB's W label sets and
// copies, TPCL's issue quantity.
constexpr double kMaxTsplSets = 999999999;
constexpr double kMaxEplSets = 65535;
constexpr double kMaxTpclIssue = 9999;

// The first value of a job that its printer would not take (a header
// value, a print count, an object's origin or turn), as a reason; empty
// while every one is within the manual's range.
class HeaderCheck {
 public:
  HeaderCheck(int width, int height) : width_(width), height_(height) {}
  void Reject(const std::string& reason) {
    if (reason_.empty()) reason_ = reason;
  }
  // A number the command takes in [low, high].
  void Range(const std::string& what, double value, double low, double high) {
    if (!(value >= low && value <= high)) {
      Reject(what + " " + Format(value) + " is outside " + Format(low) + " to " + Format(high));
    }
  }
  // A count argument of a print command: written, and in [1, high].
  void Count(const std::string& what, const std::string& arg, double high) {
    Range(what, arg.empty() ? std::nan("") : Number(arg), 1, high);
  }
  // The point of origin (dots) a drawing command places its object on:
  // one of the label's dots. Every manual gives positions as dots from the
  // label's upper left corner, none below 0; one at or past the far edge
  // would put the object wholly off the label.
  void Origin(const std::string& what, int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
      Reject(what + " at " + std::to_string(x) + "," + std::to_string(y) + " is not on the " +
             std::to_string(width_) + " x " + std::to_string(height_) + " label");
  }
  // A turn code the command takes: the position of `value` in `codes` is
  // its quarter turns clockwise; -1, with the job refused, for any other.
  int Turns(const std::string& what, const std::string& value, std::initializer_list<const char*> codes) {
    int turns = 0;
    for (const char* code : codes) {
      if (value == code) return turns;
      ++turns;
    }
    Reject(what + " rotation '" + value + "'");
    return -1;
  }
  const std::string& reason() const { return reason_; }

 private:
  int width_;
  int height_;
  static std::string Format(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
  }
  std::string reason_;
};

// ---- TSPL -------------------------------------------------------------

// TSPL's speeds run from 1 to 18 inches per second over the models (never
// 0); density 0 to 15; the label size is positive; a gap of 0 only with an
// offset of 0 (continuous media); a black mark has a height; SHIFT moves
// the image at most an inch (`dpi` dots) either way.
void CheckTsplHeader(const std::string& command, const std::vector<std::string>& args, int dpi,
                     HeaderCheck& check) {
  constexpr double kMinSpeed = 1, kMaxSpeed = 18, kMaxDensity = 15;
  if (command == "SPEED") {
    check.Range("SPEED", args.empty() ? std::nan("") : Number(args[0]), kMinSpeed, kMaxSpeed);
  } else if (command == "DENSITY") {
    check.Range("DENSITY", args.empty() ? std::nan("") : Number(args[0]), 0, kMaxDensity);
  } else if (command == "SIZE") {
    if (args.size() < 2 || !(Number(args[0]) > 0) || !(Number(args[1]) > 0))
      check.Reject("SIZE without a size");
  } else if (command == "GAP") {
    const double m = args.size() >= 2 ? Number(args[0]) : std::nan("");
    const double n = args.size() >= 2 ? Number(args[1]) : std::nan("");
    if (!(m >= 0) || std::isnan(n) || (m == 0 && n != 0)) check.Reject("GAP " + args[0] + " is no gap");
  } else if (command == "BLINE") {
    if (args.size() < 2 || !(Number(args[0]) > 0)) check.Reject("BLINE without a mark height");
  } else if (command == "SHIFT") {
    check.Range("SHIFT", args.empty() ? std::nan("") : Number(args.back()), -dpi, dpi);
  }
}

// "128M" data: "!" and three digits is a code value; start and set codes
// choose code sets, "!001" is "!" (value 1 in sets A and B).
std::string TsplCode128(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '!' && i + 3 < data.size()) {
      const int value = std::atoi(data.substr(i + 1, 3).c_str());
      i += 3;
      if (value < 95) out += static_cast<char>(' ' + value);
      continue;
    }
    out += data[i];
  }
  return out;
}

// Why a printer would not draw "128M" data as written; empty when it
// would. "!" starts a code value of three digits. The start code (B when
// none is written) and the codes !099, !100 and !101 (C, B and A; in set
// C, !099 is the pair 99) choose the set the characters after them are
// read in: set A has no lowercase letters, set C takes digits in pairs.
std::string TsplCode128Refusal(const std::string& data) {
  char set = 'B';
  size_t run = 0;  // set C digits since the last code
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '!') {
      if (i + 3 >= data.size() || !std::isdigit(static_cast<unsigned char>(data[i + 1])) ||
          !std::isdigit(static_cast<unsigned char>(data[i + 2])) ||
          !std::isdigit(static_cast<unsigned char>(data[i + 3])))
        return "'!' without a code value";
      const int value = std::atoi(data.substr(i + 1, 3).c_str());
      i += 3;
      if (value > 105) return "code value " + std::to_string(value);
      if (set == 'C' && value < 100) continue;  // a pair
      if (run % 2 != 0) return "an odd count of set C digits";
      run = 0;
      if (value == 99 || value == 105) set = 'C';
      if (value == 100 || value == 104) set = 'B';
      if (value == 101 || value == 103) set = 'A';
      continue;
    }
    if (set == 'C' && !std::isdigit(static_cast<unsigned char>(c))) return "'" + std::string(1, c) + "' in set C";
    if (set == 'A' && static_cast<unsigned char>(c) >= 0x60) return "'" + std::string(1, c) + "' in set A";
    run += set == 'C';
  }
  return run % 2 != 0 ? "an odd count of set C digits" : "";
}

std::string Unquote(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::string TsplUnquote(const std::string& text) {
  std::string raw = Unquote(text);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw.compare(i, 4, "\\[\"]") == 0) {
      out += '"';
      i += 3;
    } else {
      out += raw[i];
    }
  }
  return out;
}

int TsplSymbology(const std::string& name) {
  static const std::map<std::string, int> kNames = {
      {"39", BARCODE_CODE39},   {"128", BARCODE_CODE128}, {"128M", BARCODE_CODE128}, {"EAN13", BARCODE_EANX},
      {"25", BARCODE_C25INTER}, {"93", BARCODE_CODE93},   {"UPCA", BARCODE_UPCA},    {"EAN8", BARCODE_EANX},
      {"UPCE", BARCODE_UPCE},   {"CODA", BARCODE_CODABAR}};
  const auto found = kNames.find(name);
  return found != kNames.end() ? found->second : 0;
}

void RenderTspl(const std::string& job, int width, int height, int dpi, HeaderCheck& check, JobOutput& out) {
  std::map<std::string, InkImage> files;
  std::map<std::string, std::pair<std::string, long long>> counters;  // @n: start, step
  std::vector<Op> ops;
  size_t at = 0;
  while (at < job.size()) {
    size_t end = job.find("\r\n", at);
    if (end == std::string::npos) end = job.size();
    std::string line = job.substr(at, end - at);
    size_t next = end + 2;
    if (line.rfind("DOWNLOAD ", 0) == 0) {
      // DOWNLOAD "NAME",size,<bytes>
      const size_t q1 = job.find('"', at), q2 = job.find('"', q1 + 1);
      const size_t comma = job.find(',', q2 + 2);
      const std::string name = job.substr(q1 + 1, q2 - q1 - 1);
      const size_t size = static_cast<size_t>(std::atoll(job.substr(q2 + 2, comma - q2 - 2).c_str()));
      files[name] = DecodePcx(std::string_view(job).substr(comma + 1, size));
      at = comma + 1 + size;
      continue;
    }
    at = next;
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::vector<std::string> args =
        space == std::string::npos ? std::vector<std::string>{} : SplitArgs(line.substr(space + 1));
    CheckTsplHeader(command, args, dpi, check);
    if (command == "CLS") {
      ops.clear();
    } else if (command == "BAR" && args.size() >= 4) {
      const int x = Int(args[0]), y = Int(args[1]), w = Int(args[2]), h = Int(args[3]);
      check.Origin("BAR", x, y);
      ops.push_back([=](Canvas& c, int) {
        DrawnItem item;
        c.Fill(x, y, x + w, y + h, item);
        c.Add(item);
      });
    } else if (command == "BOX" && args.size() >= 5) {
      const int x = Int(args[0]), y = Int(args[1]), x2 = Int(args[2]), y2 = Int(args[3]), t = Int(args[4]);
      check.Origin("BOX", x, y);
      ops.push_back([=](Canvas& c, int) {
        DrawnItem item;
        item.kind = DrawnItem::kBox;
        c.Frame(x, y, x2, y2, t, item);
        c.Add(item);
      });
    } else if (command == "PUTPCX" && args.size() >= 3) {
      const int x = Int(args[0]), y = Int(args[1]);
      check.Origin("PUTPCX", x, y);
      const InkImage image = files[Unquote(args[2])];
      ops.push_back([=](Canvas& c, int) { Blit(c, image, x, y); });
    } else if (command == "SET" && args.size() == 1 && line.rfind("SET COUNTER @", 0) == 0) {
      const size_t at_sign = line.find('@');
      const size_t blank = line.find(' ', at_sign);
      counters[line.substr(at_sign, blank - at_sign)].second = std::atoll(line.c_str() + blank + 1);
    } else if (!command.empty() && command[0] == '@' && line.find("= ") != std::string::npos) {
      counters[line.substr(0, line.find('='))].first = TsplUnquote(line.substr(line.find("= ") + 2));
    } else if (command == "BARCODE" && args.size() >= 9) {
      // BARCODE x,y,"type",height,readable,rotation,narrow,wide,[alignment,]"content"
      const int x = Int(args[0]), y = Int(args[1]), h = Int(args[3]), n = Int(args[6]);
      check.Origin("BARCODE", x, y);
      const int degrees = 90 * check.Turns("BARCODE", args[5], {"0", "90", "180", "270"});
      const std::string type = Unquote(args[2]);
      const std::string data_arg = args.back();
      const auto counter = data_arg[0] == '@' ? counters[data_arg] : std::pair<std::string, long long>{};
      ops.push_back([=, &check](Canvas& c, int label) {
        std::string data =
            data_arg[0] == '@' ? Stepped(counter.first, counter.second, label) : TsplUnquote(data_arg);
        int symbology = TsplSymbology(type);
        if (type == "128M") {
          const std::string refusal = TsplCode128Refusal(data);
          if (!refusal.empty()) check.Reject("BARCODE \"128M\" data \"" + data + "\": " + refusal);
          // Started in code set B (!104) and never switched to C (!099),
          // the printer draws every character in B: zint must not choose
          // C for digits.
          if (data.starts_with("!104") && data.find("!099") == std::string::npos)
            symbology = BARCODE_CODE128B;
          data = TsplCode128(data);
        }
        DrawSymbol(c, symbology, data, x, y, n, h, degrees);
      });
    } else if (command == "TEXT" && args.size() >= 7) {
      // TEXT x,y,"font",rotation,x-multiplication,y-multiplication,[alignment,]"content"
      check.Origin("TEXT", Int(args[0]), Int(args[1]));
      check.Turns("TEXT", args[3], {"0", "90", "180", "270"});
      ops.push_back([](Canvas& c, int) { c.Add(TextItem()); });
    } else if (command == "PRINT" && !args.empty()) {
      // PRINT m[,n]: m label sets, n copies of each, each 1 to 999,999,999.
      check.Count("PRINT sets", args[0], kMaxTsplSets);
      if (args.size() > 1) check.Count("PRINT copies", args[1], kMaxTsplSets);
      Issue(out, ops, Int(args[0]), args.size() > 1 ? Int(args[1]) : 1, width, height);
    }
  }
}

// ---- EPL2 and PPLB -------------------------------------------------------

std::string BackslashUnquote(const std::string& text) {
  const std::string raw = Unquote(text);
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    out += raw[i];
  }
  return out;
}

// "1" lets the printer choose Code 128's code sets, as zint does; "1A" and
// "1B" hold it to set A or B, whose characters take as many modules each.
int EplSymbology(const std::string& selector) {
  static const std::map<std::string, int> kSelectors = {
      {"3", BARCODE_CODE39},   {"1", BARCODE_CODE128}, {"1A", BARCODE_CODE128B}, {"1B", BARCODE_CODE128B},
      {"1C", BARCODE_CODE128}, {"E30", BARCODE_EANX},  {"2", BARCODE_C25INTER},  {"9", BARCODE_CODE93},
      {"UA0", BARCODE_UPCA},   {"E80", BARCODE_EANX},  {"UE0", BARCODE_UPCE},    {"K", BARCODE_CODABAR}};
  const auto found = kSelectors.find(selector);
  return found != kSelectors.end() ? found->second : 0;
}

// Why a printer held to Code 128 set A ("1A") or C ("1C") would not draw
// the data: set A has no lowercase letters, set C takes digits in pairs.
// Empty when it would.
std::string EplCode128Refusal(const std::string& selector, const std::string& data) {
  if (selector == "1A" &&
      std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x60; }))
    return "lowercase in set A";
  if (selector == "1C" && (data.size() % 2 != 0 || !std::all_of(data.begin(), data.end(), [](char c) {
                             return std::isdigit(static_cast<unsigned char>(c)) != 0;
                           })))
    return "no digit pairs for set C";
  return "";
}

// EPL2: speed "S" 1 to 6, density "D" 0 to 15; PPLB: speed "S" 1 to 12,
// heat "H" 0 to 20, density "D" 0 to 15. Both: the form length of "Q" at
// least the label's height, its gap or mark ("B" before it) 16 to 240 dots
// or 0 for continuous media; the print width "q" positive.
void CheckEplHeader(const std::string& line, bool pplb, int height, HeaderCheck& check) {
  if (line.size() < 2 || !std::isdigit(static_cast<unsigned char>(line[1]))) return;
  constexpr double kMaxEplSpeed = 6, kMaxPplbSpeed = 12, kMaxDensity = 15, kMaxHeat = 20;
  constexpr double kMinGap = 16, kMaxGap = 240;
  const std::vector<std::string> args = SplitArgs(line.substr(1));
  switch (line[0]) {
    case 'S':
      check.Range("S", Number(args[0]), 1, pplb ? kMaxPplbSpeed : kMaxEplSpeed);
      break;
    case 'D':
      check.Range("D", Number(args[0]), 0, kMaxDensity);
      break;
    case 'H':
      if (pplb) check.Range("H", Number(args[0]), 0, kMaxHeat);
      break;
    case 'q':
      if (!(Number(args[0]) > 0)) check.Reject("q without a width");
      break;
    case 'Q': {
      check.Range("Q form length", Number(args[0]), height, 1e6);
      std::string gap = args.size() > 1 ? args[1] : "";
      if (!gap.empty() && gap[0] == 'B') gap.erase(0, 1);
      const double g = Number(gap);
      if (g != 0) check.Range("Q gap", g, kMinGap, kMaxGap);
      break;
    }
    default:
      break;
  }
}

void RenderEpl(const std::string& job, bool pplb, int width, int height, HeaderCheck& check, JobOutput& out) {
  std::map<std::string, InkImage> graphics;
  std::map<int, std::pair<std::string, long long>> counters;  // Cn: start, step
  std::map<std::string, std::vector<std::string>> forms;
  std::vector<std::string>* storing = nullptr;
  std::vector<Op> ops;
  int pending_counter = -1;  // the counter the next "?" data line starts
  std::function<void(const std::string&)> run;
  run = [&](const std::string& line) {
    if (line.empty()) return;
    CheckEplHeader(line, pplb, height, check);
    const std::vector<std::string> args = SplitArgs(line);
    auto arg = [&](size_t i, size_t skip) { return Int(args[i].substr(i == 0 ? skip : 0)); };
    if (line == "N") {
      ops.clear();
    } else if (line.rfind("LO", 0) == 0 && args.size() >= 4) {
      const int x = arg(0, 2), y = Int(args[1]), w = Int(args[2]), h = Int(args[3]);
      check.Origin("LO", x, y);
      ops.push_back([=](Canvas& c, int) {
        DrawnItem item;
        c.Fill(x, y, x + w, y + h, item);
        c.Add(item);
      });
    } else if (line[0] == 'X' && args.size() >= 5) {
      const int x = arg(0, 1), y = Int(args[1]), t = Int(args[2]), x2 = Int(args[3]), y2 = Int(args[4]);
      check.Origin("X", x, y);
      ops.push_back([=](Canvas& c, int) {
        DrawnItem item;
        item.kind = DrawnItem::kBox;
        c.Frame(x, y, x2, y2, t, item);
        c.Add(item);
      });
    } else if (line.rfind("GG", 0) == 0 && args.size() >= 3) {
      const int x = arg(0, 2), y = Int(args[1]);
      check.Origin("GG", x, y);
      const InkImage image = graphics[BackslashUnquote(args[2])];
      ops.push_back([=](Canvas& c, int) { Blit(c, image, x, y); });
    } else if (line[0] == 'C' && args.size() >= 4 && line.size() > 1 &&
               std::isdigit(static_cast<unsigned char>(line[1]))) {
      const int k = arg(0, 1);
      counters[k].second = std::atoll(args[3].c_str());
    } else if (line[0] == 'B' && args.size() >= 9) {
      const int x = arg(0, 1), y = Int(args[1]), n = Int(args[4]), h = Int(args[6]);
      check.Origin("B", x, y);
      const int rotation = check.Turns("B", args[2], {"0", "1", "2", "3"});
      const std::string selector = args[3];
      const std::string data_arg = args[8];
      const bool counter = data_arg[0] == 'C';
      const int k = counter ? Int(data_arg.substr(1)) : -1;
      ops.push_back([=, &counters, &check](Canvas& c, int label) {
        const std::string data =
            counter ? Stepped(counters[k].first, counters[k].second, label) : BackslashUnquote(data_arg);
        const std::string refusal = EplCode128Refusal(selector, data);
        if (!refusal.empty()) check.Reject("B " + selector + " data \"" + data + "\": " + refusal);
        DrawSymbol(c, EplSymbology(selector), data, x, y, n, h, rotation * 90);
      });
    } else if (pplb && line[0] == 'b' && args.size() >= 4) {
      // b<x>,<y>,<type>,<options>...,<data>: PDF417 "P", QR Code "QR", Data
      // Matrix "DX"; options are a letter and a number.
      const int x = arg(0, 1), y = Int(args[1]);
      check.Origin("b", x, y);
      const std::string type = args[2];
      std::map<char, int> options;
      for (size_t i = 3; i + 1 < args.size(); ++i)
        if (!args[i].empty() && std::isalpha(static_cast<unsigned char>(args[i][0])))
          options[args[i][0]] = Int(args[i].substr(1));
      MatrixSymbol how;
      if (type == "P") {
        how.symbology = BARCODE_PDF417;
        how.option_1 = options['s'];
        how.option_2 = options['l'];
        how.module = options['x'];
        how.row_height = options['y'];
      } else if (type == "QR") {
        how.symbology = BARCODE_QRCODE;
        how.option_1 = options['g'] + 1;
        how.module = how.row_height = options['r'];
      } else if (type == "DX") {
        how.symbology = BARCODE_DATAMATRIX;
        how.module = how.row_height = options['m'];
      }
      how.degrees = 90 * check.Turns("b", std::to_string(options['o']), {"0", "1", "2", "3"});
      const std::string data_arg = args.back();
      const bool counter = !data_arg.empty() && data_arg[0] == 'C';
      const int k = counter ? Int(data_arg.substr(1)) : -1;
      ops.push_back([=, &counters](Canvas& c, int label) {
        const std::string data =
            counter ? Stepped(counters[k].first, counters[k].second, label) : BackslashUnquote(data_arg);
        DrawMatrixSymbol(c, how, data, x, y);
      });
    } else if (line[0] == 'A' && args.size() >= 8) {
      // Ap1,p2,p3,p4,p5,p6,p7,"DATA": p3 the rotation 0 to 3.
      check.Origin("A", arg(0, 1), Int(args[1]));
      check.Turns("A", args[2], {"0", "1", "2", "3"});
      ops.push_back([](Canvas& c, int) { c.Add(TextItem()); });
    } else if ((line[0] == (pplb ? 'W' : 'P')) && !args.empty()) {
      // P (PPLB: W) p1[,p2]: p1 label sets, p2 copies of each, each 1 to
      // 65,535.
      const std::string name(1, line[0]);
      check.Count(name + " label sets", args[0].substr(1), kMaxEplSets);
      if (args.size() > 1) check.Count(name + " copies", args[1], kMaxEplSets);
      Issue(out, ops, arg(0, 1), args.size() > 1 ? Int(args[1]) : 1, width, height);
      pending_counter = -1;
    }
  };
  size_t at = 0;
  while (at < job.size()) {
    size_t end = job.find("\r\n", at);
    if (end == std::string::npos) end = job.size();
    std::string line = job.substr(at, end - at);
    if (line.rfind("GM\"", 0) == 0) {
      // GM"NAME"size LF <bytes> CR LF
      const size_t q = job.find('"', at + 3);
      const size_t lf = job.find('\n', q);
      const std::string name = job.substr(at + 3, q - at - 3);
      const size_t size = static_cast<size_t>(std::atoll(job.substr(q + 1, lf - q - 1).c_str()));
      graphics[name] = DecodePcx(std::string_view(job).substr(lf + 1, size));
      at = lf + 1 + size + 2;
      continue;
    }
    at = end + 2;
    if (line.rfind("FS\"", 0) == 0) {
      storing = &forms[Unquote(line.substr(2))];
      storing->clear();
    } else if (line == "FE") {
      storing = nullptr;
    } else if (storing != nullptr) {
      storing->push_back(line);
    } else if (line.rfind("FR\"", 0) == 0) {
      for (const std::string& stored : forms[Unquote(line.substr(2))]) run(stored);
    } else if (line == "?") {
      pending_counter = 0;
    } else if (pending_counter >= 0 && !line.empty() && line[0] != (pplb ? 'W' : 'P')) {
      counters[pending_counter++].first = line;
    } else if (line.rfind("FK", 0) != 0 && !line.empty()) {
      run(line);
    }
  }
}

// ---- TPCL ---------------------------------------------------------------

// TPCL Code 128 data (the barcode type without automatic code selection)
// as the symbol's characters: ">" and a character is a code. ">5" to ">7"
// start or switch to set C, B, A, ">2" ">3" ">8" are FNC3, FNC2, FNC1 and
// ">4" the shift (none of them data), ">0" the character ">", ">1" the
// value 95 (US in set A, DEL in set B), ">@" to ">_" set A's controls NUL
// to US. Any other character is itself.
std::string TpclCode128(const std::string& data) {
  constexpr char kSetA = '7', kSetB = '6';
  std::string out;
  char set = kSetB;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '>' || i + 1 >= data.size()) {
      out += data[i];
      continue;
    }
    const char code = data[++i];
    if (code == '0') {
      out += '>';
    } else if (code == '1') {
      out += set == kSetA ? '\x1f' : '\x7f';
    } else if (code >= '@' && code <= '_') {
      out += static_cast<char>(code - '@');
    } else if (code >= '5' && code <= '7') {
      set = code;
    }
  }
  return out;
}

// The compressed graphic form: per row a 512-group flag byte (0 alone: the
// row repeats the one above), then flags of 64 and of 8 data bytes, each
// written data byte XOR-ed with the byte above.
std::vector<unsigned char> DecodeTpclCompressed(std::string_view data, int row_bytes) {
  std::vector<unsigned char> rows;
  std::vector<unsigned char> above(static_cast<size_t>(row_bytes), 0);
  size_t i = 0;
  auto next = [&]() { return i < data.size() ? static_cast<unsigned char>(data[i++]) : 0; };
  while (i < data.size()) {
    std::vector<unsigned char> row = above;
    for (int section = 0; section < row_bytes; section += 512) {
      const unsigned char flags512 = next();
      for (int b = 0; b < 8; ++b) {
        if ((flags512 & (0x80 >> b)) == 0) continue;
        const unsigned char flags64 = next();
        for (int g = 0; g < 8; ++g) {
          if ((flags64 & (0x80 >> g)) == 0) continue;
          const unsigned char flags8 = next();
          for (int k = 0; k < 8; ++k) {
            if ((flags8 & (0x80 >> k)) == 0) continue;
            const int at = section + b * 64 + g * 8 + k;
            const unsigned char value = next();
            if (at < row_bytes) row[static_cast<size_t>(at)] ^= value;
          }
        }
      }
    }
    rows.insert(rows.end(), row.begin(), row.end());
    above = row;
  }
  return rows;
}

// The issue command's speed is one of "1" to "9" or "A" to "F"; the fine
// darkness adjustment "AY" -10 to +10 for thermal transfer (0) or direct
// thermal (1); the label pitch of "D" at least the label's length; a bar
// code's check-digit type 1 (none attached) to 5, of which this renderer
// draws 1, and 3 for Code 128 (its modulo-103 character attached).
void CheckTpclHeader(const std::string& name, const std::string& body, HeaderCheck& check) {
  constexpr double kMaxAdjust = 10;
  if (name.rfind("XB", 0) == 0) {
    const std::vector<std::string> args = SplitArgs(body.substr(0, body.find('=')));
    const std::string type = args.size() > 3 ? args[2] : "";
    const std::string digit = args.size() > 3 ? args[3] : "";
    if (digit.size() != 1 || digit[0] < '1' || digit[0] > '5') {
      check.Reject("XB check-digit type '" + digit + "'");
    } else if (digit != "1" && !(type == "A" && digit == "3")) {
      check.Reject("XB check-digit type " + digit + " of bar code type " + type + " is not drawn here");
    }
    return;
  }
  if (name == "XS") {
    // I,quantity,cut(3) sensor mode speed ribbon ...
    const std::vector<std::string> args = SplitArgs(body);
    constexpr size_t kSpeedAt = 5;
    const char speed = args.size() >= 3 && args[2].size() > kSpeedAt ? args[2][kSpeedAt] : '0';
    if (!((speed >= '1' && speed <= '9') || (speed >= 'A' && speed <= 'F')))
      check.Reject(std::string("issue speed '") + speed + "'");
  } else if (name == "AY") {
    const std::vector<std::string> args = SplitArgs(body);
    check.Range("AY", args.empty() ? std::nan("") : Number(args[0]), -kMaxAdjust, kMaxAdjust);
    if (args.size() != 2 || (args[1] != "0" && args[1] != "1")) check.Reject("AY without its print method");
  } else if (name.size() > 1 && name[0] == 'D' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    const std::vector<std::string> args = SplitArgs(name.substr(1));
    if (args.size() < 3 || Number(args[0]) < Number(args[2]) || !(Number(args[1]) > 0) ||
        !(Number(args[2]) > 0))
      check.Reject("D " + name.substr(1) + ": the pitch is shorter than the label");
  }
}

// One TPCL command as the printer reads it on its factory control-code
// setting, which takes each command in whichever framing it starts with:
// "{" to the first "|}", where bytes 00H to 1FH are ignored, or ESC to the
// first LF NUL. A graphic's data is counted, not searched for an end.
struct TpclCommand {
  std::string text;  // between the framing bytes, as sent
  std::string name;
  std::string body;    // after the name's ";" (empty without one)
  size_t data_at = 0;  // where the body starts in the job
  bool braces = true;
};

constexpr char kTpclEscape = 0x1B;
const std::string kTpclEscapeEnd("\n\0", 2);

// The next command at or after `at`; false when none is left. `at` moves
// past it (past the graphic data for SG: the caller moves on from there).
bool NextTpclCommand(const std::string& job, size_t& at, TpclCommand& command) {
  const size_t start = job.find_first_of(std::string("{") + kTpclEscape, at);
  if (start == std::string::npos) return false;
  command.braces = job[start] == '{';
  const std::string end_mark = command.braces ? "|}" : kTpclEscapeEnd;
  const size_t end = job.find(end_mark, start + 1);
  if (end == std::string::npos) return false;
  command.text = job.substr(start + 1, end - start - 1);
  const size_t name_end = std::min(job.find(';', start + 1), end);
  command.name = job.substr(start + 1, name_end - start - 1);
  command.data_at = std::min(name_end + 1, end);
  command.body = job.substr(command.data_at, end - command.data_at);
  if (command.braces) {
    command.body.erase(std::remove_if(command.body.begin(), command.body.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                       command.body.end());
  }
  at = end + end_mark.size();
  return true;
}

void RenderTpcl(const std::string& job, int width, int height, int dpi, HeaderCheck& check, JobOutput& out) {
  std::vector<Op> ops;
  auto dots = [dpi](int tenths) { return static_cast<int>(static_cast<long long>(tenths) * dpi / 254); };
  size_t at = 0;
  TpclCommand command;
  while (NextTpclCommand(job, at, command)) {
    const std::string& name = command.name;
    if (name == "SG") {
      // {SG;x,y,w,h,mode,<data>|}
      std::vector<std::string> args;
      size_t p = command.data_at;
      for (int k = 0; k < 5; ++k) {
        const size_t comma = job.find(',', p);
        args.push_back(job.substr(p, comma - p));
        p = comma + 1;
      }
      const int row_bytes = Int(args[2]) / 8, rows = Int(args[3]), mode = Int(args[4]);
      std::vector<unsigned char> bytes;
      size_t size = 0;
      if (mode == 0 || mode == 4) {
        size = static_cast<size_t>(row_bytes) * rows * 2;
        for (size_t k = 0; k + 1 < size; k += 2)
          bytes.push_back(static_cast<unsigned char>(((job[p + k] - '0') << 4) | (job[p + k + 1] - '0')));
      } else if (mode == 1 || mode == 5) {
        size = static_cast<size_t>(row_bytes) * rows;
        bytes.assign(job.begin() + static_cast<long>(p), job.begin() + static_cast<long>(p + size));
      } else if (mode == 3) {
        const size_t length =
            (static_cast<unsigned char>(job[p]) << 8) | static_cast<unsigned char>(job[p + 1]);
        bytes = DecodeTpclCompressed(std::string_view(job).substr(p + 2, length), row_bytes);
        size = length + 2;
      }
      const InkImage image = FromInkBytes(bytes, row_bytes);
      const int x = dots(Int(args[0])), y = dots(Int(args[1]));
      check.Origin("SG", x, y);
      ops.push_back([=](Canvas& c, int) { Blit(c, image, x, y); });
      // The data is counted: the command ends after it, whatever bytes it
      // holds.
      at = std::max(command.data_at, p + size);
      continue;
    }
    const std::string& body = command.body;
    CheckTpclHeader(name, body, check);
    if (name == "C") {
      ops.clear();
    } else if (name == "LC") {
      const std::vector<std::string> args = SplitArgs(body);
      if (args.size() < 6) continue;
      const int x1 = dots(Int(args[0])), y1 = dots(Int(args[1])), x2 = dots(Int(args[2])),
                y2 = dots(Int(args[3]));
      const int type = Int(args[4]), w = Int(args[5]);
      check.Origin("LC", x1, y1);
      ops.push_back([=](Canvas& c, int) {
        DrawnItem item;
        if (type == 1) {
          // A rectangle's line is centred on its edges.
          item.kind = DrawnItem::kBox;
          c.Frame(x1 - w / 2, y1 - w / 2, x2 + (w - w / 2), y2 + (w - w / 2), w, item);
        } else if (y1 == y2) {
          c.Fill(std::min(x1, x2), y1, std::max(x1, x2), y1 + w, item);
        } else {
          c.Fill(x1, std::min(y1, y2), x1 + w, std::max(y1, y2), item);
        }
        c.Add(item);
      });
    } else if (name.rfind("XB", 0) == 0) {
      const size_t eq = body.find('=');
      const std::vector<std::string> args = SplitArgs(body.substr(0, eq));
      const std::string data = eq == std::string::npos ? std::string() : body.substr(eq + 1);
      const char type = args.size() > 2 && !args[2].empty() ? args[2][0] : ' ';
      // XBaa;x,y,type,check digit,narrow,(wide bar,narrow space,wide
      // space,character gap,)rotation,height(,increment,...)
      const bool wide_narrow = type == '3' || type == '2' || type == '4';
      if (args.size() < (wide_narrow ? 11u : 7u)) {
        check.Reject("XB with " + std::to_string(args.size()) + " parameters");
        continue;
      }
      const int x = dots(Int(args[0])), y = dots(Int(args[1]));
      check.Origin("XB", x, y);
      const int n = Int(args[4]);
      const int rotation = check.Turns("XB", args[wide_narrow ? 9 : 5], {"0", "1", "2", "3"});
      const int h = dots(Int(args[wide_narrow ? 10 : 6]));
      // The increment may be left out: none then.
      const size_t step_at = wide_narrow ? 11 : 7;
      const long long step = args.size() > step_at ? std::atoll(args[step_at].c_str()) : 0;
      const int symbology = type == '3'   ? BARCODE_CODE39
                            : type == '2' ? BARCODE_C25INTER
                            : type == '4' ? BARCODE_CODABAR
                            : type == 'A' ? BARCODE_CODE128
                            : type == 'C' ? BARCODE_CODE93
                                          : 0;
      // Check-digit type 1 attaches none: Code 128 without automatic code
      // selection is then drawn without its modulo-103 character (type 3
      // attaches it).
      const bool without_check = type == 'A' && args[3] == "1";
      ops.push_back([=](Canvas& c, int label) {
        std::string value = type == 'A' ? TpclCode128(data) : data;
        if (step != 0) value = Stepped(value, step, label);
        DrawSymbol(c, symbology, value, x, y, n, h, 90 * rotation, without_check);
      });
    } else if (name.rfind("PC", 0) == 0) {
      const std::vector<std::string> args = SplitArgs(body.substr(0, body.find('=')));
      if (args.size() >= 2) check.Origin("PC", dots(Int(args[0])), dots(Int(args[1])));
      const size_t eq = body.find('=');
      const std::string data = eq == std::string::npos ? std::string() : body.substr(eq + 1);
      ops.push_back([data](Canvas& c, int) { c.Add(TextItem(data)); });
    } else if (name == "XS") {
      const std::vector<std::string> args = SplitArgs(body);
      // XS;I,aaaa,...: aaaa labels, 0001 to 9999.
      if (args.size() >= 2) {
        check.Count("XS quantity", args[1], kMaxTpclIssue);
        Issue(out, ops, Int(args[1]), 1, width, height);
      }
    }
  }
}

}  // namespace

std::vector<std::string> TpclCommandTexts(const std::string& job) {
  std::vector<std::string> texts;
  size_t at = 0;
  TpclCommand command;
  while (NextTpclCommand(job, at, command)) texts.push_back(command.text);
  return texts;
}

namespace {

// Reads the job as its printer would into `out`; false, with the reason
// (given to `error`, or failing the running test without it), when the
// printer would refuse it.
bool ReadLabelJob(const std::string& job, LabelLanguage language, int width, int height, int dpi,
                  std::string* error, JobOutput& out) {
  if (error != nullptr) error->clear();
  HeaderCheck check(width, height);
  switch (language) {
    case LabelLanguage::kTspl:
      RenderTspl(job, width, height, dpi, check, out);
      break;
    case LabelLanguage::kEpl2:
      RenderEpl(job, false, width, height, check, out);
      break;
    case LabelLanguage::kPplb:
      RenderEpl(job, true, width, height, check, out);
      break;
    case LabelLanguage::kTpcl:
      out.slack = 1;
      RenderTpcl(job, width, height, dpi, check, out);
      break;
  }
  check.Reject(out.past_edges);
  if (check.reason().empty()) return true;
  // A printer refuses (or misprints) a job whose header or print command
  // it cannot take: no label comes out of it.
  if (error != nullptr) {
    *error = "the printer refuses the job: " + check.reason();
  } else {
    ADD_FAILURE() << "the printer refuses the job: " << check.reason();
  }
  return false;
}

}  // namespace

std::vector<RenderedLabel> RenderLabelJob(const std::string& job, LabelLanguage language, int width,
                                          int height, int dpi, std::string* error) {
  JobOutput out;
  if (!ReadLabelJob(job, language, width, height, dpi, error, out)) return {};
  return std::move(out.labels);
}

long long CountLabelJob(const std::string& job, LabelLanguage language, int width, int height, int dpi,
                        std::string* error, std::vector<RenderedLabel>* ends) {
  JobOutput out;
  out.draw = false;
  out.ends = ends != nullptr;
  const bool read = ReadLabelJob(job, language, width, height, dpi, error, out);
  if (ends != nullptr) *ends = read ? std::move(out.labels) : std::vector<RenderedLabel>{};
  return read ? out.counted : 0;
}

std::string ZplSetupRefusal(const std::string& job) {
  constexpr double kMaxDarkness = 30, kMinSpeed = 1, kMaxSpeed = 14, kMaxLength = 32000;
  constexpr double kMaxTop = 120, kMaxShift = 9999;
  HeaderCheck check(0, 0);
  // One of the letters `allowed`, the whole argument.
  const auto one_of = [&](const std::string& what, const std::string& arg, std::string_view allowed) {
    if (arg.size() != 1 || allowed.find(arg[0]) == std::string_view::npos)
      check.Reject(what + " '" + arg + "'");
  };
  for (size_t at = 0; at + 2 < job.size(); ++at) {
    const char prefix = job[at];
    if (prefix != '^' && prefix != '~') continue;
    const std::string name = std::string(1, prefix) + job.substr(at + 1, 2);
    const size_t end = job.find_first_of("^~", at + 3);
    const std::vector<std::string> args = SplitArgs(job.substr(at + 3, end - (at + 3)));
    const double first = Number(args[0]);
    if (name == "~SD") {
      // Always two digits ("~SD08"): the printer reads two characters.
      const std::string& digits = args[0];
      if (digits.size() != 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
          !std::isdigit(static_cast<unsigned char>(digits[1])))
        check.Reject("~SD '" + digits + "' is not two digits");
      check.Range("~SD", first, 0, kMaxDarkness);
    } else if (name == "^MD") {
      check.Range("^MD", first, -kMaxDarkness, kMaxDarkness);
    } else if (name == "^PR") {
      // Print, slew and backfeed speed: inches per second or a letter A to E.
      for (const std::string& speed : args) {
        if (!(speed.size() == 1 && speed[0] >= 'A' && speed[0] <= 'E'))
          check.Range("^PR", Number(speed), kMinSpeed, kMaxSpeed);
      }
    } else if (name == "^MN") {
      one_of("^MN", args[0], "NYWMAV");
    } else if (name == "^MT") {
      one_of("^MT", args[0], "TD");
    } else if (name == "^MM") {
      one_of("^MM", args[0], "TPRACDFLUK");
    } else if (name == "^LL") {
      check.Range("^LL", first, 1, kMaxLength);
    } else if (name == "^PW") {
      check.Range("^PW", first, 2, kMaxLength);
    } else if (name == "^LT" || name == "~TA") {
      check.Range(name, first, -kMaxTop, kMaxTop);
    } else if (name == "^LS") {
      check.Range("^LS", first, -kMaxShift, kMaxShift);
    }
  }
  return check.reason();
}

}  // namespace kvztest
