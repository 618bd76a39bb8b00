// Print jobs of 10,000 labels in ZPL II, each beside a plain program that
// writes the same label stream, and the peak memory of a 100,000-label job.
//
// The jobs: the example program's sample (a frame, two rules, a serial
// number, a printer-drawn Code 128 of the serial and two texts) in two
// forms. bench/templates/print_job.mvdx sets its texts in the printer's
// resident fonts, so every label is a few printer commands;
// examples/templates/sample.mvdx sets them in an outline face (Liberation
// Sans), so the engine draws the serial's text on every label and sends it
// as a one-bit graphic (the constant product text once per job). The serial
// grows from 1000 past 9999, so the printer cannot count it within the
// start value's digits and every label is written with its own values.
//
// What each side does, every repetition, into the same sink (a stream
// buffer that counts the bytes and keeps none):
// - ours: the document's print processor prepares the job (classifies the
//   objects, chooses the print mode), then for each label reads the
//   variables, lays out and measures its texts, renders the outline text
//   and encodes it, and writes every command through the job's byte sink.
// - the plain program: knows the layout beforehand and
//   only makes each label's values: snprintf of the serial, the Code 128
//   data and the label's commands; for the outline job also cairo drawing
//   the serial's text straight into a one-bit (A1) surface with the same
//   face, size and glyph positions, converted to the same ZPL graphic hex.
//   Before timing, both streams are made once and compared byte for byte:
//   the counter "same_stream" is 1 when the plain program wrote exactly our
//   job.
// Counters: labels per second of each side and ours / plain, the ratio of
// the medians of the repetitions (the goals: below 1.1 for the outline
// job, below 3 for the printer-font job). Both are timed in the thread's
// CPU time, so other work on a shared machine does not move the ratio.
//
// The printer-language runs print the printer-font template in the other
// languages (its Zebra fonts are drawn and sent as graphics there) beside
// zint encoding the same 10,000 Code 128 symbols, the reference every
// language is measured against: ratio = job time / zint time.
//
// DriverJob prints the outline sample through the printer's driver (a PDF
// page per label, streamed as each page is drawn) into the output file, in
// a child process started afresh, for 1,000 and for 100,000 labels: the
// child's peak resident size in MiB, the time until the job's first bytes
// are in the file and the time of the whole job, each in milliseconds.
// Streamed pages keep the peak and the first bytes the same at any count.
// DriverJobHomePaths runs the 1,000-label driver job five times each in
// children whose home folders' paths differ in length by 200 characters,
// interleaved: the medians of the two and long_over_short, which must stay
// within 20% of 1.
//
// PeakMemory runs a 100,000-label job of the outline sample, and the same
// job of 10,000 labels, into the output file in a child process started
// afresh (this program with --peak-job) and reports the child's peak
// resident size in MiB: a job streams its labels, so both stay the same.
// The child reads its peak itself (VmHWM, which starts anew at exec): the
// kernel's count for a child (ru_maxrss) takes in the parent's resident
// size at the moment of the spawn, as large as the earlier benchmarks made
// this process.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zint.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/korvane.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/print/document_printer.h"
#include "engine/print/prn_processor.h"

extern char** environ;

