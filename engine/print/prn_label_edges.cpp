// Objects at the label's edges. What a text or barcode puts on a label is
// judged by its ink, label by label, against the label as it leaves the
// printer: ink past an edge refuses the print, naming the edge. A straight
// line or plain box reaching past an edge goes out as the line commands of
// its part on the label; a graphic that reaches past one goes out cut to
// the label: a text's or barcode's with no ink there, a picture's, a
// diagonal line's or a rounded box's always. Both print what the driver's
// page draws of the object on the label.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/label_units.h"
#include "engine/core/text_codecs.h"
#include "engine/data/label_no.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_rect.h"
#include "engine/print/prn_processor.h"
#include "platform/base/muldiv.h"

namespace {

// The label's edges clockwise from the left, as the reason names them.
constexpr const char16_t* kEdgeNames[] = {u"左", u"上", u"右", u"下"};

// The box of the dark pixels of a bitmap (pixels, right and bottom one
// past the last); empty when it has none.
LabelRect InkBounds(const platform::MonoBitmap& bits) {
  LabelRect ink;
  bool any = false;
  const int row_bytes = (bits.width() + 7) / 8;
  for (int y = 0; y < bits.height(); ++y) {
    const std::uint8_t* row = bits.row(y);
    // Most rows of a text or a symbol's margin are paper: a byte of eight
    // light pixels is passed over whole.
    for (int b = 0; b < row_bytes; ++b) {
      if (row[b] == 0xFF) continue;
      for (int x = b * 8; x < std::min(bits.width(), b * 8 + 8); ++x) {
        if (!bits.IsDark(x, y)) continue;
        ink = any ? LabelRect{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                              std::max(ink.bottom, y + 1)}
                  : LabelRect{x, y, x + 1, y + 1};
        any = true;
      }
    }
  }
  return ink;
}

// A rectangle moved by (dx, dy), held in the int range.
LabelRect Moved(const LabelRect& r, int dx, int dy) {
  const auto at = [](int v, int d) { return platform::SaturateToInt(static_cast<long long>(v) + d); };
  return {at(r.left, dx), at(r.top, dy), at(r.right, dx), at(r.bottom, dy)};
}

// The part of a rectangle inside another; empty when they do not meet.
LabelRect Intersection(const LabelRect& a, const LabelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool Contains(const LabelRect& outer, const LabelRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool JudgedByInk(const CDrawObj& object) {
  return object.m_kind == CDrawObj::kText || object.m_kind == CDrawObj::kBarcode;
}

}  // namespace

LabelRect CPrnProcessor::LabelFrameDots() const {
  return {0, 0, units::HimetricToDots(format.label_width, format.dpix),
          units::HimetricToDots(format.label_height, format.dpiy)};
}

bool CPrnProcessor::RefusePastEdge(CPrinter& sink, const CDrawObj& object, const CLabelNo& label,
                                   const LabelRect& drawn) {
  if (drawn.IsEmpty()) return false;
  // The label's far edges fall inside a dot as often as not (60 mm at 203
  // dpi is 479.49 dots): the driver's page shows the part of that dot on
  // the label, and an object's own dots are rounded from its place, so one
  // flush with the edge may reach into it. Ink past the edge is ink in a
  // dot wholly off the label.
  const LabelRect frame{0, 0, units::HimetricToDotsReached(format.label_width, format.dpix),
                        units::HimetricToDotsReached(format.label_height, format.dpiy)};
  const bool past[] = {(drawn.left < frame.left), (drawn.top < frame.top), (drawn.right > frame.right),
                       (drawn.bottom > frame.bottom)};
  platform::UString edges;
  for (int edge = 0; edge < 4; ++edge) {
    if (!past[edge]) continue;
    // The edge as the template shows the label: the job's label is the
    // template's turned by rotated_ quarter turns, which moved each edge
    // that many places clockwise.
    if (!edges.empty()) edges += u"、";
    edges += kEdgeNames[(edge - rotated_ % 4 + 4) % 4];
  }
  if (edges.empty()) return false;
  platform::UString why = object.m_kind == CDrawObj::kBarcode ? u"条码" : u"文字";
  why += u"超出了标签的" + edges + u"边";
  // A value that changes from label to label may run past on a later label
  // only: which one is said.
  if (object.m_variationClass != 0)
    why += u"（第 " + platform::FromUtf8(std::to_string(static_cast<long long>(label.m_label) + 1)) +
           u" 张标签）";
  RefuseObjectValue(sink, object, why);
  return true;
}

void CPrnProcessor::LayOutBarcodeValue(CDrawBarcode& barcode, const platform::UString& value,
                                       std::string& bytes, platform::Rect& whole, platform::Rect& bars,
                                       platform::Rect& text) {
  // For a field the printer draws, the value's ANSI bytes, converted once,
  // both size the symbol and go out as the field's data.
  const bool sends_field = barcode.m_outputMode != 3;
  if (sends_field)
    WideToAnsiCString(value, bytes);
  else
    bytes.clear();
  barcode.GetValueLayout(nullptr, value, sends_field ? &bytes : nullptr, whole, bars, text);
}

std::optional<LabelRect> CPrnProcessor::GraphicPartOnLabel(CPrinter& sink, CDrawObj& object,
                                                           const CLabelNo& label,
                                                           const platform::MonoBitmap& bits) {
  const LabelRect whole{0, 0, bits.width(), bits.height()};
  // Where the label body recalls the graphic: the object's place on the
  // label, or for a barcode printed in two parts the place of its part.
  LabelRect place;
  if (object.m_kind == CDrawObj::kBarcode && (object.m_outputMode == 2 || object.m_outputMode == 3)) {
    platform::UString value;
    object.ReadLabelValue(&label, value);
    std::string bytes;
    platform::Rect all, bars, text;
    LayOutBarcodeValue(static_cast<CDrawBarcode&>(object), value, bytes, all, bars, text);
    // The line goes out as a graphic in mode 2, the bars in mode 3.
    const platform::Rect& part = object.m_outputMode == 2 ? text : bars;
    place = {part.left, part.top, part.right, part.bottom};
  } else {
    place = object.GetBoundsForDC(nullptr, &label);
  }
  const LabelRect frame = LabelFrameDots();
  const LabelRect extent = Moved(whole, place.left, place.top);
  if (Contains(frame, extent)) return whole;
  // A line, box or picture is cut at the edges as the driver's page cuts
  // it; a text or barcode only when none of its ink is past them.
  if (JudgedByInk(object) &&
      RefusePastEdge(sink, object, label, Moved(InkBounds(bits), place.left, place.top)))
    return std::nullopt;
  // The part of the bitmap on the label goes out, where it stands (empty
  // when nothing of it is on the label).
  const LabelRect on = Intersection(extent, frame);
  if (on.IsEmpty()) return LabelRect{};
  return Moved(on, -place.left, -place.top);
}

bool CPrnProcessor::LiesOnLabel(const CDrawObj& object) const {
  return object.IsInsideRect({0, 0, format.label_width, format.label_height});
}

bool CPrnProcessor::CutByCommands(const CDrawObj& object) {
  if (object.m_kind == CDrawObj::kLine) {
    const int way = static_cast<const CDrawLine&>(object).m_way;
    return way == CDrawLine::kVertical || way == CDrawLine::kHorizontal;
  }
  if (object.m_kind == CDrawObj::kRect) {
    const CDrawRect& rect = static_cast<const CDrawRect&>(object);
    return rect.m_shape == CDrawRect::kShapeRect && rect.m_fill == 0;
  }
  return false;
}

void CPrnProcessor::EmitLineOrBox(CPrinter& sink, CDrawObj& object, const CLabelNo& label, int placement) {
  const LabelRect r = object.GetBoundsForDC(nullptr, &label);
  const LabelRect frame = LabelFrameDots();
  const bool line = object.m_kind == CDrawObj::kLine;
  // A line or box command's place and size: the rectangle's corner moved
  // into the column, its size in the language's units.
  struct Placed {
    LabelPoint at;
    int width = 0;
    int height = 0;
  };
  const auto place = [&](const LabelRect& rect) {
    Placed placed{GetAnchorPoint(rect, 0), rect.Width(), rect.Height()};
    OffsetToColumn(placed.at.x, placed.at.y, placement);
    AdjustPoint(placed.width, placed.height);
    return placed;
  };
  if (LiesOnLabel(object) || Contains(frame, r)) {
    const Placed whole = place(r);
    if (line) {
      EmitLine(sink, whole.at.x, whole.at.y, whole.width, whole.height,
               static_cast<const CDrawLine&>(object).m_way);
    } else {
      EmitBox(sink, whole.at.x, whole.at.y, whole.width, whole.height,
              static_cast<const CDrawRect&>(object).m_lineWidth);
    }
    return;
  }
  // Past an edge a line or box command would print whole, on the next
  // label of the row or not at all: what the driver's page draws on the
  // label goes out as solid bars cut at its edges. A line is one bar. A box
  // is its four sides, inside its rectangle as the box command and the
  // page both draw them (the top and bottom sides across its width, the
  // left and right between them); a side wholly off the label is left out.
  LabelRect bars[4] = {r};
  int count = 1;
  if (!line) {
    const int line_width = static_cast<const CDrawRect&>(object).m_lineWidth;
    // A side is at least one dot wide.
    const int bx = std::max(1, units::HimetricToDots(line_width, format.dpix));
    const int by = std::max(1, units::HimetricToDots(line_width, format.dpiy));
    const auto moved = [](int edge, int dots) {
      return platform::SaturateToInt(static_cast<long long>(edge) + dots);
    };
    const int inner_top = moved(r.top, by), inner_bottom = moved(r.bottom, -by);
    bars[0] = {r.left, r.top, r.right, inner_top};
    bars[1] = {r.left, inner_bottom, r.right, r.bottom};
    bars[2] = {r.left, inner_top, moved(r.left, bx), inner_bottom};
    bars[3] = {moved(r.right, -bx), inner_top, r.right, inner_bottom};
    count = 4;
  }
  for (int i = 0; i < count; ++i) {
    const LabelRect cut = Intersection(bars[i], frame);
    if (cut.IsEmpty()) continue;
    // Each bar is sent as the line its shape is: a line command widens a
    // line shorter than its thickness to a square.
    const Placed part = place(cut);
    EmitLine(sink, part.at.x, part.at.y, part.width, part.height,
             cut.Width() >= cut.Height() ? CDrawLine::kHorizontal : CDrawLine::kVertical);
  }
}
