// The body of one label: its script events, the graphics steps that render
// and download the objects going out as one-bit graphics, and each job
// object turned into the language's commands by its output mode.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/text_codecs.h"
#include "engine/data/label_no.h"
#include "engine/data/print_value_pass.h"
#include "engine/data/script_engine.h"
#include "engine/data/script_events.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/objects/draw_barcode.h"
#include "engine/objects/draw_picture.h"
#include "engine/objects/draw_rfid.h"
#include "engine/objects/draw_text.h"
#include "engine/print/prn_command_text.h"
#include "engine/print/prn_processor.h"
#include "platform/base/muldiv.h"
#include "platform/gdi/bitmap_handle.h"

namespace {

// Appends ints to a layout shape as their bytes: shapes are only compared.
void AppendShapeInts(std::string& shape, std::initializer_list<int> values) {
  for (const int v : values) shape.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Overwrites a password's characters before its memory is released.
void Wipe(std::string& text) {
  std::fill(text.begin(), text.end(), '\0');
  text.clear();
}

}  // namespace

PrnRfidField::~PrnRfidField() {
  Wipe(access_new);
  Wipe(access_old);
  Wipe(kill_password);
}

PrnClockField CPrnProcessor::ClockFieldOf(const CDrawObj& object) {
  PrnClockField clock;
  if (QueryCapability(kCapPrinterClock, 0) == 0 || object.m_variables.size() != 1) return clock;
  const CVariable* variable = object.m_variables.front();
  if (variable == nullptr || variable->m_usertc != 1) return clock;
  if (variable->m_kind != CVariable::kDate && variable->m_kind != CVariable::kTime) return clock;
  clock.used = true;
  clock.date = variable->m_kind == CVariable::kDate;
  clock.format = variable->m_rtctype;
  clock.offset_seconds = variable->m_datatimeoffect;
  return clock;
}

PrnRfidField CPrnProcessor::MakeRfidField(CDrawRfid& rfid, const CLabelNo& label, int mode) {
  PrnRfidField field;
  field.data_type = rfid.m_dataType;
  field.start_block = rfid.m_startBlock;
  field.data_field = rfid.m_dataField;
  // The first kill code says whether the kill password is written, the
  // second is the kill password's lock; the EPC codes lock the four memory
  // banks.
  field.kill_lock = rfid.m_kill[0] == 1;
  field.locks[0] = rfid.m_kill[1];
  std::copy(std::begin(rfid.m_epc), std::end(rfid.m_epc), field.locks + 1);
  field.access_new = WideToAnsiCString(rfid.GetPassword(CDrawRfid::kAccessNew));
  field.access_old = WideToAnsiCString(rfid.GetPassword(CDrawRfid::kAccessOld));
  field.kill_password = WideToAnsiCString(rfid.GetPassword(CDrawRfid::kKill));
  field.value = WideToAnsiCString(rfid.GetLabelValue(&label));
  field.variation = rfid.m_variationClass == 1 && mode == kPrintCounter ? 1 : 0;
  field.serial_increment = SerialIncrementOf(rfid);
  field.stored = StoredFieldOf(rfid, mode);
  field.clock = ClockFieldOf(rfid);
  return field;
}

CLabelNo CPrnProcessor::LabelPosition(int label_number) const {
  CLabelNo label(label_number, 0, 0);
  MapLabelIndex(label_number, label.m_record, label.m_copy);
  return label;
}

void CPrnProcessor::AdjustPoint(int&, int&) {}

LabelPoint CPrnProcessor::GetAnchorPoint(const LabelRect&, int) {
  return {};
}

LabelPoint CPrnProcessor::GetBarcodeAnchor(const LabelRect& rect, int rotation, int) {
  return GetAnchorPoint(rect, rotation);
}

void CPrnProcessor::BeginLabelScript(int page, int row, int column, const CLabelNo& label) {
  if (!script_running_ || !script_ || document_ == nullptr) return;
  CScriptEngine& engine = *script_;
  engine.m_page = page;
  engine.m_row = row;
  engine.m_column = column;
  engine.m_copy = format.Copies();
  if (IsGroupedPrintMode(print_mode) && label.m_record >= 0 &&
      label.m_record < static_cast<int>(record_groups.size()))
    engine.m_copy = record_groups[static_cast<size_t>(label.m_record)].count;
  engine.m_labelNo = label.m_record + 1;
  // V_PRINTTOTAL counts on from the run's print total by record.
  const int base = engine.m_printTotal;
  engine.m_printTotal = platform::SaturateToInt(static_cast<long long>(base) + label.m_record);
  BeginScriptLabel(engine, *document_, label);
  engine.m_printTotal = base;
}

void CPrnProcessor::EndLabelScript() {
  if (script_running_ && script_) EndScriptLabel(*script_);
}

bool CPrnProcessor::NoteFailedPicture(CDrawObj& object) {
  // A group drawn through the driver draws its pictures itself.
  if (std::vector<std::unique_ptr<CDrawObj>>* children = object.ChildObjects()) {
    return std::any_of(children->begin(), children->end(), [this](const std::unique_ptr<CDrawObj>& child) {
      return child && NoteFailedPicture(*child);
    });
  }
  if (object.m_kind != CDrawObj::kPicture) return false;
  const platform::UString& why = static_cast<const CDrawPicture&>(object).DrawFailure();
  if (why.empty()) return false;
  NoteRefusal(object, why);
  return true;
}

void CPrnProcessor::GraphicsStep(CPrinter& sink, GraphicsSet which, int label_number, int column) {
  const CLabelNo label = LabelPosition(label_number);
  for (CDrawObj* object : job_objects_) {
    if (sink.failed()) return;  // nothing rendered now would be sent
    if (object->m_outputMode == 0) continue;
    const bool constant = object->m_variationClass == 0;
    if (constant != (which == kConstantGraphics)) continue;
    const std::string name = MakeGraphicName(object->m_id, column);
    const platform::UniqueBitmap bitmap = object->RenderBitmap(&label, 0);
    if (NoteFailedScript(*object) || NoteFailedPicture(*object)) {
      sink.Abort(platform::ToUtf8(refused_value()));
      return;
    }
    const platform::MonoBitmap* bits = bitmap != nullptr ? bitmap->mono() : nullptr;
    if (bits != nullptr && !bits->empty()) {
      // A text or barcode whose ink runs past the label ends the job; one
      // whose bitmap only reaches past it goes out cut to the label.
      const std::optional<LabelRect> part = GraphicPartOnLabel(sink, *object, label, *bits);
      if (!part) return;
      if (part->IsEmpty()) {
        ForgetGraphic(name);
      } else if (part->Width() == bits->width() && part->Height() == bits->height()) {
        DownloadGraphic(sink, name, *bits);
        RememberGraphic(name, {});
      } else {
        platform::MonoBitmap on_label(part->Width(), part->Height());
        on_label.BitBlt(0, 0, part->Width(), part->Height(), *bits, part->left, part->top,
                        platform::RasterOp::kSrcCopy);
        DownloadGraphic(sink, name, on_label);
        RememberGraphic(name, {part->left, part->top});
      }
    } else {
      // A barcode whose value no symbol can hold would be left off the
      // label: the print is refused instead, naming it.
      if (object->m_kind == CDrawObj::kBarcode) {
        platform::UString value;
        object->ReadLabelValue(&label, value);
        if (!value.empty() &&
            RefuseSymbolError(sink, *object, static_cast<CDrawBarcode*>(object)->SymbolErrorOf(value)))
          return;
      }
      // No bitmap for this label: the object is left out of the labels that
      // follow rather than recalling a stale or missing graphic.
      ForgetGraphic(name);
    }
  }
}

bool CPrnProcessor::MayReplay(int mode) const {
  return ReplaysObjectCommands() && !script_running_ && !format.form_prefix && mode != kPrintCounter;
}

bool CPrnProcessor::IsReplayable(const CDrawObj& object) {
  // An object whose value changes from label to label is kept too: its
  // value is compared, or its commands are written with the new value's
  // data when only that differs. Its counter fields are not printed in a
  // job that replays, and its commands read nothing else of the label.
  if (object.m_outputMode != 0) return false;
  switch (object.m_kind) {
    case CDrawObj::kLine:
    case CDrawObj::kRect:
      return true;
    case CDrawObj::kBarcode:
    case CDrawObj::kText:
      return !ClockFieldOf(object).used;
    default:
      return false;
  }
}

void CPrnProcessor::FillReplayContext(CPrnObjectReplay::JobContext& context) const {
  context.format = format;
  context.job = job;
  context.print_mode = print_mode;
  const CPageFormat* page = document_ != nullptr ? &document_->m_pageFormat : nullptr;
  context.page_dpix = page != nullptr ? page->m_dpix : 0;
  context.page_dpiy = page != nullptr ? page->m_dpiy : 0;
  context.page_language = page != nullptr ? page->m_lang : 0;
  context.page_flags = page != nullptr ? page->m_set : 0;
  const CLabelLayer* layer = document_ != nullptr ? document_->m_currentLayer : nullptr;
  if (layer != nullptr) {
    context.label_format = layer->m_labelFormat;
  } else {
    context.label_format = LabelFormatFields{};
  }
}

void CPrnProcessor::AppendValueField(std::string&, CDrawObj&, const platform::UString&, const std::string&,
                                     CPrnObjectReplay::ValueField) {}

void CPrnProcessor::NoteValueField(std::size_t begin, std::size_t end, CPrnObjectReplay::ValueField field) {
  value_spans_.push_back({begin, end, field});
}

CPrnObjectReplay::Mark CPrnProcessor::MarkObject(CPrinter& sink) {
  value_spans_.clear();
  return CPrnObjectReplay::MarkOf(sink);
}

bool CPrnProcessor::ValueLayoutShape(CDrawObj& object, const platform::UString& value,
                                     const std::string& ansi, std::string& shape) {
  shape.clear();
  if (object.m_outputMode != 0) return false;
  if (object.m_kind == CDrawObj::kText) {
    // A single line goes out as one field at its bounds' corner; the lines
    // of a block depend on the words themselves.
    const CDrawText& text = static_cast<const CDrawText&>(object);
    if (text.m_type == CDrawText::kTypeLines || text.m_type == CDrawText::kTypeArc) return false;
    const LabelRect r = text.GetDotBoundsOfValue(value);
    AppendShapeInts(shape, {r.left, r.top, r.right, r.bottom});
    return true;
  }
  if (object.m_kind != CDrawObj::kBarcode) return false;
  // The symbol's size comes from the bytes the field sends.
  LabelSize readable;
  if (!static_cast<CDrawBarcode&>(object).PrintLayoutShape(value, ansi, readable, size_shape_)) return false;
  // The fixed-length part first, so that two shapes compare equal only
  // when both parts do.
  AppendShapeInts(shape, {readable.cx, readable.cy});
  shape += size_shape_;
  return true;
}

bool CPrnProcessor::ShapeFollowsDigits(CDrawObj& object, const platform::UString& value,
                                       const std::string& ansi) {
  if (object.m_kind == CDrawObj::kText)
    return static_cast<const CDrawText&>(object).DotBoundsFollowLength(value);
  if (object.m_kind == CDrawObj::kBarcode)
    return static_cast<CDrawBarcode&>(object).PrintLayoutFollowsDigits(value, ansi);
  return false;
}

bool CPrnProcessor::ReplayObject(CPrinter& sink, std::size_t index, CDrawObj& object,
                                 const platform::UString& value, int placement, int mode) {
  CPrnObjectReplay& kept = Replay().kept;
  if (kept.Replay(sink, index, object, value, placement, mode)) return true;
  // A value the printer cannot print is refused by the object's own
  // commands, never spliced into kept ones.
  if (object.m_kind == CDrawObj::kBarcode &&
      !PrinterBarcodeRefusal(static_cast<const CDrawBarcode&>(object), value).empty())
    return false;
  const CPrnObjectReplay::Entry* entry = kept.Spliceable(index, object, value, placement, mode);
  if (entry == nullptr) return false;
  // The value's bytes, converted once for its shape and its data commands.
  WideToAnsiCString(value, text_bytes_);
  // A value the entry proves of its shape is not laid out.
  if (!CPrnObjectReplay::KeepsShapeOf(*entry, value, text_bytes_) &&
      (!ValueLayoutShape(object, value, text_bytes_, value_shape_) || value_shape_ != entry->shape))
    return false;
  // Everything but the data commands was made from what this label has
  // too: the kept bytes between them go out as they are.
  prn::Compose(sink, [&](std::string& out) {
    std::size_t at = 0;
    for (const CPrnObjectReplay::ValueSpan& span : entry->spans) {
      out.append(entry->bytes, at, span.begin - at);
      AppendValueField(out, object, value, text_bytes_, span.field);
      at = span.end;
    }
    out.append(entry->bytes, at, std::string::npos);
  });
  return true;
}

CPrnProcessor::ReplayState& CPrnProcessor::Replay() {
  if (!replay_) replay_ = std::make_unique<ReplayState>();
  return *replay_;
}

void CPrnProcessor::KeepObject(CPrinter& sink, const CPrnObjectReplay::Mark& mark, std::size_t index,
                               CDrawObj& object, const platform::UString& value, int placement, int mode) {
  static const std::vector<CPrnObjectReplay::ValueSpan> kNoSpans;
  bool shaped = false;
  bool shape_by_digits = false;
  if (!value_spans_.empty()) {
    WideToAnsiCString(value, text_bytes_);
    shaped = ValueLayoutShape(object, value, text_bytes_, value_shape_);
    if (shaped) shape_by_digits = ShapeFollowsDigits(object, value, text_bytes_);
  }
  // The commands of a value that changes from label to label are worth
  // keeping only to be written with the next value; an entry kept before
  // stays as good as it was.
  if (!shaped && object.m_variationClass != 0) return;
  Replay().kept.Keep(sink, mark, index, object, value, placement, mode, shaped ? value_spans_ : kNoSpans,
                     shaped ? std::string_view(value_shape_) : std::string_view(), shape_by_digits,
                     shaped ? std::string_view(text_bytes_) : std::string_view());
}

void CPrnProcessor::PrintLabelBody(CPrinter& sink, int label_number, int column, int mode) {
  if (sink.failed()) return;
  const CLabelNo label = LabelPosition(label_number);
  BeginLabelScript(1, 1, column + 1, label);
  const int placement = format.Placement(column);
  const bool replay = MayReplay(mode);
  if (replay) FillReplayContext(Replay().context);
  if (replay && replay_->kept.BeginLabel(replay_->context)) {
    // The formats changed within the job: the layouts the objects keep for
    // a job were made for the old ones, so they start again too.
    for (CDrawObj* object : job_objects_) {
      object->KeepPrintLayouts(false);
      object->KeepPrintLayouts(true);
    }
  }
  // The objects that show one variable share its value for the label (a
  // job without scripts keeps one pass for all its labels: WriteJob).
  CPrintValuePass values(script_running_ ? document_ : nullptr);
  for (size_t i = 0; i < job_objects_.size(); ++i) {
    CDrawObj& object = *job_objects_[i];
    // A barcode's or text's value is read once per label: empty skips the
    // object, otherwise it is the value its commands carry.
    platform::UString& value = label_value_;
    value.clear();
    if (object.m_kind == CDrawObj::kBarcode || object.m_kind == CDrawObj::kText) {
      object.ReadLabelValue(&label, value);
      if (NoteFailedScript(object)) {
        sink.Abort(platform::ToUtf8(refused_value()));
        break;
      }
      if (value.empty()) continue;
    }
    const bool kept = replay && IsReplayable(object);
    if (kept && ReplayObject(sink, i, object, value, placement, mode)) continue;
    const CPrnObjectReplay::Mark mark = MarkObject(sink);
    EmitJobObject(sink, object, label, value, column, mode);
    // An RFID tag reads its value while its commands are made.
    if (!sink.failed() && NoteFailedScript(object)) sink.Abort(platform::ToUtf8(refused_value()));
    if (sink.failed()) {
      NoteRefusedValue(sink, object);
      break;
    }
    if (kept) KeepObject(sink, mark, i, object, value, placement, mode);
  }
  // The label's closing script may change what values come from.
  values.Close();
  EndLabelScript();
}

void CPrnProcessor::EmitJobObject(CPrinter& sink, CDrawObj& object, const CLabelNo& label,
                                  const platform::UString& value, int column, int mode) {
  const int placement = format.Placement(column);
  const int kind = object.m_kind;
  if (object.m_outputMode == 1) {
    EmitRecalledGraphic(sink, object, object.GetBoundsForDC(nullptr, &label), placement, column, mode);
    return;
  }
  switch (kind) {
    case CDrawObj::kLine:
    case CDrawObj::kRect:
      if (object.m_outputMode == 0) EmitLineOrBox(sink, object, label, placement);
      break;
    case CDrawObj::kBarcode:
    case CDrawObj::kText:
      EmitContentObject(sink, object, label, value, column, mode);
      break;
    case CDrawObj::kRfid:
      if (object.m_outputMode == 0)
        EmitRfid(sink, MakeRfidField(static_cast<CDrawRfid&>(object), label, mode), mode);
      break;
    default:
      // Pictures and groups have no command of their own.
      break;
  }
}