namespace {

constexpr int kLabels = 10000;
constexpr int kPeakLabels = 100000;
constexpr int kFirstSerial = 1000;
constexpr double kKiBPerMiB = 1024.0;
constexpr const char* kPeakJobSwitch = "--peak-job";
constexpr const char* kDriverJobSwitch = "--driver-job";
// The file below the child's home where it leaves its figures: the peak
// in KiB, then for a driver job the first bytes' and the whole job's time
// in microseconds.
constexpr const char* kResultFileName = "child-figures";
// The driver jobs' label counts.
constexpr int kDriverSmallLabels = 1000;
constexpr int kDriverLargeLabels = 100000;
constexpr double kMicrosecondsPerMillisecond = 1000.0;

// The job's byte sink: counts what it is given and keeps none of it, or
// keeps it all for the comparison of the two streams.
class ByteSink : public std::streambuf {
 public:
  explicit ByteSink(bool keep = false) : keep_(keep) {}
  size_t count() const { return count_; }
  const std::string& kept() const { return kept_; }
  // Writes a block (the plain program's write).
  void Put(const char* bytes, size_t n) { xsputn(bytes, static_cast<std::streamsize>(n)); }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize n) override {
    count_ += static_cast<size_t>(n);
    if (keep_) kept_.append(bytes, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }

 private:
  bool keep_;
  size_t count_ = 0;
  std::string kept_;
};

// Our side: the document's job of `labels` labels into the sink.
void PrintOurs(CMVDocument& doc, int labels, ByteSink& sink) {
  std::ostream out(&sink);
  doc.m_pageFormat.m_total = labels;
  CreatePrinterDriver(doc);
  if (doc.m_processor && DocumentProcessor(doc)->BeginPrint(true)) {
    DocumentProcessor(doc)->RunJobToStream(out);
    DocumentProcessor(doc)->EndPrint();
  }
}

// ---- The plain program ----

// The job header and the fixed commands of a label, as a ZPL programmer
// writes them for this layout (203 dpi, a 60 x 40 mm label). The header
// gives the print width and the label's length and leaves the printer's
// own settings (tear-off, backfeed, label top) alone, as the engine does
// for a template printed without queue options. Each field starts with
// the byte 0x0F ("\x0F" below), as the engine's fields do.
#define FIELD "\x0F"
constexpr const char kHeader[] = "^XA^SZ2^MCY^PW479^LL320^PMN^PON^JMA^LH0,0^LRN^XZ\n";
constexpr const char kFrame[] =
    "^XA" FIELD "^FO8,8^GB463,304,3" FIELD "^FO8,88^GB464,0,2" FIELD "^FO240,90^GB0,221,2";
constexpr const char kQuantity[] = "^PQ1,0,1,Y\n^XZ";

// Code 128 data of a serial in ZPL's notation: pairs of digits in code set
// C; an odd count starts with one digit in code set B.
int Code128Data(char* out, size_t room, const char* digits, int n) {
  if (n % 2 == 0) return std::snprintf(out, room, ">;%s", digits);
  return std::snprintf(out, room, ">:%c>5%s", digits[0], digits + 1);
}

// A face's file as fontconfig finds it for a family and weight.
std::string FaceFile(const char* family, int weight, int& index) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  index = 0;
  FcChar8* path = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    file = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

// One face at one pixel size, drawn without grey edges with whole-pixel
// advances (what a one-bit label needs), and the cell of its text: the
// ascent and descent of the face's Windows metrics.
class PlainFont {
 public:
  PlainFont(FT_Library library, const char* family, int weight, int pixels) {
    int index = 0;
    const std::string file = FaceFile(family, weight, index);
    if (file.empty() || FT_New_Face(library, file.c_str(), index, &face_) != 0) return;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    const double upem = face_->units_per_EM;
    if (os2 != nullptr && upem > 0) {
      ascent_ = static_cast<int>(std::lround(os2->usWinAscent * pixels / upem));
      descent_ = static_cast<int>(std::lround(os2->usWinDescent * pixels / upem));
    }
    cairo_font_face_t* cairo_face = cairo_ft_font_face_create_for_ft_face(face_, FT_LOAD_NO_BITMAP);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, pixels, pixels);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    font_ = cairo_scaled_font_create(cairo_face, &size, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(cairo_face);
  }
  ~PlainFont() {
    if (font_ != nullptr) cairo_scaled_font_destroy(font_);
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  PlainFont(const PlainFont&) = delete;
  PlainFont& operator=(const PlainFont&) = delete;

  // Draws a text into a one-bit image of its cell (its advance wide) and
  // writes it as a ZPL graphic download under a name.
  void WriteGraphic(ByteSink& sink, const char* name, const char* text, int length) {
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_scaled_font_text_to_glyphs(font_, 0, ascent_, text, length, &glyphs, &count, nullptr, nullptr,
                                     nullptr);
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font_, glyphs, count, &extents);
    const int width = static_cast<int>(std::lround(extents.x_advance));
    const int height = ascent_ + descent_;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_scaled_font(cr, font_);
    cairo_show_glyphs(cr, glyphs, count);
    cairo_destroy(cr);
    cairo_glyph_free(glyphs);
    cairo_surface_flush(surface);
    const int bytes = (width + 7) / 8;
    char head[64];
    sink.Put(head, static_cast<size_t>(
                       std::snprintf(head, sizeof head, "~DG%s,%d,%d,", name, bytes * height, bytes)));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    hex_.resize(static_cast<size_t>(bytes) * 2 * static_cast<size_t>(height));
    char* out = hex_.data();
    for (int y = 0; y < height; ++y) {
      const unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
      for (int i = 0; i < bytes; ++i) {
        // cairo keeps the first pixel in the low bit (little-endian); ZPL
        // wants it in the high bit, ink set.
        const unsigned char byte = kReversed[row[i]];
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 15];
      }
    }
    sink.Put(hex_.data(), hex_.size());
    cairo_surface_destroy(surface);
  }

