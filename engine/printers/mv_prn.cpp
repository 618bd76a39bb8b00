#include "engine/printers/mv_prn.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/printers/kept_job_options.h"
#include "engine/printers/queue_label_settings.h"

CMVPaper::CMVPaper(const platform::UString& paper_name, int paper_width, int paper_height, std::uint16_t id)
    : name(paper_name), width(paper_width), height(paper_height), paper_id(id) {}

platform::UString CMVPaper::GetName() const {
  return paper_id == kUserPaperId ? kUserSizePaperName : name;
}

int ResolutionFromDriverName(const platform::UString& driver_name) {
  platform::UString lower = platform::ToLower(driver_name);
  std::size_t at = lower.find(u"dpi");
  if (at == platform::UString::npos) return 0;
  std::size_t end = at;
  if (end > 0 && lower[end - 1] == u' ') --end;
  std::size_t begin = end;
  while (begin > 0 && lower[begin - 1] >= u'0' && lower[begin - 1] <= u'9') --begin;
  if (begin == end) return 0;
  // Driver names carry three- or four-digit resolutions; anything longer is
  // not a resolution and must not overflow.
  if (end - begin > 5) return 0;
  return platform::Wtoi(lower.substr(begin, end - begin));
}

namespace {

// The resolution of a label printer whose queue names none, in its driver
// description or otherwise: the common thermal print head's.
constexpr int kDefaultLabelDpi = 203;

}  // namespace

int CMVPrn::ReadCapabilities(const platform::PrintDestination* info, int screen_dpi) {
  if (info == nullptr) return 0;
  xres = 0;
  yres = 0;
  destination = *info;

  // The spooler's settings of the queue. CUPS always answers for a queue it
  // lists, so the block is always there; its resolution fields are empty
  // when the queue names no resolution.
  devmode = platform::DestinationDevMode(*info);
  if (!devmode.IsUsable()) return 0;
  // No driver fills the block's private part here: it keeps the queue's
  // label settings, which the label languages read.
  const JobOptionList label_options =
      queue_settings::LabelOptionsOfQueue(info->options, info->darkness_percent);
  if (!label_options.empty()) devmode = WithKeptJobOptions(devmode, label_options);
  bool has_quality = (devmode.Fields().value_or(0) & platform::devmode::kFieldPrintQuality) != 0;
  if (has_quality) {
    xres = devmode.PrintQuality().value_or(0);
    yres = devmode.YResolution().value_or(0);
  }
  if (xres == screen_dpi) return 0;

  if (xres <= 0) {
    // What the device itself supports stands for the printer device
    // context's resolution.
    xres = info->device_xres;
    yres = info->device_yres;
    if (xres <= 0) xres = ResolutionFromDriverName(platform::FromUtf8(info->make_and_model));
    // A queue that names no resolution anywhere (a raw queue) still takes
    // jobs; its printer is taken for a common label printer.
    if (xres <= 0) {
      xres = kDefaultLabelDpi;
      yres = kDefaultLabelDpi;
    }
  }
  if (xres == screen_dpi) return 0;

  if (yres == 0) yres = xres;
  if (xres != yres) {
    if (info->device_xres > 0 && info->device_yres > 0) {
      xres = info->device_xres;
      yres = info->device_yres;
    }
    // Labels are laid out with one resolution.
    if (xres != yres) yres = xres;
  }

  // Driver details. The driver description's file name stands for the
  // Windows driver's data file, its maker for the driver's maker.
  data_file = platform::FromUtf8(info->ppd_file_name);
  detail_driver_name = platform::FromUtf8(info->make_and_model);
  detail_maker = platform::FromUtf8(info->ppd_manufacturer);
  detail_provider.clear();
  detail_driver_file.clear();
  detail_data_file = data_file;
  dm_spec_version = devmode.SpecVersion().value_or(0);
  dm_driver_version = devmode.DriverVersion().value_or(0);
  dm_driver_extra = devmode.DriverExtra().value_or(0);
  dm_print_quality = devmode.PrintQuality().value_or(0);

  if (!info->capabilities_read) return 0;

  driver_name = platform::FromUtf8(info->make_and_model);
  MatchKnownDriver();
  // The queue's own word on its language outranks the table: a name alone
  // cannot tell a Zebra EPL queue from a Zebra ZPL one, which the table
  // tells apart by Windows driver versions that CUPS queues do not have.
  // A word that names no language leaves the queue without one, and its
  // prints are refused with the reason: guessing could send a label
  // printer PDF or a language it does not speak.
  language_refusal.clear();
  std::optional<int> queue_language = info->language;
  if (!info->language_option.empty()) queue_language = LanguageOfQueueOption(info->language_option);
  const bool option_set = !info->language_option.empty() || info->language.has_value();
  const bool no_language = queue_language == printer_language::kNone;
  if (option_set && (!queue_language || (!no_language && !printer_language::IsWritten(*queue_language)))) {
    const platform::UString value = !info->language_option.empty()
                                        ? platform::FromUtf8(info->language_option)
                                        : platform::FromUtf8(std::to_string(*info->language));
    language_refusal = u"打印机“" + platform::FromUtf8(info->name) + u"”的队列选项 mirovad-language 的值“" +
                       value +
                       u"”不是能打印的语言：应为 zpl、tspl、gpr、tpcl、epl2、pplb 或其代码 "
                       u"1、3、20、10、11、15（0：经队列的驱动程序打印）";
    language = printer_language::kNone;
    driver_entry = nullptr;
    return 1;
  }
  if (queue_language.has_value()) {
    language = *queue_language;
    if (driver_entry == nullptr || driver_entry->language != language) {
      // The maker's row of that language, when the table has one, gives
      // the family of its resident fonts.
      driver_entry = FirstRowOfLanguage(language);
      if (driver_entry != nullptr) family = driver_entry->family;
    }
  }
  return 1;
}

