#include "engine/print/driver_print.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/label_units.h"
#include "engine/core/result_codes.h"
#include "engine/data/label_no.h"
#include "engine/document/document.h"
#include "engine/env/global_info.h"
#include "engine/objects/draw_rect.h"
#include "engine/print/document_printer.h"
#include "engine/print/pdf_page_stream.h"
#include "engine/print/printer.h"
#include "engine/print/prn_processor.h"
#include "engine/print/tspl_printer.h"
#include "engine/printers/kept_job_options.h"
#include "engine/printers/known_drivers.h"
#include "engine/printers/spooler_timeout.h"
#include "platform/base/process_end.h"
#include "platform/print/devmode.h"

namespace {

// Resolution of a page format that names none.
constexpr int kFallbackDpi = 300;
// The spooler is given the document's name cut to this many characters.
constexpr std::size_t kJobNameLength = 31;
// Tenths of a millimetre per 0.01 mm, the settings block's paper unit.
constexpr int kHimetricPerTenthMm = 10;
constexpr int kHimetricPerMm = 100;
// The largest page bitmap a job draws (a 600 dpi A3 page fits): a page
// format that asks for more is refused rather than exhausting memory.
constexpr long long kMaxPagePixels = 1LL << 27;
// IPP orientation-requested values.
constexpr int kIppPortrait = 3;
constexpr int kIppLandscape = 4;
constexpr int kLandscape = 2;
// The label outline's corner size on sheets (2 mm).
constexpr int kCornerSize = 200;
constexpr int kHoleRound = 1, kHoleSquare = 2;
// Page-format flag: draw the label outlines on sheets.
constexpr std::uint32_t kSetDrawOutlines = 0x2;

// The queue's paper key of a paper code; empty when the queue has none.
std::string QueuePaperKey(const platform::PrintDestination* destination, int paper_code) {
  if (destination == nullptr || paper_code == 0) return {};
  for (const platform::PrintMedia& media : destination->media) {
    if (media.paper_code == paper_code) return media.key;
  }
  return {};
}

// Paper width and length as fed (0.01 mm): the page's width and height in
// portrait, swapped in landscape.
void FedPaperSize(const CPageFormat& page, int& width, int& length) {
  const bool landscape = page.m_orientation == kLandscape;
  width = landscape ? page.m_height : page.m_width;
  length = landscape ? page.m_width : page.m_height;
}

// How much (0.01 mm) a paper may fall short of a page and still hold it:
// sizes named in inches and millimetres round apart by a few hundredths.
constexpr int kPaperSlack = 10;

bool Holds(int paper_width, int paper_length, int width, int length) {
  return paper_width + kPaperSlack >= width && paper_length + kPaperSlack >= length;
}

// "60 x 40 mm" of sizes in 0.01 mm, to a tenth of a millimetre; `by`
// stands between them (ASCII "x" for the notices the example prints).
std::string Millimetres(int width, int length, const char* by = "x") {
  char text[64];
  std::snprintf(text, sizeof(text), "%g %s %g mm", std::round(width / 10.0) / 10.0, by,
                std::round(length / 10.0) / 10.0);
  return text;
}

// The same with "×", for the user's messages.
platform::UString MillimetreText(int width, int length) {
  return platform::FromUtf8(Millimetres(width, length, "×"));
}

// Draws the outline of a sheet's label cell and its hole.
void DrawCellOutline(platform::DeviceContext& dc, const CLabelFormat& label, int x, int y, int w, int h) {
  const DeviceMetrics metrics{dc.dpiX(), dc.dpiY(), 0, 0};
  int cw = kCornerSize, ch = kCornerSize;
  label.SizeToDevice(cw, ch, &metrics);
  // The outline corners number the shapes as a box object does.
  DrawRectShape(dc, label.m_corner, platform::Rect{x, y, x + w, y + h}, cw, ch);
  const int hole = label.m_holesize;
  if ((label.m_hole == kHoleRound || label.m_hole == kHoleSquare) && hole > 0 && hole < label.m_width &&
      hole < label.m_height) {
    int hw = hole, hh = hole;
    label.SizeToDevice(hw, hh, &metrics);
    const platform::Rect square{x + (w - hw) / 2, y + (h - hh) / 2, x + (w - hw) / 2 + hw,
                                y + (h - hh) / 2 + hh};
    DrawRectShape(dc, label.m_hole == kHoleRound ? CDrawRect::kShapeEllipse : CDrawRect::kShapeRect, square,
                  0, 0);
  }
}

// What the print's notice tells of the paper its labels go onto when it
// is not their own size: the queue's sheet they are laid out on, or the
// paper larger than the label chosen for a queue that takes no free size;
// empty otherwise.
std::string PaperNotice(const CPageFormat& page, const platform::PrintDestination* destination,
                        const DriverPaper& paper) {
  if (paper.larger != nullptr) {
    return "each page on " + paper.larger->name + " paper (" +
           Millimetres(paper.larger->width, paper.larger->length) +
           "), the smallest the queue has that holds it";
  }
  if (page.m_type != 1 || destination == nullptr) return {};
  for (const platform::PrintMedia& media : destination->media) {
    if (media.key == paper.media)
      return "laid out on sheets of " + media.name + " (" + Millimetres(media.width, media.length) + ")";
  }
  return {};
}

}  // namespace