  bool ok() const { return font_ != nullptr; }

 private:
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::array<unsigned char, 256> kReversed = [] {
    std::array<unsigned char, 256> table{};
    for (int v = 0; v < 256; ++v) {
      int r = 0;
      for (int bit = 0; bit < 8; ++bit)
        if ((v & (1 << bit)) != 0) r |= 0x80 >> bit;
      table[static_cast<size_t>(v)] = static_cast<unsigned char>(r);
    }
    return table;
  }();

  FT_Face face_ = nullptr;
  cairo_scaled_font_t* font_ = nullptr;
  int ascent_ = 0;
  int descent_ = 0;
  std::string hex_;
};

// The printer-font job written with snprintf.
void PlainPrinterFontJob(int labels, ByteSink& sink) {
  sink.Put(kHeader, sizeof kHeader - 1);
  char digits[16];
  char data[32];
  char label[512];
  for (int i = 0; i < labels; ++i) {
    const int n = std::snprintf(digits, sizeof digits, "%d", kFirstSerial + i);
    Code128Data(data, sizeof data, digits, n);
    const int length =
        std::snprintf(label, sizeof label,
                      "%s" FIELD "^FO24,20^AFN,52,26^FDSAMPLE^FS" FIELD "^FO264,120^AFN,26,13^FD%s^FS" FIELD
                      "^FO24,112^BY2,3.0^BCN,96,Y^FD%s^FS%s",
                      kFrame, digits, data, kQuantity);
    sink.Put(label, static_cast<size_t>(length));
  }
}

