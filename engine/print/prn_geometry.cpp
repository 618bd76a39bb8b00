/*
 * Converts label-format measures in 0.01 mm into printer dots and command positions for the
 * printer languages, each function reading only what it needs from PrnJobFormat and keeping no
 * state. Sums that could overflow are taken in 64 bits and held in the int range.
 */
#include "engine/print/prn_geometry.h"

#include <string>

#include "engine/barcode/symbology.h"
#include "engine/core/label_units.h"
#include "platform/base/muldiv.h"

namespace prn {

void MoveToColumn(const PrnJobFormat& format, int& x, int& y, int column, LeftMargin margin) {
  // The column's offset is held in the int range before the margins are
  // added, so the sum fits in 64 bits whatever the template says.
  const long long pitch = static_cast<long long>(format.label_width) + format.column_gap;
  const long long left = margin == LeftMargin::kCounted ? format.left_margin : 0;
  // Example: label_width 5000 and column_gap 200 give a pitch of 5200, so column 2 lies 10400 past
  // page_left (plus the margin unless kLeftOut). Only that sum is converted to dots, and y gets
  // page_top alone.
  const long long dx = static_cast<long long>(format.page_left) + left +
                       platform::SaturateToInt(static_cast<long long>(column) * pitch);
  x = platform::SaturateToInt(static_cast<long long>(x) + units::HimetricToDots(dx, format.dpix));
  y = platform::SaturateToInt(static_cast<long long>(y) +
                              units::HimetricToDots(format.page_top, format.dpiy));
}

LabelPoint RotatedCorner(const LabelRect& rect, int rotation) {
  // The last dot of a rectangle of no width or height is its first.
  const int right = rect.right > rect.left ? rect.right - 1 : rect.left;
  const int bottom = rect.bottom > rect.top ? rect.bottom - 1 : rect.top;
  // Example: left 10, top 20, right 110, bottom 70 at rotation 2 gives (109, 69).
  switch (rotation) {
    case 0:
      return {rect.left, rect.top};
    case 1:
      return {rect.left, bottom};
    case 2:
      return {right, bottom};
    case 3:
      return {right, rect.top};
    default:
      return {};
  }
}

void PlaceEanUpc(int btype, int rotation, int narrow, bool readable, long long& x, long long& y,
                 long long& height) {
  const Symbology symbology = static_cast<Symbology>(btype);
  const bool ean_upc = symbology == Symbology::kEan13 || symbology == Symbology::kUpcA ||
                       symbology == Symbology::kEan8 || symbology == Symbology::kUpcE;
  if (!ean_upc) return;
  // The printer's line takes six modules of the bar height.
  constexpr int kReadableModules = 6;
  const long long n = narrow;
  if (readable) {
    // Example: narrow 3 with readable set takes 18 off the height, and at rotation 2 moves y down
    // 3.
    height -= kReadableModules * n;
    if (rotation == 2) y += n;
  }
  switch (symbology) {
    case Symbology::kEan13:
      if (rotation == 0) x += 3 * n;
      if (rotation == 1) y -= 2 * n;
      if (rotation == 2) x -= 2 * n;
      if (rotation == 3) y += 3 * n;
      break;
    case Symbology::kUpcA:
      if (rotation == 0) x += 2 * n;
      break;
    case Symbology::kEan8:
      if (rotation == 1) y += n;
      if (rotation == 2) x += n;
      if (rotation == 3) y -= n;
      break;
    // Only UPC-E reaches here, since the check above returned for any other symbology. A rotation
    // with no case leaves the origin unmoved.
    default:  // UPC-E
      if (rotation == 0) x += 2 * n;
      if (rotation == 3) y += n;
      break;
  }
}

long long PrintWidth(const PrnJobFormat& format) {
  const long long columns = format.Columns();
  // Example: 3 columns of 5000 with a gap of 200 give 15000 + 400 = 15400; one column adds no gap.
  return static_cast<long long>(platform::SaturateToInt(columns * format.label_width)) +
         platform::SaturateToInt((columns - 1) * format.column_gap);
}

void ToDots(const PrnJobFormat& format, int& x, int& y) {
  x = units::HimetricToDots(x, format.dpix);
  y = units::HimetricToDots(y, format.dpiy);
}

QueueMedia MediaOfQueue(const PrnJobFormat& format, std::optional<queue_settings::MediaTracking> tracking) {
  using queue_settings::MediaTracking;
  const int format_gap = units::HimetricToDots(format.row_gap, format.dpiy);
  // With no tracking given, a row gap of at least one dot means gap media, else continuous.
  const MediaTracking kind =
      tracking.value_or(format_gap > 0 ? MediaTracking::kGap : MediaTracking::kContinuous);
  QueueMedia media;
  // Continuous media keeps gap 0 whatever the row gap.
  if (kind == MediaTracking::kContinuous) return media;
  media.tracking = kind == MediaTracking::kGap ? QueueMedia::kGap : QueueMedia::kMark;
  media.gap = format_gap > 0 ? format_gap : kQueueMediaGapDots;
  return media;
}

platform::UString QueueSettingText(QueueSetting setting, int value) {
  const platform::UString number = platform::FromUtf8(std::to_string(value));
  // Only the three offsets show the number; kErrorReprint picks its text by whether value is 0,
  // and kApplicator ignores it.
  switch (setting) {
    case QueueSetting::kTopOffset:
      return u"标签顶部偏移 " + number + u" 点";
    case QueueSetting::kLeftOffset:
      return u"水平偏移 " + number + u" 点";
    case QueueSetting::kTearOff:
      return u"撕纸位置 " + number + u" 点";
    case QueueSetting::kErrorReprint:
      return value != 0 ? u"出错后重打标签" : u"出错后不重打标签";
    case QueueSetting::kApplicator:
      return u"打印模式 Applicator（贴标机）";
  }
  return {};
}

}  // namespace prn
