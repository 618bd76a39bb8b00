// Barcodes and texts in a print job: how each goes out (printer command,
// downloaded graphic, or bars and human-readable line split between the
// two) and the commands of the parts the printer draws itself: barcodes,
// texts in the printer's resident fonts and barcodes' human-readable lines.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/symbology.h"
#include "engine/core/text_codecs.h"
#include "engine/data/label_no.h"
#include "engine/data/script_engine.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_text.h"
#include "engine/print/prn_processor.h"
#include "engine/print/prn_text_layout.h"
#include "platform/base/muldiv.h"

namespace {

LabelRect ToLabelRect(const platform::Rect& r) {
  return LabelRect{r.left, r.top, r.right, r.bottom};
}

int QuarterTurns(int rotation) {
  return ((rotation % 4) + 4) % 4;
}

// The run of digits that ends a text (empty when it ends otherwise).
std::string_view TrailingDigits(std::string_view text) {
  size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  return text.substr(start);
}

}  // namespace

platform::UString CPrnProcessor::PrinterBarcodeRefusal(const CDrawBarcode& barcode,
                                                       const platform::UString& value) {
  // The printers' Code 128 commands take ASCII alone (FNC4 characters
  // would need the code page the scanner assumes): a character beyond it,
  // a Chinese one above all, would go out as the system code page's bytes
  // and scan as other text, or be refused by the printer.
  if (barcode.GetSymbology() == Symbology::kCode128 &&
      std::any_of(value.begin(), value.end(), [](char16_t c) { return c > 0x7F; }))
    return u"Code 128 条码只能编码 ASCII 字符，值中有汉字或其他字符";
  return {};
}

void CPrnProcessor::NoteRefusal(const CDrawObj& object, platform::UStringView why) {
  const platform::UString name =
      object.m_name.empty() ? platform::Format(u"#%d", object.m_id) : object.m_name.str();
  refused_value_ = u"对象“" + name + u"”的值无法打印：" + platform::UString(why);
}

bool CPrnProcessor::NoteFailedScript(const CDrawObj& object) {
  platform::UString why;
  if (!script_running_ || !script_ || !script_->TakeVariableFailure(why)) return false;
  NoteRefusal(object, why);
  return true;
}

void CPrnProcessor::RefuseObjectValue(CPrinter& sink, const CDrawObj& object, platform::UStringView why) {
  NoteRefusal(object, why);
  sink.Abort(platform::ToUtf8(refused_value_));
}

bool CPrnProcessor::RefuseSymbolError(CPrinter& sink, const CDrawObj& object, std::int32_t error) {
  // A value too long for the symbology or with a character outside its
  // set: the printer would draw no symbol either, and the label would go
  // out without it. (An object's own settings out of range are the
  // template's, drawn as they always were.)
  if (error != kBarcodeErrLength && error != kBarcodeErrCharacter) return false;
  RefuseObjectValue(sink, object, platform::FromUtf8(BarcodeErrorText(error)));
  return true;
}

void CPrnProcessor::NoteRefusedValue(const CPrinter& sink, const CDrawObj& object) {
  // A language refused a byte of the value that its commands cannot carry
  // (a job ended for anything else, too many counters, names no value).
  if (sink.value_refused() && refused_value_.empty())
    NoteRefusal(object, u"含有打印机语言无法发送的字符（" + platform::FromUtf8(sink.error()) + u"）");
}

const CMVFont* CPrnProcessor::FindJobFont(platform::UStringView face) const {
  if (document_ == nullptr || face.empty()) return nullptr;
  return document_->m_fonts.FindFont(face);
}

bool CPrnProcessor::IsResidentFace(platform::UStringView face) const {
  const CMVFont* font = FindJobFont(face);
  return font != nullptr && !font->IsOutlineFont();
}

PrnTextField CPrnProcessor::MakeTextField(const CDrawObj& object, platform::UStringView face, int size,
                                          int ratio, int print_mode) const {
  PrnTextField field;
  field.rotation = QuarterTurns(object.m_rotation);
  const FontResolution resolution{format.dpix, format.dpiy};
  const int language = document_ != nullptr ? document_->m_pageFormat.m_lang : 0;
  const CPrnFontCells::Cell* cell = font_cells_.Find(face, size, ratio, resolution, language);
  if (cell == nullptr) cell = &font_cells_.Keep(face, size, ratio, resolution, language, FindJobFont(face));
  if (cell->resident) {
    field.font_code = cell->font_code;
    field.cell_width = cell->cell_width;
    field.cell_height = cell->cell_height;
    field.base_width = cell->base_width;
    field.base_height = cell->base_height;
    field.scale_kind = cell->scale_kind;
  }
  field.variation = object.m_variationClass == 1 && print_mode == kPrintCounter ? 1 : 0;
  field.serial_increment = SerialIncrementOf(object);
  return field;
}