// The faces of the outline job, made once per process as any program
// keeps its fonts: the product text in bold at 14 pt, the serial at 12 pt,
// both at 203 dpi (pixel sizes truncated, as the desktop font engine does).
struct PlainOutlineFonts {
  PlainOutlineFonts() {
    FT_Init_FreeType(&library);
    bold = std::make_unique<PlainFont>(library, "Liberation Sans", FC_WEIGHT_BOLD, 1400 * 203 / 7200);
    regular = std::make_unique<PlainFont>(library, "Liberation Sans", FC_WEIGHT_REGULAR, 1200 * 203 / 7200);
  }
  ~PlainOutlineFonts() {
    bold.reset();
    regular.reset();
    FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  std::unique_ptr<PlainFont> bold;
  std::unique_ptr<PlainFont> regular;
};

PlainOutlineFonts& OutlineFonts() {
  static PlainOutlineFonts fonts;
  return fonts;
}

// The outline job written with cairo and snprintf.
void PlainOutlineJob(int labels, ByteSink& sink) {
  PlainOutlineFonts& fonts = OutlineFonts();
  sink.Put(kHeader, sizeof kHeader - 1);
  fonts.bold->WriteGraphic(sink, "GRAPHIC1", "SAMPLE", 6);
  char digits[16];
  char data[32];
  char label[512];
  for (int i = 0; i < labels; ++i) {
    const int n = std::snprintf(digits, sizeof digits, "%d", kFirstSerial + i);
    fonts.regular->WriteGraphic(sink, "GRAPHIC2", digits, n);
    Code128Data(data, sizeof data, digits, n);
    const int length = std::snprintf(label, sizeof label,
                                     "%s" FIELD "^FO24,20^XGGRAPHIC1" FIELD "^FO264,120^XGGRAPHIC2" FIELD
                                     "^FO24,112^BY2,3.0^BCN,96,Y^FD%s^FS%s",
                                     kFrame, data, kQuantity);
    sink.Put(label, static_cast<size_t>(length));
  }
}

#undef FIELD

// ---- Measuring ----

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The CPU time this thread has used, in seconds: both sides run on this
// one thread, and on a shared machine the time spent waiting for a CPU is
// neither side's.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times our job and a peer, one after the other in every iteration, and
// reports both rates and the ratio of their medians.
void MeasureBeside(benchmark::State& state, CMVDocument& doc, const std::function<void()>& peer,
                   const char* peer_name) {
  std::vector<double> ours, theirs;
  size_t bytes = 0;
  for (auto _ : state) {
    ByteSink sink;
    const double t0 = ThreadSeconds();
    PrintOurs(doc, kLabels, sink);
    const double t1 = ThreadSeconds();
    peer();
    const double t2 = ThreadSeconds();
    bytes = sink.count();
    ours.push_back(t1 - t0);
    theirs.push_back(t2 - t1);
  }
  const double ours_s = Median(ours), peer_s = Median(theirs);
  state.counters["labels_per_s"] = ours_s > 0 ? kLabels / ours_s : 0;
  state.counters[std::string(peer_name) + "_per_s"] = peer_s > 0 ? kLabels / peer_s : 0;
  state.counters["ratio"] = peer_s > 0 ? ours_s / peer_s : 0;
  state.counters["job_bytes"] = static_cast<double>(bytes);
  state.counters["print_mode"] = doc.m_processor ? DocumentProcessor(doc)->print_mode : -1;
}

// Opens a job template; false (the benchmark skipped) when it cannot.
bool OpenJob(benchmark::State& state, CMVDocument& doc, const char* path) {
  GetGlobalInfo().Init();
  if (doc.Open(platform::FromUtf8(path))) return true;
  state.SkipWithError("the job template cannot be opened");
  return false;
}

// Our job beside the plain program writing the same stream; `serial_mode`
// 1 makes the serial count printed labels ("serealreptype" 1), which the
// engine computes label by label too.
void BM_PrintJobBesidePlain(benchmark::State& state, const char* path, void (*plain)(int, ByteSink&),
                            int serial_mode) {
  CMVDocument doc;
  if (!OpenJob(state, doc, path)) return;
  for (auto& variable : doc.m_variables)
    if (variable->m_kind == CVariable::kSerial) variable->m_serealreptype = serial_mode;
  ByteSink our_stream(true), plain_stream(true);
  PrintOurs(doc, kLabels, our_stream);
  plain(kLabels, plain_stream);
  MeasureBeside(
      state, doc,
      [plain] {
        ByteSink sink;
        plain(kLabels, sink);
        benchmark::DoNotOptimize(sink.count());
      },
      "plain");
  const std::string& ours = our_stream.kept();
  const std::string& theirs = plain_stream.kept();
  state.counters["same_stream"] = ours == theirs ? 1 : 0;
  // Where two streams part is said, so that a command one side changed is
  // found rather than only counted.
  if (ours != theirs) {
    const size_t common = std::min(ours.size(), theirs.size());
    const size_t at = static_cast<size_t>(
        std::mismatch(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(common), theirs.begin())
            .first -
        ours.begin());
    state.SetLabel("streams part at byte " + std::to_string(at) + ": ours \"" + ours.substr(at, 24) +
                   "\", plain \"" + theirs.substr(at, 24) + "\"");
  }
}

void BM_PrintJob_PrinterFonts(benchmark::State& state) {
  BM_PrintJobBesidePlain(state, KVZ_PRINT_JOB_TEMPLATE, PlainPrinterFontJob, 0);
}
void BM_PrintJob_PrinterFontsLabelSerial(benchmark::State& state) {
  BM_PrintJobBesidePlain(state, KVZ_PRINT_JOB_TEMPLATE, PlainPrinterFontJob, 1);
}
void BM_PrintJob_OutlineText(benchmark::State& state) {
  if (!OutlineFonts().regular->ok() || !OutlineFonts().bold->ok()) {
    state.SkipWithError("Liberation Sans is not installed");
    return;
  }
  BM_PrintJobBesidePlain(state, KVZ_SAMPLE_TEMPLATE, PlainOutlineJob, 0);
}

void ZintSerials() {
  for (int i = 0; i < kLabels; ++i) {
    const std::string text = std::to_string(kFirstSerial + i);
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_CODE128;
    s->scale = 1.0f;
    s->height = 50.0f;
    ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()), 0);
    benchmark::DoNotOptimize(s->bitmap);
    ZBarcode_Delete(s);
  }
}

// The printer-font template printed in another label language (the
// argument: its language code) beside zint encoding the same symbols. Its
// texts are in Zebra fonts, which the other languages do not have: they are
// drawn by the engine and sent as graphics.
void BM_PrintJobInLanguage(benchmark::State& state) {
  CMVDocument doc;
  if (!OpenJob(state, doc, KVZ_PRINT_JOB_TEMPLATE)) return;
  if (SetPrinterLanguage(doc, static_cast<int>(state.range(0))) != KVZ_OK) {
    state.SkipWithError("the job template cannot be printed in the language");
    return;
  }
  MeasureBeside(state, doc, ZintSerials, "zint");
}

