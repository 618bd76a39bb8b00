// Preparing and ending a print: the objects of the job, their output modes
// and the job's print mode and label count.
#include <algorithm>
#include <climits>
#include <string>

#include "engine/data/label_no.h"
#include "engine/data/script_engine.h"
#include "engine/data/script_events.h"
#include "engine/data/variable.h"
#include "engine/document/document.h"
#include "engine/format/database_format.h"
#include "engine/objects/draw_line.h"
#include "engine/objects/draw_rect.h"
#include "engine/objects/label_layer.h"
#include "engine/print/prn_processor.h"

void CPrnProcessor::CollectObjects(std::vector<std::unique_ptr<CDrawObj>>& objects, int frame_width,
                                   int frame_height) {
  for (const std::unique_ptr<CDrawObj>& owned : objects) {
    CDrawObj* object = owned.get();
    if (object == nullptr) continue;
    object->m_printerField = -1;
    for (CVariable* variable : object->m_variables) {
      if (variable != nullptr) variable->m_printerField = -1;
    }
    if ((object->m_style & CDrawObj::kStyleNotPrinted) != 0) continue;
    if (std::vector<std::unique_ptr<CDrawObj>>* children = object->ChildObjects()) {
      CollectObjects(*children, frame_width, frame_height);
      continue;
    }
    object->m_rect = object->m_rect.Normalized();
    const LabelRect frame{0, 0, frame_width, frame_height};
    // An object parked wholly off the label, on any side, is none of its
    // objects, as on the driver's page. One partly on it prints what the
    // driver's page draws of it: a text or barcode is judged by the ink it
    // puts on each label (RefusePastEdge), a line, box or picture goes out
    // as the graphic of its part on the label (GraphicPartOnLabel). A tag
    // has no place on the label to cut: it is written only when wholly on
    // it.
    if (object->IsInsideRect(frame) ||
        (object->m_kind != CDrawObj::kRfid && !object->GetClippedRect(frame).IsEmpty()))
      job_objects_.push_back(object);
  }
}

void CPrnProcessor::CollectObjectsForDriver(std::vector<std::unique_ptr<CDrawObj>>& objects) {
  for (const std::unique_ptr<CDrawObj>& owned : objects) {
    CDrawObj* object = owned.get();
    if (object == nullptr || (object->m_style & CDrawObj::kStyleNotPrinted) != 0) continue;
    // A group draws its children itself.
    job_objects_.push_back(object);
  }
}

int CPrnProcessor::ClassifyObject(CDrawObj& object) {
  int c = object.GetValueVariation();
  switch (object.m_kind) {
    case CDrawObj::kBarcode:
    case CDrawObj::kText:
      c = ClassifyContentObject(object, c);
      break;
    case CDrawObj::kPicture:
      object.m_outputMode = 1;
      break;
    case CDrawObj::kLine: {
      const int way = static_cast<CDrawLine&>(object).m_way;
      if (way == CDrawLine::kVertical || way == CDrawLine::kHorizontal)
        object.m_outputMode = 0;
      else if (way == CDrawLine::kDiagonalDown || way == CDrawLine::kDiagonalUp)
        object.m_outputMode = QueryCapability(kCapDiagonalLines, 0) != 0 ? 0 : 1;
      break;
    }
    case CDrawObj::kRect: {
      const CDrawRect& rect = static_cast<CDrawRect&>(object);
      object.m_outputMode = 0;
      if (rect.m_shape == CDrawRect::kShapeRoundRect && QueryCapability(kCapRoundRectangles, 0) == 0)
        object.m_outputMode = 1;
      if (rect.m_shape == CDrawRect::kShapeEllipse && QueryCapability(kCapEllipses, 0) == 0)
        object.m_outputMode = 1;
      // A box command draws an outline only: a filled shape goes out as its
      // graphic so the fill is printed.
      if (rect.m_fill != 0) object.m_outputMode = 1;
      break;
    }
    case CDrawObj::kRfid: {
      object.m_outputMode = 0;
      // A tag value the counter command could misread is written tag by
      // tag, as for a barcode.
      const CLabelNo first(0, 0, 0);
      if (c == 1 && !IsPrinterCounterValue(CounterKind(), object.GetLabelValueAnsi(&first))) c = 2;
      break;
    }
    default:
      break;
  }
  if ((object.m_kind == CDrawObj::kBarcode || object.m_kind == CDrawObj::kText) &&
      (object.m_style & CDrawObj::kStyleMirrorMask) != 0)
    object.m_outputMode = 1;
  // A line or box reaching past the label goes out as the driver's page
  // draws its part on the label: a straight line or plain box as the line
  // commands of that part (EmitLineOrBox), any other as its graphic cut to
  // the label (a line or box command takes no place off the label and
  // would draw it whole).
  if ((object.m_kind == CDrawObj::kLine || object.m_kind == CDrawObj::kRect) && !LiesOnLabel(object) &&
      !CutByCommands(object))
    object.m_outputMode = 1;
  // Content the printer cannot count itself changes from label to label.
  if (c == 1 && object.m_outputMode != 0) c = 2;
  object.m_variationClass = c;
  return c;
}

