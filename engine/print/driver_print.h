// Printing through the printer's own driver: each page of label cells is
// drawn at the printer's resolution onto a PDF page the size of the media,
// and the whole document goes to the spooler as one PDF job, which CUPS
// converts for the printer. Used for printers without a command language
// and for documents that ask for the driver although their printer has one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/print/spooler.h"
#include "platform/text/ustring.h"

class CMVDocument;
class CPageFormat;
class CLabelFormat;
class CPrnProcessor;
class CPdfPageStream;

// The most pages a driver job holds: each page is drawn and compressed
// (some 4 ms and 650 bytes a label a page), so 100,000 pages take minutes
// and a spool file of some 65 MB. A job of more is refused before anything
// is sent, with the reason; it prints in parts, or as a few labels with
// copies through the printer's language.
inline constexpr int kMaxDriverPages = 100000;

// Pages a driver job needs for `labels` labels: cells per page are rows x
// columns (only the columns when the page has a command language and does
// not ask for the driver), and the start offset leaves that many cells
// empty first. A grid of no cells counts as one cell per page.
int DriverPageCount(int labels, int start_offset, int rows, int columns, int language, std::uint32_t set);

// Writes the page format's orientation, paper and copies into its settings
// block the way a driver reads them (a user paper in tenths of a
// millimetre, portrait length along the height); nothing without a block.
void PrepareDriverSettings(CPageFormat& page);

// The paper a driver job's pages go onto, from what the queue lists or
// accepts: the queue's paper of the page's paper code; "Custom.WxHmm" when
// the queue takes a free size between its extents that holds the page (or
// nothing is known of its papers: no queue given, one that lists none and
// takes no free size, as a raw queue); else the
// smallest paper it lists that holds the page, either way round (CUPS
// turns the page to fit it). `fits` is false, with no media, when none of
// these holds the page.
struct DriverPaper {
  std::string media;
  bool fits = true;
  // The listed paper taken for a page it is larger than; null otherwise.
  const platform::PrintMedia* larger = nullptr;
};
DriverPaper ChooseDriverPaper(const CPageFormat& page, const platform::PrintDestination* destination);

// Why a driver job's page fits no paper of the queue, naming its papers and
// its free sizes, in the user's language.
platform::UString NoPaperFitsText(const CPageFormat& page, const platform::PrintDestination& destination);

// The CUPS job options of a driver job: "copies" (the copies asked of the
// driver), "orientation-requested" and "media" (ChooseDriverPaper; left
// out when no paper fits); then the options kept in the settings block
// (kept_job_options.h), which replace those of the same name except the
// copies.
std::vector<std::pair<std::string, std::string>> DriverJobOptions(
    const CPageFormat& page, const platform::PrintDestination* destination);

// Draws the label cells of page `page` (counted from 1) onto dc, in device
// units of dc's resolution: cell d holds label (page - 1) x cells - start
// offset + d when that label exists, with the label script's page, row
// and column globals set for it. Needs a processor whose BeginPrint
// succeeded. False, with the page left unfinished, when a variable's script
// failed for an object (the processor's refused_value() says which).
bool DrawDriverPage(CPrnProcessor& processor, const CLabelFormat& label, platform::DeviceContext& dc,
                    int page);

// Draws pages 1 to `pages` of the job begun on the processor, each a
// width x height bitmap at dpix x dpiy, into the document one after the
// other; false when the document refused a page (its writer failed) or a
// page could not be drawn (DrawDriverPage).
bool WriteDriverPages(CPrnProcessor& processor, const CLabelFormat& label, int pages, int width, int height,
                      int dpix, int dpiy, CPdfPageStream& document);

// Where a driver job goes: the document's printer, or the output file
// (the job's page description as it would reach the printer).
enum class DriverTarget { kPrinter, kOutputFile };

// Prints the document through the driver of its printer: KVZ_OK once the
// spooler took the whole job (or the output file was written),
// KVZ_ERR_PRINT when there is nothing to print or the printer, spooler or
// file refused it, KVZ_ERR_SPOOLER_NOT_ANSWERING when the spooler did not
// answer in time.
int PrintThroughDriver(CMVDocument& doc, DriverTarget target = DriverTarget::kPrinter);