// ---- Peak memory and the driver job ----

// The peak resident size of this program since it started, in KiB; -1
// when it cannot be read.
long long OwnPeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  long long peakKiB = -1;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) peakKiB = std::atoll(line.c_str() + 6);
  }
  return peakKiB;
}

// Leaves the child's figures for the parent to read; the exit status.
int WriteFigures(const char* home, const std::vector<long long>& figures) {
  std::ofstream out(std::string(home) + "/" + kResultFileName);
  for (long long figure : figures) out << figure << '\n';
  return out.good() ? 0 : 6;
}

// The outline sample opened for a job of `labels` labels with its output
// file below `home`; false when it does not open.
bool OpenSampleJob(CMVDocument& doc, const char* labels, const char* home) {
  setenv("MIROVAD_HOME", home, 1);
  GetGlobalInfo().Init();
  if (!doc.Open(platform::FromUtf8(KVZ_SAMPLE_TEMPLATE))) return false;
  doc.m_pageFormat.m_total = std::atoi(labels);
  return true;
}

// The child's side: prints `labels` labels of the outline sample into the
// output file below `home`. Returns the process's exit status.
int RunPeakJob(const char* labels, const char* home) {
  CMVDocument doc;
  if (!OpenSampleJob(doc, labels, home)) return 2;
  CreatePrinterDriver(doc);
  if (!doc.m_processor || !DocumentProcessor(doc)->BeginPrint(true)) return 3;
  const bool ran = DocumentProcessor(doc)->RunJob(u"", 1);
  DocumentProcessor(doc)->EndPrint();
  if (!ran) return 4;
  const long long peakKiB = OwnPeakKiB();
  return peakKiB > 0 ? WriteFigures(home, {peakKiB}) : 5;
}

// The bytes this process has written so far (the output file is written
// unnamed and takes its name only once whole, so its folder shows nothing
// until the end).
long long BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.rfind("wchar:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

// The child's side of a driver job: the outline sample through the
// printer's driver into the output file, watched for its first bytes.
int RunDriverJob(const char* labels, const char* home) {
  CMVDocument doc;
  if (!OpenSampleJob(doc, labels, home)) return 2;
  doc.m_pageFormat.m_lang = 0;  // the driver's pages instead of ZPL
  using Clock = std::chrono::steady_clock;
  const long long before = BytesWritten();
  const Clock::time_point start = Clock::now();
  std::atomic<bool> done{false};
  std::atomic<long long> firstMicros{-1};
  std::thread watcher([&] {
    constexpr auto kPoll = std::chrono::microseconds(500);
    while (!done.load()) {
      if (BytesWritten() > before) {
        firstMicros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        return;
      }
      std::this_thread::sleep_for(kPoll);
    }
  });
  const int printed = PrintDocument(doc, u"file");
  const long long totalMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  done = true;
  watcher.join();
  if (printed != KVZ_OK || firstMicros.load() < 0) return 4;
  const long long peakKiB = OwnPeakKiB();
  return peakKiB > 0 ? WriteFigures(home, {peakKiB, firstMicros.load(), totalMicros}) : 5;
}

// Runs this program afresh as a child (`job_switch`) for a job of `labels`
// labels; the figures it left, empty when it failed.
std::vector<long long> ChildFigures(const char* job_switch, int labels, const std::string& home) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string count = std::to_string(labels);
  std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(job_switch),
                             const_cast<char*>(count.c_str()), const_cast<char*>(home.c_str()), nullptr};
  const std::string figuresFile = home + "/" + kResultFileName;
  std::remove(figuresFile.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::ifstream in(figuresFile);
  std::vector<long long> figures;
  for (long long figure = 0; in >> figure;) figures.push_back(figure);
  return figures;
}

