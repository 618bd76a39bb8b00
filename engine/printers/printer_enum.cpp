#include "engine/printers/printer_enum.h"

#include "engine/printers/spooler_timeout.h"
#include "platform/base/muldiv.h"

namespace {

// The items of a comma-separated text.
std::vector<platform::UString> SplitCommas(const char16_t* text) {
  std::vector<platform::UString> items;
  platform::UString rest = text != nullptr ? text : u"";
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = rest.find(u',', start);
    items.push_back(
        platform::Trim(rest.substr(start, comma == platform::UString::npos ? comma : comma - start)));
    if (comma == platform::UString::npos) break;
    start = comma + 1;
  }
  return items;
}

// Millimetres x 25.4 as the ranges store them (MulDiv by 254 and 10).
int TimesInch(int value) {
  return platform::MulDiv(value, 254, 10);
}

// The first range of a port printer: either "a-b,step" or a list of single
// values, each optionally after a leading "-1".
void ReadFirstRange(const char16_t* text, int range[3]) {
  std::vector<platform::UString> items = SplitCommas(text);
  std::size_t first = (!items.empty() && items[0] == u"-1") ? 1 : 0;
  if (first >= items.size() || items[first].empty()) return;  // too few items in built-in data
  const platform::UString& item = items[first];
  std::size_t dash = item.find(u'-', 1);
  if (dash != platform::UString::npos) {
    int a = platform::Wtoi(item.substr(0, dash));
    int b = platform::Wtoi(item.substr(dash + 1));
    int step = first + 1 < items.size() ? platform::Wtoi(items[first + 1]) : 0;
    range[0] = TimesInch(a);
    range[1] = TimesInch(b);
    int mid = (a + b) / 2;
    int next = a + step;
    int from_a = a > mid ? a - mid : mid - a;
    int from_next = next > mid ? next - mid : mid - next;
    if (next < mid) {
      range[2] = 0;
    } else if (from_a >= from_next) {
      range[2] = next;
    } else if (step < b) {
      range[2] = a;
    } else {
      range[2] = next;
    }
    return;
  }
  range[0] = TimesInch(platform::Wtoi(items[first]));
  range[1] = TimesInch(platform::Wtoi(items.back()));
  range[2] = platform::Wtoi(items[(first + items.size()) / 2]);
}

// The second range: minimum, maximum, default halfway.
void ReadSecondRange(const char16_t* text, int range[3]) {
  std::vector<platform::UString> items = SplitCommas(text);
  std::size_t first = (!items.empty() && items[0] == u"-1") ? 1 : 0;
  if (first + 1 >= items.size()) return;  // too few items in built-in data
  range[0] = platform::Wtoi(items[first]);
  range[1] = platform::Wtoi(items[first + 1]);
  range[2] = range[0] + (range[1] - range[0] + 1) / 2;
}

}  // namespace

CPrinterEnum::CPrinterEnum(int screen_dpi) : screen_dpi_(screen_dpi) {}

void CPrinterEnum::Refresh() {
  std::vector<platform::PrintDestination> destinations;
  status_ = platform::ListPrintDestinations(&destinations, ConfiguredSpoolerTimeout());
  EnumPrinterSet(destinations);
  AddPortPrinters();
}

int CPrinterEnum::EnumPrinterSet(const std::vector<platform::PrintDestination>& destinations) {
  if (destinations.empty()) return 0;
  for (const platform::PrintDestination& destination : destinations) {
    if (destination.is_default) spooler_default_ = platform::FromUtf8(destination.name);
    CMVPrn record;
    record.name = platform::FromUtf8(destination.name);
    record.language = 0;
    if (record.ReadCapabilities(&destination, screen_dpi_) == 1) printers.push_back(record);
  }
  return 1;
}

void CPrinterEnum::AddPortPrinters(std::span<const PrnPortModel> models) {
  for (const PrnPortModel& model : models) {
    if (model.dpi == 0) continue;
    CMVPrn record;
    record.name = model.name != nullptr ? model.name : u"";
    record.port_model = model.model;
    if (model.language == printer_language::kPortFallback) {
      record.fallback_language = printer_language::kPortFallback;
      record.language = 0;
    } else {
      record.language = model.language;
    }
    record.xres = model.dpi;
    record.yres = model.dpi;
    record.family = model.family != nullptr ? model.family : u"";
    record.port_entry = &model;
    record.port_mode = 1;
    std::vector<platform::UString> extents = SplitCommas(model.extents);
    if (extents.size() >= 4) {
      record.min_width = platform::Wtoi(extents[0]);
      record.min_length = platform::Wtoi(extents[1]);
      record.max_width = platform::Wtoi(extents[2]);
      record.max_length = platform::Wtoi(extents[3]);
    }
    std::vector<platform::UString> size = SplitCommas(model.paper_size);
    record.papers.emplace_back(u"User Define", size.size() >= 1 ? platform::Wtoi(size[0]) : 0,
                               size.size() >= 2 ? platform::Wtoi(size[1]) : 0, kUserPaperId);
    if ((model.flags & 0x2) != 0) {
      record.port_mode = 2;
    } else {
      ReadFirstRange(model.first_range, record.first_range);
      ReadSecondRange(model.second_range, record.second_range);
    }
    printers.push_back(record);
  }
}

CMVPrn* CPrinterEnum::FindPrinter(const platform::UString& name) {
  // Every record has a name (a spooler queue's, a port model's): a template
  // that names no printer is answered without a walk of the list.
  if (name.empty()) return nullptr;
  for (CMVPrn& printer : printers) {
    if (printer.name == name) return &printer;
  }
  for (CMVPrn& printer : printers) {
    if (platform::EqualsNoCase(printer.name, name)) return &printer;
  }
  return nullptr;
}

void CPrinterEnum::EnsurePapers(CMVPrn& printer) {
  std::lock_guard lock(papers_mutex_);
  if (printer.papers.empty()) printer.EnsureUserPaper();
}

bool CPrinterEnum::SpoolerNotAnswering() {
  return platform::CheckPrintServer(ConfiguredSpoolerTimeout()).error ==
         platform::SpoolerError::kNotAnswering;
}

platform::SpoolerStatus CPrinterEnum::WhyNoPrinter(const platform::UString& name) {
  const std::string queue = platform::ToUtf8(name);
  platform::QueueState state;
  platform::SpoolerStatus status = platform::GetQueueState(queue, &state, ConfiguredSpoolerTimeout());
  if (status.ok()) {
    // The scheduler has it now: added since the catalogue was read, or one
    // the catalogue leaves out (a resolution that is the screen's, or a
    // description that could not be read).
    status.error = platform::SpoolerError::kNoSuchPrinter;
    status.message = "printer \"" + queue +
                     "\" is not among this machine's printers: the print server has such a queue, but it was "
                     "added after the printers were listed or cannot print labels";
  }
  return status;
}

CMVPrn* CPrinterEnum::GetDefaultPrinter() {
  if (!spooler_default_.empty()) {
    if (CMVPrn* printer = FindPrinter(spooler_default_)) return printer;
  }
  // A port printer is used only when named: its port is the template's.
  for (CMVPrn& printer : printers) {
    if (printer.port_mode == 0) return &printer;
  }
  return nullptr;
}