void CPrnProcessor::ClassifyJobObjects(int language_code, bool grouped) {
  if (job_objects_.empty()) return;
  std::vector<std::pair<int, int>> classes;
  if (language_code != 0) {
    for (CDrawObj* object : job_objects_)
      classes.emplace_back(ClassifyObject(*object), object->m_repeatCount);
  }
  // Values from a bound table of named variables change from label to
  // label, whatever the objects are.
  const bool named_table = document_ != nullptr && document_->m_namedVarTable != nullptr;
  print_mode = ClassifyJob(classes, grouped, named_table);
}

bool CPrnProcessor::BeginPrint(bool printing) {
  print_mode = kPrintStatic;
  refused_value_.clear();
  ForgetKeptJobState();
  if (document_ == nullptr) return false;
  CPageFormat& page = document_->m_pageFormat;
  language = page.m_lang;
  const int effective = (page.m_set & CPageFormat::kSetDriverPrint) != 0 ? 0 : language;
  if (page.m_copy < 1) page.m_copy = 1;
  job_objects_.clear();
  CLabelLayer* layer = document_->m_currentLayer;
  if (layer != nullptr) {
    const CLabelFormat& label = layer->m_labelFormat;
    const int orientation = ((label.ShownOrientation() % 4) + 4) % 4;
    // The template shows the label turned by its orientation, and its
    // objects stand on the label as shown; this turns them onto the label
    // as it leaves the printer, "width" by "height" whatever the turn (the
    // job's label size and the driver's page are that too), where they are
    // collected.
    if (orientation != 0) layer->RotateObjects(layer->m_objects, 0, orientation);
    rotated_ = orientation;
    if (effective != 0)
      CollectObjects(layer->m_objects, label.m_width, label.m_height);
    else
      CollectObjectsForDriver(layer->m_objects);
  }
  LoadFormat();
  CSameColumnRule rule;
  rule.Parse(document_->m_databaseFormat.m_colout);
  const bool grouped = !document_->m_databaseFormat.m_colout.empty() && rule.m_enabled != 0;
  ClassifyJobObjects(effective, grouped);
  for (CDrawObj* object : job_objects_) object->KeepPrintLayouts(true);
  script_running_ = false;
  if (HasScriptVariable(*document_)) {
    // The script prologue: globals, the variables' values, the helper
    // library, the event script and "OnBeginPrint", whose V_TOTALLABELS
    // replaces the quantity.
    if (!script_) script_ = std::make_unique<CScriptEngine>();
    script_running_ = true;
    const int start = 1;
    const int total =
        BeginScriptPrint(*script_, *document_, printing ? kScriptStatePrint : kScriptStatePreview,
                         page.m_total, start, page.m_amount);
    if (total != -1 && total != page.m_total) {
      page.m_total = total;
      // Whether the printer may count a serial depends on the run's length
      // (its values must keep their number of digits), so the objects are
      // classified again for the quantity the script asked for.
      ClassifyJobObjects(effective, grouped);
    }
  }
  // A variable's script that failed while the objects were classified
  // fails again when its label reads it, and is refused there, naming the
  // object of that label.
  if (script_running_) {
    platform::UString failed;
    script_->TakeVariableFailure(failed);
  }
  if (page.m_total <= 0) {
    EndPrint();
    return false;
  }
  if (document_->m_recordCount > 0) {
    document_->RefreshRecordVariables();
    const long long left =
        static_cast<long long>(document_->m_recordCount) - std::max(1, page.m_startrecord) + 1;
    if (left < page.m_total) page.m_total = static_cast<int>(std::max(0LL, left));
  }
  if (IsGroupedPrintMode(print_mode) && !BuildRecordGroups(rule)) {
    EndPrint();
    return false;
  }
  LoadFormat();
  // Label numbers are ints: a job of more labels could only print fewer
  // than asked, so it is refused, saying how many were asked for.
  const long long labels = static_cast<long long>(format.Copies()) * format.total;
  if (!IsGroupedPrintMode(print_mode) && labels > INT_MAX) {
    RefuseLabelTotal(platform::FromUtf8(std::to_string(format.Copies()) + " × " +
                                        std::to_string(format.total) + " = " + std::to_string(labels)));
    EndPrint();
    return false;
  }
  if (GetTotalLabelCount() <= 0) {
    EndPrint();
    return false;
  }
  return true;
}