PrnStoredField CPrnProcessor::StoredFieldOf(CDrawObj& object, int print_mode) {
  PrnStoredField stored;
  if (!format.form_prefix) return stored;
  stored.keyboard_variable = object.IsPrinterVariableField();
  const bool counter = object.m_variationClass == 1 && print_mode == kPrintCounter;
  if (!stored.keyboard_variable && !counter) return stored;
  const int before = stored_field_counter;
  stored.number = object.AssignPrinterFieldNumber(stored_field_counter);
  stored.first = stored_field_counter != before;
  stored.prompt = WideToAnsiCString(object.GetPrinterFieldPrompt());
  return stored;
}

int CPrnProcessor::SerialIncrementOf(const CDrawObj& object) const {
  if (object.m_variables.empty() || object.m_variables[0] == nullptr) return 1;
  const CVariable& variable = *object.m_variables[0];
  // The counter steps once per printed row: the step of every label column
  // of the row (the printer repeats each value by the row's copies itself).
  if (document_ != nullptr && document_->m_currentLayer != nullptr)
    return variable.GetPrinterSerialIncrement(document_->m_currentLayer->m_labelFormat, 1);
  return variable.m_serialstep;
}

int CPrnProcessor::ClassifyContentObject(CDrawObj& object, int variation) {
  int c = variation;
  // The counter starts from the first label's value, as the object's field
  // data: a value the counter command would misread goes out whole on each
  // label instead, as escaped field data.
  const CLabelNo first(0, 0, 0);
  if (c == 1 && !IsPrinterCounterValue(CounterKind(), object.GetLabelValueAnsi(&first))) c = 2;
  if (object.m_kind == CDrawObj::kText) {
    const CDrawText& text = static_cast<CDrawText&>(object);
    // Text in one of the printer's own fonts is a printer command; any
    // other face is drawn by the engine and sent as a graphic. So is
    // inverse text: a printer font field has no dark box of its own, and
    // the text would print without it.
    object.m_outputMode =
        IsResidentFace(text.m_facename) && (text.m_fontStyle & CDrawText::kFontInverse) == 0 ? 0 : 1;
    if (text.m_type != 1 && c == 1) c = 2;
    return c;
  }
  CDrawBarcode& barcode = static_cast<CDrawBarcode&>(object);
  const Symbology symbology = barcode.GetSymbology();
  const SymbologyInfo* info = barcode.GetSymbologyInfo();
  const bool native = QueryCapability(kCapPrinterDrawsSymbology, barcode.GetEffectiveType()) != 0;
  const CMVFont* font = FindJobFont(barcode.m_facename);
  const bool resident = font != nullptr && !font->IsOutlineFont();
  switch (barcode.m_readable) {
    case 0:
      if (native) {
        object.m_outputMode = 0;
      } else if (symbology == Symbology::kPdf417) {
        object.m_outputMode = 1;
      } else {
        object.m_outputMode = resident ? 3 : 1;
      }
      break;
    case 1:
      object.m_outputMode = native ? 0 : 1;
      break;
    case 2:
    case 3:
      if (!resident) {
        object.m_outputMode = native ? 2 : 1;
      } else {
        object.m_outputMode = native ? 0 : 3;
      }
      break;
    default:
      break;
  }
  if (barcode.IsMatrixKind() && object.m_outputMode != 0) object.m_outputMode = 1;
  // Saturated, so that a module too wide for any int still counts as wider
  // than the printer draws.
  const int module = platform::SaturatingMulDiv(barcode.m_barwidth, format.dpix, kModuleUnitsPerInch);
  if (module > QueryCapability(kCapLargestPrinterModule, barcode.m_btype)) {
    // Wider modules than the printer draws: the bars become a graphic. Their
    // human-readable line can stay printer text only in a resident face;
    // otherwise the whole object is one graphic, so the line is not lost.
    if (object.m_outputMode == 0) object.m_outputMode = barcode.m_readable == 1 || resident ? 3 : 1;
    if (object.m_outputMode == 2) object.m_outputMode = 1;
  }
  if ((barcode.m_fontStyle & CDrawBarcode::kFontReverse) != 0 ||
      (object.m_style & CDrawObj::kStyleMirrorMask) != 0)
    object.m_outputMode = 1;
  if (c == 1) {
    if (object.m_outputMode != 0) c = 2;
    // Values the printer does not count on its own: Code 39 shown with its
    // start and stop characters, Codabar with its start and stop letters, and
    // a value with a check character the object appends.
    if ((symbology == Symbology::kCode39 && barcode.m_stchar != 0) || symbology == Symbology::kCodabar) c = 2;
    if (barcode.m_check != 0 && info != nullptr && info->check_setting) c = 2;
    // The printer counts the last run of digits of the field's data. When
    // the Code 128 data written for the first label does not end in the
    // value's own number (a code-set switch such as ZPL's ">5" written as
    // digits right before it), the printer would count the switch along:
    // every label then carries its own value.
    if (c == 1 && symbology == Symbology::kCode128) {
      const std::string value = barcode.GetLabelValueAnsi(&first);
      const std::string data = ConvertBarcodeData(value, barcode.Code128SetType());
      if (TrailingDigits(data) != TrailingDigits(value)) c = 2;
    }
  }
  return c;
}