namespace {

// True when the row's driver-name prefix and data files fit the driver.
bool RowFits(const PrnDriverEntry& row, const platform::UString& lower_name, std::string_view file) {
  if (!lower_name.starts_with(platform::ToLower(row.prefix))) return false;
  std::string_view list(row.data_files);
  if (list.empty()) return true;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (!item.empty() && file.starts_with(item)) return true;
  }
  return false;
}

}  // namespace

std::optional<int> LanguageNamedByModel(const platform::UString& model) {
  // The words label-printer driver descriptions name their command
  // language with. CPCL and EPL1 printers speak a language no generator
  // here writes: their queue's own driver prints for them.
  static constexpr struct {
    std::u16string_view word;
    int language;
  } kWords[] = {{u"ZPL", printer_language::kZpl},   {u"ZPLII", printer_language::kZpl},
                {u"EPL", printer_language::kEpl},   {u"EPL2", printer_language::kEpl},
                {u"EPL1", printer_language::kNone}, {u"CPCL", printer_language::kNone}};
  const platform::UString upper = platform::ToUpper(model);
  const auto is_word_char = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); };
  std::size_t at = 0;
  while (at < upper.size()) {
    while (at < upper.size() && !is_word_char(upper[at])) ++at;
    std::size_t end = at;
    while (end < upper.size() && is_word_char(upper[end])) ++end;
    const std::u16string_view word(upper.data() + at, end - at);
    for (const auto& known : kWords) {
      if (word == known.word) return known.language;
    }
    at = end;
  }
  return std::nullopt;
}

std::optional<int> LanguageOfQueueOption(std::string_view value) {
  static constexpr struct {
    std::string_view name;
    int language;
  } kNames[] = {{"zpl", printer_language::kZpl},  {"tspl", printer_language::kTspl},
                {"gpr", printer_language::kGpr},  {"tpcl", printer_language::kTpcl},
                {"epl2", printer_language::kEpl}, {"pplb", printer_language::kPplb}};
  std::string lower(value);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& known : kNames) {
    if (lower == known.name) return known.language;
  }
  int code = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), code);
  if (error != std::errc() || end != value.data() + value.size() ||
      (code != printer_language::kNone && !printer_language::IsWritten(code)))
    return std::nullopt;
  return code;
}

int CMVPrn::MatchKnownDriver() {
  language = 0;
  driver_entry = nullptr;
  family.clear();
  if (devmode.empty()) return 0;
  // A settings block with a private driver part comes from a driver whose
  // version the table can check; the queues of CUPS have none, and are
  // recognised by driver name and data file alone.
  bool has_identity = devmode.DriverExtra().value_or(0) > 0 && !HoldsKeptJobOptions(devmode);
  int spec = devmode.SpecVersion().value_or(0);
  int version = devmode.DriverVersion().value_or(0);
  int extra = devmode.DriverExtra().value_or(0);
  platform::UString lower_name = platform::ToLower(driver_name);
  std::string file = platform::ToUtf8(data_file);

  const PrnDriverEntry* first = nullptr;
  bool one_language = true;
  for (const PrnDriverEntry& row : KnownDriverTable()) {
    if (has_identity && (spec != row.spec_version || version != row.driver_version ||
                         extra < row.min_driver_extra || extra > row.max_driver_extra)) {
      continue;
    }
    if (!RowFits(row, lower_name, file)) continue;
    if (has_identity) {
      first = &row;
      break;
    }
    if (first == nullptr) first = &row;
    one_language = one_language && row.language == first->language;
  }
  // Without a driver's version the table tells a maker's ZPL drivers from
  // its EPL ones by nothing but the name: the model's own word for its
  // language decides (with or without a row of its maker), and a name that
  // has none, matching rows of more than one language, tells no language
  // at all (its queue's driver prints for it).
  const std::optional<int> named = has_identity ? std::nullopt : LanguageNamedByModel(driver_name);
  if (first == nullptr) {
    language = named.value_or(printer_language::kNone);
    return language;
  }
  const PrnDriverEntry* chosen = first;
  if (!has_identity) {
    if (!named && !one_language) return 0;
    if (named && *named != first->language) {
      chosen = FirstRowOfLanguage(*named);
      if (chosen == nullptr) {
        language = *named;
        return language;
      }
    }
  }
  driver_entry = chosen;
  language = chosen->language;
  family = chosen->family;
  return language;
}

