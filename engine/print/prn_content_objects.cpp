// Barcodes and texts in a print job: how each goes out (printer command,
// downloaded graphic, or bars and human-readable line split between the
// two) and the commands of those that the printer draws itself.
#include <algorithm>
#include <string>
#include <string_view>

#include "engine/data/label_no.h"
#include "engine/data/variable.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_text.h"
#include "engine/print/prn_processor.h"
#include "platform/base/muldiv.h"

namespace {

bool IsTwoDimensional(int btype) {
  return btype == 10 || btype == 11 || btype == 20 || btype == 21 || btype == 22 || btype == 25;
}

// The run of digits that ends a text (empty when it ends otherwise).
std::string_view TrailingDigits(std::string_view text) {
  size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  return text.substr(start);
}

}  // namespace

int CPrnProcessor::ClassifyContentObject(CDrawObj& object, int variation) {
  int c = variation;
  if (object.m_kind == CDrawObj::kText) {
    const CDrawText& text = static_cast<CDrawText&>(object);
    // Printer-resident text fields are not written by this system's
    // languages yet, so every text goes out as its rendered graphic (the
    // printed result is the same, drawn by the engine).
    object.m_outputMode = 1;
    if (text.m_type != 1 && c == 1) c = 2;
    return c;
  }
  CDrawBarcode& barcode = static_cast<CDrawBarcode&>(object);
  const int btype = barcode.m_btype;
  const bool native = QueryCapability(2, barcode.GetEffectiveType()) != 0;
  // No printer-resident face is chosen for the human-readable line here
  // (see the text above), so a line the printer does not draw itself under
  // its own barcode goes out as a graphic.
  switch (barcode.m_readable) {
    case 0:
    case 1:
      object.m_outputMode = native ? 0 : 1;
      break;
    case 2:
    case 3:
      object.m_outputMode = native ? 2 : 1;
      break;
    default:
      break;
  }
  if (IsTwoDimensional(btype) && object.m_outputMode != 0) object.m_outputMode = 1;
  const int module = platform::MulDiv(barcode.m_barwidth, format.dpix, 100000);
  // Wider modules than the printer draws: the whole symbol as a graphic
  // (bars as graphic with a printer-font line needs a resident face).
  if (module > QueryCapability(1, btype) && object.m_outputMode != 1) object.m_outputMode = 1;
  if ((barcode.m_fontStyle & 4) != 0 || (object.m_style & CDrawObj::kStyleMirrorMask) != 0)
    object.m_outputMode = 1;
  if (c == 1) {
    if (object.m_outputMode != 0) c = 2;
    if ((btype == 1 && barcode.m_stchar != 0) || btype == 9) c = 2;
    if (barcode.m_check != 0 &&
        (btype == 1 || btype == 4 || btype == 9 || btype == 12 || btype == 13 || btype == 19))
      c = 2;
    // The printer counts the last run of digits of the field's data. When
    // the Code 128 data written for the first label does not end in the
    // value's own number (a code-set switch such as ZPL's ">5" written as
    // digits right before it), the printer would count the switch along:
    // every label then carries its own value.
    if (c == 1 && btype == 2) {
      const CLabelNo first(0, 0, 0);
      const std::string value = barcode.GetLabelValueAnsi(&first);
      const std::string data =
          ConvertBarcodeData(value, (barcode.m_c128ean != 0 ? 110 : 100) + barcode.m_c128codeset);
      if (TrailingDigits(data) != TrailingDigits(value)) c = 2;
    }
  }
  return c;
}

void CPrnProcessor::EmitContentObject(CPrinter& sink, CDrawObj& object, const CLabelNo& label, int column,
                                      int mode) {
  if (object.m_kind != CDrawObj::kBarcode) return;
  CDrawBarcode& barcode = static_cast<CDrawBarcode&>(object);
  if (object.m_outputMode != 0 && object.m_outputMode != 2) return;
  platform::Rect whole, bars, text;
  barcode.GetOutputLayout(nullptr, &label, whole, bars, text, 0);
  if (object.m_outputMode == 2) {
    // The human-readable line as the graphic downloaded for this label.
    LabelPoint p = GetAnchorPoint(LabelRect{text.left, text.top, text.right, text.bottom}, 0);
    OffsetToColumn(p.x, p.y, column);
    const int key_column = object.m_variationClass != 0 && mode != 3 ? column : 0;
    const std::string name = MakeGraphicName(object.m_id, key_column);
    if (HasGraphic(name)) EmitGraphic(sink, p.x, p.y, name);
  }
  const platform::Rect& from = barcode.m_readable == 0 && object.m_outputMode == 0 ? whole : bars;
  LabelPoint p = GetAnchorPoint(LabelRect{from.left, from.top, from.right, from.bottom}, object.m_rotation);
  OffsetToColumn(p.x, p.y, column);
  PrnBarcodeField field;
  field.btype = barcode.m_btype;
  field.rotation = ((object.m_rotation % 4) + 4) % 4;
  field.module_width = barcode.m_barwidth;
  field.ratio = barcode.m_radio;
  field.bar_height = barcode.m_high;
  // The printer prints the line itself only when the object asks for it
  // in this form; a line drawn as a graphic is not doubled.
  field.readable = object.m_outputMode == 0 ? barcode.m_readable : 1;
  field.gs1 = barcode.m_c128ean != 0;
  field.code_set = barcode.m_c128codeset;
  field.value = barcode.GetLabelValueAnsi(&label);
  field.variation = object.m_variationClass == 1 && mode == 1 ? 1 : 0;
  if (!object.m_variables.empty() && object.m_variables[0] != nullptr)
    field.serial_increment = object.m_variables[0]->m_serialstep;
  EmitBarcode(sink, p.x, p.y, field, mode);
}