// A fresh folder for the children's homes, removed when it goes.
class ChildHome {
 public:
  ChildHome() {
    char pattern[] = "/tmp/kvz-peak-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ChildHome() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs the children of a benchmark, a small job and a large one, each
// repetition, in a fresh home; false (the benchmark skipped with the
// reason) when either failed or left other than `figures` figures.
bool RunSmallAndLargeJob(benchmark::State& state, const char* job_switch, int small_labels, int large_labels,
                         size_t figures, std::vector<long long>& small, std::vector<long long>& large) {
  const ChildHome home;
  if (home.path().empty()) {
    state.SkipWithError("no temporary folder");
    return false;
  }
  for (auto _ : state) {
    small = ChildFigures(job_switch, small_labels, home.path());
    large = ChildFigures(job_switch, large_labels, home.path());
  }
  if (small.size() != figures || large.size() != figures) {
    state.SkipWithError("the job's child process failed");
    return false;
  }
  return true;
}

void BM_PeakMemory(benchmark::State& state) {
  std::vector<long long> small, large;
  if (!RunSmallAndLargeJob(state, kPeakJobSwitch, kLabels, kPeakLabels, 1, small, large)) return;
  state.counters["peak_MiB_10000"] = static_cast<double>(small[0]) / kKiBPerMiB;
  state.counters["peak_MiB_100000"] = static_cast<double>(large[0]) / kKiBPerMiB;
}

void BM_DriverJob(benchmark::State& state) {
  // The peak in KiB, the first bytes' and the whole job's time in
  // microseconds.
  constexpr size_t kFigures = 3;
  std::vector<long long> small, large;
  if (!RunSmallAndLargeJob(state, kDriverJobSwitch, kDriverSmallLabels, kDriverLargeLabels, kFigures, small,
                           large))
    return;
  const struct {
    const char* suffix;
    const std::vector<long long>& figures;
  } runs[] = {{"1000", small}, {"100000", large}};
  for (const auto& run : runs) {
    const std::string suffix = run.suffix;
    state.counters["peak_MiB_" + suffix] = static_cast<double>(run.figures[0]) / kKiBPerMiB;
    state.counters["first_bytes_ms_" + suffix] =
        static_cast<double>(run.figures[1]) / kMicrosecondsPerMillisecond;
    state.counters["job_ms_" + suffix] = static_cast<double>(run.figures[2]) / kMicrosecondsPerMillisecond;
  }
}

// The driver job of 1,000 labels in children whose home folders' paths
// differ only in length (a short one and one of some 200 characters more),
// interleaved: the job's time must not depend on where the heap happens to
// lie, which the paths' lengths move.
void BM_DriverJobHomePaths(benchmark::State& state) {
  constexpr int kRuns = 5;
  constexpr std::size_t kLongName = 200;
  // The peak in KiB, the first bytes' and the whole job's time in
  // microseconds.
  constexpr size_t kFigures = 3;
  const ChildHome base;
  if (base.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string homes[] = {base.path() + "/h", base.path() + "/" + std::string(kLongName, 'h')};
  std::vector<double> jobMs[2];
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      for (int h = 0; h < 2; ++h) {
        std::filesystem::create_directories(homes[h]);
        const std::vector<long long> figures = ChildFigures(kDriverJobSwitch, kDriverSmallLabels, homes[h]);
        if (figures.size() != kFigures) {
          state.SkipWithError("the job's child process failed");
          return;
        }
        jobMs[h].push_back(static_cast<double>(figures[2]) / kMicrosecondsPerMillisecond);
      }
    }
  }
  for (std::vector<double>& runs : jobMs) std::sort(runs.begin(), runs.end());
  const double shortMs = jobMs[0][kRuns / 2], longMs = jobMs[1][kRuns / 2];
  state.counters["job_ms_short_home"] = shortMs;
  state.counters["job_ms_long_home"] = longMs;
  state.counters["long_over_short"] = longMs / shortMs;
}

}  // namespace

BENCHMARK(BM_PrintJob_PrinterFonts)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintJob_PrinterFontsLabelSerial)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintJob_OutlineText)->Iterations(5)->Unit(benchmark::kMillisecond);
// TSPL, GPR, TPCL, EPL2, PPLB.
BENCHMARK(BM_PrintJobInLanguage)
    ->Name("PrintJob/10000labels/language")
    ->Arg(3)
    ->Arg(20)
    ->Arg(10)
    ->Arg(11)
    ->Arg(15)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverJob)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverJobHomePaths)->Iterations(1)->Unit(benchmark::kMillisecond);

// The benchmarks, or with --peak-job LABELS HOME the peak-memory child, or
// with --driver-job LABELS HOME the driver-job child.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kPeakJobSwitch) == 0) return RunPeakJob(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], kDriverJobSwitch) == 0) return RunDriverJob(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