const PrnDriverEntry* CMVPrn::FirstRowOfLanguage(int code) const {
  const platform::UString lower_name = platform::ToLower(driver_name);
  const std::string file = platform::ToUtf8(data_file);
  for (const PrnDriverEntry& row : KnownDriverTable()) {
    if (row.language == code && RowFits(row, lower_name, file)) return &row;
  }
  return nullptr;
}

void CMVPrn::ReadPapers() {
  sheet = 0;
  sheet_paper = CMVPaper();
  // The office sheets, in the order one is taken when the queue's default
  // paper is none of them.
  constexpr int kSheetCodes[] = {platform::devmode::kPaperA4, platform::devmode::kPaperLetter,
                                 platform::devmode::kPaperLegal};
  int sheet_rank = static_cast<int>(std::size(kSheetCodes));
  // Sizes of the spooler come in hundredths of a millimetre; the record
  // counts tenths.
  int index = 0;
  int fixed_min_w = 0, fixed_min_l = 0, fixed_max_w = 0, fixed_max_l = 0;
  for (const platform::PrintMedia& media : destination.media) {
    ++index;
    int width = media.width / 10;
    int length = media.length / 10;
    // Papers of no standard code get ids above the free size, as a
    // driver's own forms do.
    std::uint16_t id = media.paper_code > 0 ? static_cast<std::uint16_t>(media.paper_code)
                                            : static_cast<std::uint16_t>(kUserPaperId + index);
    platform::UString paper_name = platform::FromUtf8(media.name);
    if (paper_name == kUserPaperFormName) {
      custom_form_id = id;
      continue;
    }
    papers.emplace_back(paper_name, width, length, id);
    const auto code = std::find(std::begin(kSheetCodes), std::end(kSheetCodes), media.paper_code);
    if (code != std::end(kSheetCodes)) {
      sheet = 1;
      // The default paper ranks before every other sheet.
      const int rank = media.key == destination.default_media ? -1 : static_cast<int>(code - kSheetCodes);
      if (rank < sheet_rank) {
        sheet_rank = rank;
        sheet_paper = papers.back();
      }
    }
    if (fixed_max_w == 0 || width > fixed_max_w) fixed_max_w = width;
    if (fixed_max_l == 0 || length > fixed_max_l) fixed_max_l = length;
    if (fixed_min_w == 0 || width < fixed_min_w) fixed_min_w = width;
    if (fixed_min_l == 0 || length < fixed_min_l) fixed_min_l = length;
  }
  if (destination.custom_size) {
    min_width = destination.custom_min_width / 10;
    min_length = destination.custom_min_length / 10;
    max_width = destination.custom_max_width / 10;
    max_length = destination.custom_max_length / 10;
  } else {
    min_width = fixed_min_w;
    min_length = fixed_min_l;
    max_width = fixed_max_w;
    max_length = fixed_max_l;
  }
}

int CMVPrn::AcceptsUserSize() const {
  // A queue without a driver description and without papers passes the
  // job's bytes unchanged, so the label size is whatever the commands say.
  if (!destination.has_ppd && destination.media.empty()) return 1;
  if (!destination.custom_size) return 0;
  int width = (min_width + max_width) / 2;
  int length = (min_length + max_length) / 2;
  return width >= min_width && width <= max_width && length >= min_length && length <= max_length ? 1 : 0;
}

void CMVPrn::EnsureUserPaper() {
  papers.clear();
  ReadPapers();
  if (FindPaper(kUserSizePaperName) != nullptr) {
    user_size = 1;
    return;
  }
  if (AcceptsUserSize() == 1) {
    papers.emplace_back(kUserSizePaperName, 10000, 10000, kUserPaperId);
    user_size = 1;
    return;
  }
  // A Windows printer would get the form "Mirovad user paper" added here.
  // A CUPS queue's papers come from its driver description and cannot be
  // extended by a client, so adding the form fails, which changes nothing.
}

const CMVPaper* CMVPrn::FindPaper(const platform::UString& paper_name) const {
  for (const CMVPaper& paper : papers) {
    if (paper.GetName() == paper_name) return &paper;
  }
  return nullptr;
}
