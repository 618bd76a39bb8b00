// Placement pieces the printer languages share: a point moved into a label
// column, the corner of an object's rectangle a rotated command starts
// from, and 0.01 mm turned to dots with the job's resolution.
#pragma once

#include <optional>

#include "engine/objects/draw_obj.h"
#include "engine/print/prn_processor.h"
#include "engine/printers/queue_label_settings.h"

namespace prn {

// Whether a language's column offset counts the label format's left margin
// (ZPL, TSPL, GPR, PPLB and TPCL do; EPL2 does not).
enum class LeftMargin { kCounted, kLeftOut };

// Moves a point (dots) into label column `column`: x by the page's left
// offset (and the label format's left margin when counted) plus the
// columns before it, y by the page's top offset. Sums are taken wide and
// held in the int range, so a damaged template cannot wrap a position.
void MoveToColumn(const PrnJobFormat& format, int& x, int& y, int column, LeftMargin margin);

// The corner dot of a rectangle (dots, right and bottom one past its last
// dot) a command rotated by `rotation` quarter turns starts from: 0
// left-top, 1 left-bottom, 2 right-bottom, 3 right-top; any other code
// (0, 0). The TSPL, EPL2, PPLB and TPCL manuals place an object at its
// point of origin, the dot its unturned upper-left corner starts on, and
// turn the object with that point: turned, the object still starts on
// that dot, so a corner on the right or bottom is the rectangle's last
// dot there, not the edge one past it.
LabelPoint RotatedCorner(const LabelRect& rect, int rotation);

// The start of an EAN-13, UPC-A, EAN-8 or UPC-E symbol as the EPL2, PPLB
// and TSPL barcode commands place it: with the printer's human-readable
// line under it the bars are 6 narrow modules shorter (and at rotation 2
// one module lower), and the origin moves past the symbol's guard area by
// symbology and rotation. Other symbologies are left as they are.
void PlaceEanUpc(int btype, int rotation, int narrow, bool readable, long long& x, long long& y,
                 long long& height);

// The print width of a row of labels (0.01 mm): every column and the gaps
// between them, each product held in the int range so the sum cannot
// overflow.
long long PrintWidth(const PrnJobFormat& format);

// A point or size from 0.01 mm to dots with the job's resolution.
void ToDots(const PrnJobFormat& format, int& x, int& y);

// The media a job for a print queue (no driver's settings) is sent for:
// the printer is always told the form length and the gap, so it never
// prints on whatever form it stored last.
struct QueueMedia {
  enum Tracking { kContinuous = 0, kGap = 1, kMark = 2 } tracking = kContinuous;
  int gap = 0;  // dots of the gap or mark; 0 for continuous media
};

// The gap or mark of media whose size the label format does not give, in
// dots: what the label printers' drivers send for a web gap.
inline constexpr int kQueueMediaGapDots = 24;

// The media of a job by the queue's media tracking (none: gap media when
// the label format has a row gap, else continuous, the format's own size)
// and the label format's row gap; a gap or mark the format does not give
// is kQueueMediaGapDots.
QueueMedia MediaOfQueue(const PrnJobFormat& format, std::optional<queue_settings::MediaTracking> tracking);

// The queue settings as the user is told of one a language cannot carry
// (CPrnProcessor::RefuseQueueSetting), with the queue's value.
enum class QueueSetting { kTopOffset, kLeftOffset, kTearOff, kErrorReprint, kApplicator };
platform::UString QueueSettingText(QueueSetting setting, int value = 0);

}  // namespace prn