int DriverPageCount(int labels, int start_offset, int rows, int columns, int language, std::uint32_t set) {
  long long per_page = static_cast<long long>(std::max(rows, 0)) * std::max(columns, 0);
  if (language != 0 && (set & CPageFormat::kSetDriverPrint) == 0) per_page = std::max(columns, 0);
  if (per_page <= 0) per_page = 1;
  const long long cells = static_cast<long long>(std::max(labels, 0)) + std::max(start_offset, 0);
  const long long pages = cells / per_page + (cells % per_page != 0 ? 1 : 0);
  return static_cast<int>(std::min<long long>(pages, INT_MAX));
}

void PrepareDriverSettings(CPageFormat& page) {
  if (!page.HasDevMode()) return;
  platform::DevModeBlock block = page.DevMode();
  namespace dm = platform::devmode;
  std::uint32_t fields = block.ReadU32(dm::kFields).value_or(0);
  block.WriteI16(dm::kOrientation, static_cast<std::int16_t>(page.m_orientation));
  block.WriteI16(dm::kPaperSize, static_cast<std::int16_t>(std::clamp(page.m_size, 0, 32767)));
  block.WriteI16(dm::kCopies, static_cast<std::int16_t>(std::clamp(page.m_gcopy, 1, 32767)));
  fields |= dm::kFieldOrientation | dm::kFieldPaperSize | dm::kFieldCopies;
  if (page.m_size == dm::kPaperUser) {
    int width = 0, length = 0;
    FedPaperSize(page, width, length);
    block.WriteI16(dm::kPaperLength,
                   static_cast<std::int16_t>(std::clamp(length / kHimetricPerTenthMm, 0, 32767)));
    block.WriteI16(dm::kPaperWidth,
                   static_cast<std::int16_t>(std::clamp(width / kHimetricPerTenthMm, 0, 32767)));
    fields |= dm::kFieldPaperLength | dm::kFieldPaperWidth;
  } else {
    fields &= ~(dm::kFieldPaperLength | dm::kFieldPaperWidth);
  }
  block.WriteU32(dm::kFields, fields);
  page.SetDevMode(std::move(block));
}