void CPrnProcessor::EmitRecalledGraphic(CPrinter& sink, const CDrawObj& object, const LabelRect& rect,
                                        int placement, int column, int mode) {
  const int key_column = object.m_variationClass != 0 && mode != 3 ? column : 0;
  const std::string name = MakeGraphicName(object.m_id, key_column);
  const auto downloaded = downloaded_.find(name);
  if (downloaded == downloaded_.end()) return;
  // A graphic cut to the label stands where its part stood.
  LabelPoint p = GetAnchorPoint(rect, 0);
  p.x = platform::SaturateToInt(static_cast<long long>(p.x) + downloaded->second.x);
  p.y = platform::SaturateToInt(static_cast<long long>(p.y) + downloaded->second.y);
  OffsetToColumn(p.x, p.y, placement);
  EmitGraphic(sink, p.x, p.y, name);
}

bool CPrnProcessor::EmitPrinterText(CPrinter& sink, const CDrawObj& object, const CLabelNo& label,
                                    const LabelRect& rect, int placement, const PrnTextField& field,
                                    const std::string& text, int mode) {
  if (RefusePastEdge(sink, object, label, rect)) return false;
  LabelPoint p = GetAnchorPoint(rect, field.rotation);
  OffsetToColumn(p.x, p.y, placement);
  EmitTextField(sink, p.x, p.y, field, text, mode);
  return true;
}

void CPrnProcessor::EmitTextObject(CPrinter& sink, CDrawText& text, const CLabelNo& label,
                                   const platform::UString& value, int placement, int mode) {
  if (text.m_outputMode != 0) return;
  PrnTextField field = MakeTextField(text, text.m_facename, text.m_height, text.m_fontWidth, mode);
  field.stored = StoredFieldOf(text, mode);
  field.clock = ClockFieldOf(text);
  // The value the label body read for this label: the bounds need not
  // read it again.
  const LabelRect r = text.GetDotBoundsOfValue(value);
  if (text.m_type == CDrawText::kTypeArc) return;  // arcs need outline glyphs; never mode 0
  if (text.m_type != CDrawText::kTypeLines) {
    WideToAnsiCString(value, text_bytes_);
    EmitPrinterText(sink, text, label, r, placement, field, text_bytes_, mode);
    return;
  }
  // The lines the bounds just broke the value into; without kept layouts,
  // laid out into a list whose room serves every block of every label.
  const CTextLineList* kept_lines = text.KeptLinesOfValue(value);
  if (kept_lines == nullptr) {
    text.LayoutLinesOfValue(text_lines_, value);
    kept_lines = &text_lines_;
  }
  const CTextLineList& lines = *kept_lines;
  LabelRect line_rect;
  for (size_t i = 0; i < lines.size(); ++i) {
    const CTextLineData& line = lines[i];
    const int s = PrnTextLineSpacing(text.m_spactype, line.height, text.m_spacing, format.dpiy);
    line_rect = PrnTextLineRect(r, field.rotation, text.m_align, static_cast<int>(i), line.width, line.height,
                                s, line_rect);
    if (line.text.empty()) continue;
    WideToAnsiCString(line.text, text_bytes_);
    if (!EmitPrinterText(sink, text, label, line_rect, placement, field, text_bytes_, mode)) return;
  }
}

