// One printer of the engine's catalogue (CMVPrn) and one of its papers
// (CMVPaper). A record is filled from a print-spooler destination: its
// name, its settings block, its resolution, its driver (the destination's
// make-and-model) and the printer command language recognised from that
// driver through the known-driver table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/printers/known_drivers.h"
#include "platform/print/devmode.h"
#include "platform/print/spooler.h"
#include "platform/text/ustring.h"

class CMVPaper {
 public:
  CMVPaper() = default;
  CMVPaper(const platform::UString& name, int width, int height, std::uint16_t paper_id);
  virtual ~CMVPaper() = default;
  CMVPaper(const CMVPaper&) = default;
  CMVPaper& operator=(const CMVPaper&) = default;

  // The display name: the paper's own name, or "自定义大小" for the free
  // size (paper id 256).
  platform::UString GetName() const;

  platform::UString name;
  int width = 0;   // tenths of a millimetre
  int height = 0;  // tenths of a millimetre
  std::uint16_t paper_id = 0;
};

// Name of the form the engine looks for and would add for a free size.
inline constexpr char16_t kUserPaperFormName[] = u"Mirovad user paper";
// Display name of the free paper size.
inline constexpr char16_t kUserSizePaperName[] = u"自定义大小";
// Paper id of the free paper size.
inline constexpr std::uint16_t kUserPaperId = 256;

class CMVPrn {
 public:
  CMVPrn() = default;
  virtual ~CMVPrn() = default;
  CMVPrn(const CMVPrn&) = default;
  // Copies every field; the settings block and the papers are deep copies.
  CMVPrn& operator=(const CMVPrn&) = default;

  // Fills the record from a spooler destination (null gives 0). Returns 1
  // when the printer is usable, 0 when it is to be left out of the
  // catalogue: its resolution is the screen's (screen_dpi, kept by the
  // settings object), or the spooler could not tell its capabilities. A
  // queue that names no resolution (neither as its default, nor among
  // what its device supports, nor in its driver's name) is taken for a
  // 203-dpi label printer. The settings block keeps the queue's label
  // options (queue_label_settings.h) as kept job options.
  int ReadCapabilities(const platform::PrintDestination* destination, int screen_dpi);
  // Looks the driver up in the known-driver table; sets language code, row
  // and family from the first matching row and returns the language code,
  // 0 (no row, empty family) when none matches. A queue without a driver's
  // settings block is matched by name alone: where the model names its
  // language (LanguageNamedByModel) that language's row is taken, and a
  // name that fits rows of several languages without naming one is
  // matched by none.
  int MatchKnownDriver();
  // The first row of the table in that language whose driver-name prefix
  // and data files fit this printer's driver (versions not compared);
  // null when none does.
  const PrnDriverEntry* FirstRowOfLanguage(int code) const;
  // Fills the paper list and the paper extents from the destination.
  void ReadPapers();
  // Re-reads the papers and makes sure a free size is offered.
  void EnsureUserPaper();
  // 1 when the destination takes a free paper size.
  int AcceptsUserSize() const;
  // The first paper whose display name is exactly the given one, or null.
  const CMVPaper* FindPaper(const platform::UString& name) const;
  const platform::UString& GetName() const { return name; }

  int port_model = 0;
  int language = 0;
  int fallback_language = printer_language::kFallbackNone;
  int spare = 0;
  int first_range[3] = {0, 0, 0};   // minimum, maximum, default
  int second_range[3] = {0, 0, 0};  // minimum, maximum, default
  platform::DevModeBlock devmode;   // empty: none
  int xres = 0;
  int yres = 0;
  int max_width = 0;  // tenths of a millimetre
  int max_length = 0;
  int min_width = 0;
  int min_length = 0;
  platform::UString driver_name;
  platform::UString data_file;
  const PrnDriverEntry* driver_entry = nullptr;
  platform::UString family;
  const PrnPortModel* port_entry = nullptr;
  int custom_form_id = -1;
  std::vector<CMVPaper> papers;
  int port_mode = 0;
  // Driver details: name, maker, provider, driver file, data file.
  platform::UString detail_driver_name;
  platform::UString detail_maker;
  platform::UString detail_provider;
  platform::UString detail_driver_file;
  platform::UString detail_data_file;
  // Driver identification from the settings block.
  int dm_spec_version = 0;
  int dm_driver_version = 0;
  int dm_driver_extra = 0;
  int dm_print_quality = 0;
  bool spare_flag = false;
  platform::UString name;
  int user_size = 0;
  int form_added = 0;
  // 1 when the queue prints on office sheets (it lists A4, Letter or
  // Legal), with sheet_paper the sheet labels are laid out on: the queue's
  // default paper when it is one of those, else A4, Letter, Legal, the
  // first it lists. A record that names no sheet paper lays sheets out on
  // A4.
  int sheet = 0;
  CMVPaper sheet_paper;
  // What the spooler told of the destination, for the papers read later.
  platform::PrintDestination destination;
  // Why the queue's language option cannot be used (a value that names no
  // language the engine writes), in the user's language; empty when the
  // queue sets none or a usable one. A print to the queue is refused with
  // it rather than sent in a language the printer may not speak.
  platform::UString language_refusal;
};

// The resolution a driver name states: the number right in front of "dpi"
// (any case), with at most one blank between; 0 when there is none.
int ResolutionFromDriverName(const platform::UString& driver_name);
// The printer language a model's name names by its own word for it ("Zebra
// EPL2 Label Printer", "ZT410-203dpi ZPL"): ZPL, EPL2 (or EPL), and
// kNone for CPCL and EPL1, which no generator writes; nothing when the
// name has no such word.
std::optional<int> LanguageNamedByModel(const platform::UString& model);
// The language a queue's option mirovad-language names: a language code
// the engine writes (1, 3, 10, 11, 15, 20 and the catalogue's other codes
// of those languages) or a name the example program's --language takes
// (zpl, tspl, gpr, tpcl, epl2, pplb; any case), or 0 (kNone: the queue's
// driver prints); nothing for another value.
std::optional<int> LanguageOfQueueOption(std::string_view value);