DriverPaper ChooseDriverPaper(const CPageFormat& page, const platform::PrintDestination* destination) {
  DriverPaper paper;
  paper.media =
      page.m_size == platform::devmode::kPaperUser ? std::string() : QueuePaperKey(destination, page.m_size);
  if (!paper.media.empty()) return paper;
  int width = 0, length = 0;
  FedPaperSize(page, width, length);
  // A free size: for a queue that takes it, and where nothing tells what
  // the queue takes.
  const bool unknown = destination == nullptr || (destination->media.empty() && !destination->custom_size);
  const bool free_size =
      destination != nullptr && destination->custom_size &&
      Holds(destination->custom_max_width, destination->custom_max_length, width, length) &&
      Holds(width, length, destination->custom_min_width, destination->custom_min_length);
  if (unknown || free_size) {
    char text[64];
    std::snprintf(text, sizeof(text), "Custom.%gx%gmm", static_cast<double>(width) / kHimetricPerMm,
                  static_cast<double>(length) / kHimetricPerMm);
    paper.media = text;
    return paper;
  }
  // The smallest paper the queue lists that holds the page, the first of
  // equal ones; either way round, as CUPS turns a page to fit its paper.
  for (const platform::PrintMedia& media : destination->media) {
    if (!Holds(media.width, media.length, width, length) && !Holds(media.width, media.length, length, width))
      continue;
    if (paper.larger == nullptr || static_cast<long long>(media.width) * media.length <
                                       static_cast<long long>(paper.larger->width) * paper.larger->length)
      paper.larger = &media;
  }
  if (paper.larger == nullptr) {
    paper.fits = false;
    return paper;
  }
  paper.media = paper.larger->key;
  return paper;
}