void CPrnProcessor::EmitContentObject(CPrinter& sink, CDrawObj& object, const CLabelNo& label,
                                      const platform::UString& value, int column, int mode) {
  const int placement = format.Placement(column);
  if (object.m_kind == CDrawObj::kText) {
    EmitTextObject(sink, static_cast<CDrawText&>(object), label, value, placement, mode);
    return;
  }
  if (object.m_kind != CDrawObj::kBarcode) return;
  CDrawBarcode& barcode = static_cast<CDrawBarcode&>(object);
  const int output = object.m_outputMode;
  if (output != 0 && output != 2 && output != 3) return;
  platform::Rect whole, bars, text;
  // The label body read the label's value once: the layout and the lines
  // are worked out from it, not read again.
  const bool sends_field = output != 3;
  if (sends_field) {
    const platform::UString why = PrinterBarcodeRefusal(barcode, value);
    if (!why.empty()) {
      RefuseObjectValue(sink, object, why);
      return;
    }
  }
  std::string bytes;
  LayOutBarcodeValue(barcode, value, bytes, whole, bars, text);
  if (sends_field && (bars.right <= bars.left || bars.bottom <= bars.top) &&
      RefuseSymbolError(sink, object, barcode.SymbolErrorOf(value)))
    return;
  // What the printer draws itself: the bars, and the line unless it goes
  // out as a graphic (mode 2, judged with its graphic) or as printer text
  // (mode 3, judged as it is written).
  if (sends_field && RefusePastEdge(sink, object, label, ToLabelRect(output == 0 ? whole : bars))) return;
  const int readable = barcode.m_readable;
  const bool line_as_text =
      (output == 0 && (readable == 2 || readable == 3 ||
                       (readable == 0 && QueryCapability(kCapSeparateReadableText, 0) == 1 &&
                        !barcode.m_facename.empty()))) ||
      (output == 3 && readable != 1 && readable >= 0 && readable <= 3);
  if (output == 3) {
    // The line in a resident font, the bars as this label's graphic.
    if (line_as_text) {
      PrnTextField field =
          MakeTextField(barcode, barcode.m_facename, barcode.m_height, barcode.m_width, mode);
      field.stored = StoredFieldOf(barcode, mode);
      if (!EmitPrinterText(sink, object, label, ToLabelRect(text), placement, field,
                           barcode.HumanReadableAnsiOf(value), mode))
        return;
    }
    EmitRecalledGraphic(sink, object, ToLabelRect(bars), placement, column, mode);
    return;
  }
  if (output == 2 && (readable == 2 || readable == 3)) {
    // The human-readable line as the graphic downloaded for this label.
    EmitRecalledGraphic(sink, object, ToLabelRect(text), placement, column, mode);
  }
  const platform::Rect& from = readable == 0 && output == 0 ? whole : bars;
  LabelPoint p = GetBarcodeAnchor(ToLabelRect(from), object.m_rotation, barcode.m_btype);
  OffsetToColumn(p.x, p.y, placement);
  PrnBarcodeField field;
  field.btype = barcode.m_btype;
  field.rotation = QuarterTurns(object.m_rotation);
  field.module_width = barcode.m_barwidth;
  field.ratio = barcode.m_radio;
  field.bar_height = barcode.m_high;
  // The printer prints the line itself only when the object asks for it
  // in this form; a line sent separately is not doubled.
  field.readable = output == 0 ? readable : 1;
  field.gs1 = barcode.m_c128ean != 0;
  field.code_set = barcode.m_c128codeset;
  // A symbol that carries bytes (QR Code, PDF417, Data Matrix) carries
  // those of the template's code page, as it is drawn on screen and as a
  // graphic; the others carry the system code page's.
  const SymbologyInfo* info = barcode.GetSymbologyInfo();
  if (info != nullptr && info->entry != nullptr && info->entry->input == SymbolInput::kBytes)
    WideToCodePageString(value, bytes, static_cast<unsigned>(barcode.m_codepage));
  field.value = std::move(bytes);
  field.variation = object.m_variationClass == 1 && mode == kPrintCounter ? 1 : 0;
  field.serial_increment = SerialIncrementOf(object);
  field.stored = StoredFieldOf(object, mode);
  field.matrix.pdf417_rows = barcode.m_p4172rows;
  field.matrix.pdf417_columns = barcode.m_p417cols;
  field.matrix.pdf417_level = barcode.m_p417ecc;
  field.matrix.pdf417_truncated = barcode.m_p417t != 0;
  field.matrix.qr_level = barcode.m_qrecc;
  EmitBarcode(sink, p.x, p.y, field, mode);
  if (output == 0 && line_as_text) {
    PrnTextField line = MakeTextField(barcode, barcode.m_facename, barcode.m_height, barcode.m_width, mode);
    line.stored = StoredFieldOf(barcode, mode);
    EmitPrinterText(sink, object, label, ToLabelRect(text), placement, line,
                    barcode.HumanReadableAnsiOf(value), mode);
  }
}