void CPrnProcessor::RefuseLabelTotal(platform::UStringView asked) {
  refused_value_ = u"标签总数无法计数：" + platform::UString(asked) + u" 超过了一次打印最多的 " +
                   platform::FromUtf8(std::to_string(INT_MAX)) + u" 张";
}

bool CPrnProcessor::BuildRecordGroups(const CSameColumnRule& rule) {
  const CPageFormat& page = document_->m_pageFormat;
  // With records, "total" has been cut to the records left. Without any,
  // every group after the first would be empty: they end the job where the
  // first one does, so only that one is kept (a template's "total" of
  // millions then costs nothing).
  int groups = std::max(0, page.m_total);
  if (document_->m_recordCount <= 0) groups = std::min(groups, 1);
  record_groups.assign(static_cast<size_t>(groups), DB_SameCol_Count{});
  long long first = 0;
  for (size_t i = 0; i < record_groups.size(); ++i) {
    long long count;
    const long long record = static_cast<long long>(page.m_startrecord) + static_cast<long long>(i);
    platform::UString text;
    if (i == 0 && rule.m_firstFromCopies != 0) {
      count = page.m_copy;
    } else {
      // Read whole: a count past the int range stays past it (and is
      // refused below) rather than being read as the largest int.
      if (record <= INT_MAX)
        text = document_->GetRecordFieldValue(static_cast<int>(record), rule.m_fieldName, rule.m_fieldIndex);
      count = platform::Wtoi64(text);
    }
    // A negative count from the data prints no label (rather than pulling
    // the later records' labels back over earlier ones).
    if (count < 0) count = 0;
    // Label numbers are ints: labels past them could only be left out, so
    // the print is refused, naming the record where the count runs out.
    if (count > INT_MAX - first) {
      const platform::UString where = u"第 " + platform::FromUtf8(std::to_string(record)) + u" 条记录";
      RefuseLabelTotal(count > INT_MAX
                           ? where + u"的数量“" + text + u"”"
                           : where + u"为止共 " + platform::FromUtf8(std::to_string(first + count)) + u" 张");
      record_groups.clear();
      return false;
    }
    record_groups[i] = {static_cast<int>(count), static_cast<int>(first)};
    first += count;
  }
  return true;
}

void CPrnProcessor::EndPrint() {
  if (document_ != nullptr && document_->m_currentLayer != nullptr && rotated_ != 0) {
    CLabelLayer* layer = document_->m_currentLayer;
    layer->RotateObjects(layer->m_objects, rotated_, 0);
  }
  rotated_ = 0;
  for (CDrawObj* object : job_objects_) object->KeepPrintLayouts(false);
  job_objects_.clear();
  ForgetKeptJobState();
  graphic_serials_.clear();
  downloaded_.clear();
  if (script_running_ && script_) EndScriptPrint(*script_);
  script_running_ = false;
}

void CPrnProcessor::ForgetKeptJobState() {
  if (replay_) replay_->kept.Clear();
  font_cells_.Clear();
}