platform::UString NoPaperFitsText(const CPageFormat& page, const platform::PrintDestination& destination) {
  int width = 0, length = 0;
  FedPaperSize(page, width, length);
  platform::UString papers;
  for (const platform::PrintMedia& media : destination.media) {
    if (!papers.empty()) papers += u"、";
    papers += platform::FromUtf8(media.name) + u"（" + MillimetreText(media.width, media.length) + u"）";
  }
  platform::UString text = u"打印机“" + platform::FromUtf8(destination.name) + u"”没有放得下 " +
                           MillimetreText(width, length) + u" 页面的纸张：它的纸张是 " +
                           (papers.empty() ? platform::UString(u"（没有列出）") : papers);
  if (destination.custom_size) {
    text += u"，自定义尺寸从 " + MillimetreText(destination.custom_min_width, destination.custom_min_length) +
            u" 到 " + MillimetreText(destination.custom_max_width, destination.custom_max_length);
  } else {
    text += u"，不接受自定义尺寸";
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> DriverJobOptions(
    const CPageFormat& page, const platform::PrintDestination* destination) {
  std::vector<std::pair<std::string, std::string>> options;
  options.emplace_back("copies", std::to_string(std::max(page.m_gcopy, 1)));
  options.emplace_back("orientation-requested",
                       std::to_string(page.m_orientation == kLandscape ? kIppLandscape : kIppPortrait));
  const DriverPaper paper = ChooseDriverPaper(page, destination);
  if (paper.fits) options.emplace_back("media", paper.media);
  // What the user chose in the printer-settings dialog wins over what the
  // page format implies; the copies stay the page format's.
  for (const auto& [name, value] : KeptJobOptions(page.DevMode())) {
    if (name != "copies" && !IsEngineOption(name)) SetJobOption(options, name, value);
  }
  return options;
}

bool DrawDriverPage(CPrnProcessor& processor, const CLabelFormat& label, platform::DeviceContext& dc,
                    int page) {
  const long long cells = static_cast<long long>(label.Rows()) * label.Cols();
  const DeviceMetrics metrics{dc.dpiX(), dc.dpiY(), 0, 0};
  int width = label.m_width, height = label.m_height;
  label.SizeToDevice(width, height, &metrics);
  const LabelRect frame{0, 0, label.m_width, label.m_height};
  const int total = processor.GetTotalLabelCount();
  const bool outlines = label.m_pageFormat != nullptr && label.m_pageFormat->m_type == 1 &&
                        (label.m_pageFormat->m_set & kSetDrawOutlines) != 0;
  const int per_line = label.m_vertical == 1 ? label.Rows() : label.Cols();
  // Only the cells that hold a label are walked: from the start offset (on
  // the first page) to the last label, not the whole page of cells.
  const long long first = (static_cast<long long>(page) - 1) * cells - label.m_startOffset;
  const long long end = std::min(cells, static_cast<long long>(total) - first);
  for (long long d = std::max(0LL, -first); d < end; ++d) {
    const long long n = first + d;
    int x = 0, y = 0;
    label.GetLabelOrigin(x, y, static_cast<int>(d), &metrics);
    const CLabelNo position = processor.LabelPosition(static_cast<int>(n));
    processor.BeginLabelScript(page, static_cast<int>(d / per_line) + 1, static_cast<int>(d % per_line) + 1,
                               position);
    for (CDrawObj* object : processor.job_objects()) {
      object->m_rect = object->m_rect.Normalized();
      const LabelRect part = object->GetClippedRect(frame);
      if (part.left >= part.right || part.top >= part.bottom) continue;
      if ((object->m_style & CDrawObj::kStyleNotPrinted) != 0) continue;
      object->DrawOutput(dc, &position, platform::Point{x, y}, false);
      if (processor.NoteFailedScript(*object) || processor.NoteFailedPicture(*object)) {
        processor.EndLabelScript();
        return false;
      }
    }
    dc.SelectBrush(platform::Brush::Null());
    dc.SelectPen(platform::Pen::Solid(1, platform::Rgb(0, 0, 0)));
    if (outlines) DrawCellOutline(dc, label, x, y, width, height);
    processor.EndLabelScript();
  }
  return true;
}

bool WriteDriverPages(CPrnProcessor& processor, const CLabelFormat& label, int pages, int width, int height,
                      int dpix, int dpiy, CPdfPageStream& document) {
  // One page is drawn over and over: one bit deep while it is black and
  // white, in colour when a label draws colour on it.
  platform::PrintPage page(width, height);
  for (int n = 1; n <= pages; ++n) {
    page.Clear();
    {
      platform::DeviceContext dc(page, dpix, dpiy);
      const bool drawn = DrawDriverPage(processor, label, dc, n);
      dc.Flush();
      if (!drawn) return false;
    }
    if (!document.AddPage(page, dpix, dpiy)) return false;
  }
  return true;
}

int PrintThroughDriver(CMVDocument& doc, DriverTarget target) {
  CPageFormat& page = doc.m_pageFormat;
  if (!doc.m_processor) CreatePrinterDriver(doc);
  CPrnProcessor* processor = DocumentProcessor(doc);
  CLabelLayer* layer = doc.m_currentLayer;
  if (processor == nullptr || layer == nullptr) return kvz_result::kPrint;
  if (!processor->BeginPrint(true)) return kvz_result::kPrint;
  const CLabelFormat& label = layer->m_labelFormat;
  PrepareDriverSettings(page);
  if ((page.m_lang == printer_language::kTspl || page.m_lang == printer_language::kVudivod) &&
      page.HasDevMode()) {
    platform::DevModeBlock block = page.DevMode();
    CTSPLPrinter::ResetDriverOption(&block, processor->driver_entry);
    page.SetDevMode(std::move(block));
  }
  if (page.m_copy < 1) page.m_copy = 1;
  const int pages = DriverPageCount(processor->GetTotalLabelCount(), label.m_startOffset, label.Rows(),
                                    label.Cols(), page.m_lang, page.m_set);
  page.m_pageCount = pages;
  if (pages > kMaxDriverPages) {
    processor->RefuseJob(u"驱动打印作业共 " + platform::FromUtf8(std::to_string(pages)) +
                         u" 页，超过一个作业最多的 " + platform::FromUtf8(std::to_string(kMaxDriverPages)) +
                         u" 页：请分批打印，或用打印机语言打印");
    processor->EndPrint();
    return kvz_result::kPrint;
  }

  const int dpix = page.m_dpix > 0 ? page.m_dpix : kFallbackDpi;
  const int dpiy = page.m_dpiy > 0 ? page.m_dpiy : kFallbackDpi;
  const int width = units::HimetricToDots(page.m_width, dpix);
  const int height = units::HimetricToDots(page.m_height, dpiy);
  int result = kvz_result::kOk;
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPagePixels) {
    processor->EndPrint();
    return kvz_result::kPrint;
  }
  // The job is opened first and takes the pages as they are drawn.
  CPrinter file;
  platform::RawPrintJob spooler_job;
  platform::SpoolerStatus status;
  // Told only once the job printed: a print that failed tells nothing but
  // why.
  std::string paper_notice;
  if (target == DriverTarget::kOutputFile) {
    if (file.Open() != 0) result = kvz_result::kPrint;
  } else {
    CMVPrn* printer = GetGlobalInfo().printers.FindPrinter(page.m_printer);
    const platform::PrintDestination* destination = printer != nullptr ? &printer->destination : nullptr;
    const DriverPaper paper = ChooseDriverPaper(page, destination);
    // A paper the user chose in the printer-settings dialog is the user's
    // word on what the queue holds.
    const auto kept = KeptJobOptions(page.DevMode());
    const bool chosen =
        std::any_of(kept.begin(), kept.end(), [](const auto& option) { return option.first == "media"; });
    if (!paper.fits && !chosen) {
      // Sent anyway, the job would be refused by the printer and cancelled
      // by CUPS with nothing printed.
      processor->RefuseJob(NoPaperFitsText(page, *destination));
      processor->EndPrint();
      return kvz_result::kPrint;
    }
    // The pages go onto the paper chosen in the settings, not onto the
    // larger one that would have been taken.
    if (!chosen || paper.larger == nullptr) paper_notice = PaperNotice(page, destination, paper);
    platform::JobDocument job;
    job.format = "application/pdf";
    job.options = DriverJobOptions(page, destination);
    std::u16string name = processor->job_name;
    if (name.size() > kJobNameLength) name.resize(kJobNameLength);
    status = spooler_job.Open(platform::ToUtf8(page.m_printer), platform::ToUtf8(name),
                              ConfiguredSpoolerTimeout(), job);
    // A printer the catalogue lacks may be missing only because the spooler
    // did not answer when the catalogue was read.
    if (status.error == platform::SpoolerError::kNoSuchPrinter && printer == nullptr &&
        CPrinterEnum::SpoolerNotAnswering()) {
      status.error = platform::SpoolerError::kNotAnswering;
      status.message = "the print spooler does not answer";
    }
  }
  if (result == kvz_result::kOk && status.ok()) {
    CPdfPageStream document(page.m_width, page.m_height, [&](std::string_view bytes) {
      // A process that is ending takes no more pages; the job is cancelled.
      if (platform::ProcessEnding()) return false;
      if (target == DriverTarget::kOutputFile)
        return file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      status = spooler_job.Write(bytes.data(), bytes.size());
      return status.ok();
    });
    const bool drawn = WriteDriverPages(*processor, label, pages, width, height, dpix, dpiy, document);
    if (!drawn || !document.Finish()) result = kvz_result::kPrint;
  }
  if (target == DriverTarget::kOutputFile) {
    // A failed file is never put in place of the last good one.
    if (result != kvz_result::kOk) file.Abort("the page description could not be written");
    file.Close();
    if (file.failed()) {
      result = kvz_result::kPrint;
      processor->FailOutput(file.error(), false);
    }
  } else {
    // A job the spooler did not take whole is cancelled, never printed in
    // part, and so is one whose process began to end before its release.
    if (result == kvz_result::kOk && platform::ProcessEnding()) result = kvz_result::kPrint;
    if (result == kvz_result::kOk && status.ok()) status = spooler_job.Close();
    if (!status.ok()) {
      const bool not_answering = status.error == platform::SpoolerError::kNotAnswering;
      result = not_answering ? kvz_result::kSpoolerNotAnswering : kvz_result::kPrint;
      processor->FailOutput(status.message, not_answering);
    } else if (result == kvz_result::kOk) {
      if (!paper_notice.empty()) processor->AddPrintNotice(paper_notice);
      processor->NoteQueueState(platform::ToUtf8(page.m_printer), spooler_job.queue_state());
    }
  }
  // A page numbering that continues over prints starts after these pages.
  CPageNumberInfo& numbering = layer->m_labelFormat.m_pageNumberInfo;
  if (result == kvz_result::kOk && numbering.m_enabled != 0 && numbering.m_continueNumbering != 0)
    numbering.m_startNumber += pages;
  processor->EndPrint();
  return result;
}
