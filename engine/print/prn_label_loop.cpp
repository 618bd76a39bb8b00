// The label loop of the print processor: which labels go out together, in
// which rows, with which quantities, for each print mode; the record and
// copy of a label number; the job's print mode; the graphic names.
//
// Every count here comes from a template or a script, so none is trusted:
// columns and copies below 1 count as 1, products are taken in 64 bits
// (BeginPrint refuses a job whose labels leave the int range), and every
// loop advances. Every loop also ends once
// the sink has failed: the labels after a failed write reach nobody, and a
// long job would otherwise go on rendering all of them.
#include <algorithm>
#include <climits>
#include <string>

#include "engine/data/label_no.h"
#include "engine/print/prn_processor.h"
#include "platform/base/muldiv.h"

using platform::SaturateToInt;

void CPrnProcessor::MapLabelIndex(int label_number, int& record, int& copy) const {
  if (IsGroupedPrintMode(print_mode)) {
    copy = 0;
    for (size_t i = 0; i < record_groups.size(); ++i) {
      const DB_SameCol_Count& g = record_groups[i];
      if (g.first <= label_number &&
          static_cast<long long>(label_number) < static_cast<long long>(g.first) + g.count) {
        record = static_cast<int>(i);
        copy = label_number - g.first;
        return;
      }
    }
    record = static_cast<int>(record_groups.size());
    return;
  }
  const int copies = format.Copies();
  record = label_number / copies;
  copy = label_number % copies;
}

int CPrnProcessor::GetTotalLabelCount() const {
  if (IsGroupedPrintMode(print_mode)) {
    if (record_groups.empty()) return 0;
    const DB_SameCol_Count& last = record_groups.back();
    return SaturateToInt(static_cast<long long>(last.first) + last.count);
  }
  return SaturateToInt(static_cast<long long>(format.Copies()) * format.total);
}

int CPrnProcessor::ClassifyJob(const std::vector<std::pair<int, int>>& classes_and_repeats,
                               bool same_column_rule, bool named_table) {
  int c = kPrintStatic;
  if (language != 0) {
    // By the objects' variation classes: 1 a printer-side counter, 2 new
    // content on every label, 4 a serial number that counts printed labels.
    for (const auto& [r, repeat] : classes_and_repeats) {
      switch (r) {
        case 1:
          if (c == kPrintStatic) {
            c = kPrintCounter;
            counter_repeat = repeat;
          } else if (c == kPrintCounter && repeat != counter_repeat) {
            c = kPrintVariable;
          } else if (c == kPrintVariable || c == kPrintLabelSerial) {
            c = kPrintVariable;
          }
          break;
        case 2:
          if (c != kPrintLabelSerial) c = kPrintVariable;
          break;
        case 4:
          c = kPrintLabelSerial;
          break;
        default:
          break;
      }
    }
  }
  if (same_column_rule) c = c == kPrintLabelSerial ? kPrintLabelSerialGrouped : kPrintGrouped;
  if (QueryCapability(kCapNoPrinterCounters, 0) == 1 && c == kPrintCounter) c = kPrintVariable;
  if (named_table) c = kPrintVariable;
  return c;
}

void CPrnProcessor::PrintLabels(CPrinter& sink) {
  switch (print_mode) {
    case kPrintStatic:
      PrintStaticJob(sink);
      break;
    case kPrintCounter:
      PrintCounterJob(sink);
      break;
    case kPrintVariable:
      PrintVariableJob(sink);
      break;
    case kPrintGrouped:
      PrintGroupedJob(sink);
      break;
    case kPrintLabelSerial:
    case kPrintLabelSerialGrouped:
      PrintMixedJob(sink);
      break;
    default:
      break;
  }
}

void CPrnProcessor::PrintStaticJob(CPrinter& sink) {
  GraphicsStep(sink, kConstantGraphics, 0, 0);
  GraphicsStep(sink, kPerLabelGraphics, 0, 0);
  const long long t = static_cast<long long>(format.Copies()) * std::max(0, format.total);
  const int c = format.Columns();
  if (t / c >= 1) IssueRow(sink, 0, c, SaturateToInt(t / c), 1, kPrintStatic);
  if (t % c >= 1) IssueRow(sink, 0, static_cast<int>(t % c), 1, 1, kPrintStatic);
}

void CPrnProcessor::PrintCounterJob(CPrinter& sink) {
  GraphicsStep(sink, kConstantGraphics, 0, 0);
  const long long t = static_cast<long long>(format.Copies()) * std::max(0, format.total);
  const long long c = format.Columns();
  const long long r = std::max(1, counter_repeat);
  const long long f = t / (r * c);
  if (f >= 1) IssueRow(sink, 0, static_cast<int>(c), SaturateToInt(f), static_cast<int>(r), kPrintCounter);
  const long long g = t % (r * c);
  if (g >= 1) {
    // The labels left over: whole rows, then one part row, numbered on from
    // the last label issued. Fewer rows are left than one value repeats
    // over, so the whole rows are copies of one row. A row of no labels is
    // not issued (it would print a blank label).
    long long next = f * c * r;
    const long long h = g / c;
    if (h >= 1) {
      IssueRow(sink, SaturateToInt(next), static_cast<int>(c), 1, static_cast<int>(h), kPrintCounter);
      next += h * c;
    }
    if (g % c >= 1) IssueRow(sink, SaturateToInt(next), static_cast<int>(g % c), 1, 1, kPrintCounter);
  }
}

void CPrnProcessor::PrintVariableJob(CPrinter& sink) {
  const bool persist = QueryCapability(kCapGraphicsPersist, 0) == 1;
  if (persist) GraphicsStep(sink, kConstantGraphics, 0, 0);
  const int copies = format.Copies();
  const int c = format.Columns();
  if (copies % c == 0) {
    for (int i = 0; i < format.total && !sink.failed(); ++i) {
      const int label = SaturateToInt(static_cast<long long>(copies) * i);
      MakeScriptedLabel(sink, label, 0, persist);
      IssueRow(sink, label, c, copies / c, 1, kPrintGrouped);
    }
    return;
  }
  IssueScriptedRows(sink, static_cast<long long>(copies) * std::max(0, format.total), persist,
                    kPrintVariable);
}

void CPrnProcessor::PrintGroupedJob(CPrinter& sink) {
  const int total_labels = GetTotalLabelCount();
  const int c = format.Columns();
  const bool persist = QueryCapability(kCapGraphicsPersist, 0) == 1;
  if (persist) GraphicsStep(sink, kConstantGraphics, 0, 0);
  const int groups = static_cast<int>(record_groups.size());
  int n = 0;
  int g = 0;
  int o = 0;
  while (g < groups && n < total_labels && !sink.failed()) {
    if (record_groups[static_cast<size_t>(g)].count <= 0) {
      ++g;
      continue;
    }
    int record = 0, copy = 0;
    MapLabelIndex(n, record, copy);
    const int count = record < groups ? record_groups[static_cast<size_t>(record)].count : 0;
    const int q = (count - o) / c;
    int issued;
    if (q >= 1) {
      if (!persist) GraphicsStep(sink, kConstantGraphics, n, 0);
      GraphicsStep(sink, kPerLabelGraphics, n, 0);
      IssueRow(sink, n, c, q, 1, kPrintGrouped);
      issued = c * q;
    } else {
      const int m = std::min(total_labels - n, c);
      for (int k = 0; k < m; ++k) {
        if (!persist) GraphicsStep(sink, kConstantGraphics, n + k, k);
        GraphicsStep(sink, kPerLabelGraphics, n + k, k);
      }
      IssueRow(sink, n, m, 1, 1, kPrintVariable);
      issued = m;
    }
    n += issued;
    o += issued;
    while (g < groups && o > 0 && o >= record_groups[static_cast<size_t>(g)].count) {
      o -= std::max(0, record_groups[static_cast<size_t>(g)].count);
      ++g;
    }
  }
}

void CPrnProcessor::PrintMixedJob(CPrinter& sink) {
  const bool persist = QueryCapability(kCapGraphicsPersist, 0) == 1;
  if (persist) GraphicsStep(sink, kConstantGraphics, 0, 0);
  IssueScriptedRows(sink, std::max(0, GetTotalLabelCount()), persist, print_mode);
}

void CPrnProcessor::MakeScriptedLabel(CPrinter& sink, int label, int column, bool persist) {
  if (sink.failed()) return;
  BeginLabelScript(1, 1, column + 1, LabelPosition(label));
  if (!persist) GraphicsStep(sink, kConstantGraphics, label, column);
  GraphicsStep(sink, kPerLabelGraphics, label, column);
  EndLabelScript();
}

void CPrnProcessor::IssueScriptedRows(CPrinter& sink, long long count, bool persist, int mode) {
  const int c = format.Columns();
  const long long rows = count / c;
  for (long long j = 0; j < rows && !sink.failed(); ++j) {
    for (int k = 0; k < c; ++k) MakeScriptedLabel(sink, SaturateToInt(c * j + k), k, persist);
    IssueRow(sink, SaturateToInt(c * j), c, 1, 1, mode);
  }
  if (count % c >= 1 && !sink.failed()) {
    const int rest = static_cast<int>(count % c);
    for (int k = 0; k < rest; ++k) MakeScriptedLabel(sink, SaturateToInt(rows * c + k), k, persist);
    IssueRow(sink, SaturateToInt(rows * c), rest, 1, 1, mode);
  }
}

void CPrnProcessor::IssueRow(CPrinter& sink, int first_label, int labels_in_row, int quantity, int copies,
                             int mode) {
  const IssueLimits limits = MaxIssue();
  const long long max_quantity = limits.quantity > 0 ? limits.quantity : INT_MAX;
  const long long max_copies = limits.copies > 0 ? limits.copies : INT_MAX;
  const long long max_labels = limits.labels > 0 ? limits.labels : LLONG_MAX;
  const long long q = std::max(0, quantity);
  const long long c = std::max(1, copies);
  if (q <= max_quantity && c <= max_copies && q * c <= max_labels) {
    IssueLabel(sink, first_label, labels_in_row, quantity, copies, mode);
    sink.Flush();
    return;
  }
  // A stored program holds one quantity command: pieces of it would store
  // the program again and again rather than print more labels.
  if (format.form_prefix) {
    sink.Abort("a stored program prints at most " + std::to_string(std::min(max_quantity, max_labels)) +
               " labels in one run; " + std::to_string(q * c) + " were asked for");
    return;
  }
  // The label numbers one unit of the quantity covers: the row's labels and
  // their copies. Each piece starts at its own first label, so the values
  // (and printer counters' start values) of its labels are theirs.
  const long long unit = static_cast<long long>(std::max(1, labels_in_row)) * c;
  auto issue = [&](long long first_unit, long long units, long long piece_copies) {
    IssueLabel(sink, SaturateToInt(first_label + first_unit * unit), labels_in_row, static_cast<int>(units),
               static_cast<int>(piece_copies), mode);
    sink.Flush();
  };
  if (c <= max_copies && c <= max_labels) {
    const long long chunk = std::min(max_quantity, max_labels / c);
    for (long long done = 0; done < q && !sink.failed(); done += chunk)
      issue(done, std::min(chunk, q - done), c);
    return;
  }
  // More copies than one command takes: each unit goes out alone, its
  // copies in pieces.
  const long long chunk = std::min(max_copies, max_labels);
  for (long long u = 0; u < q && !sink.failed(); ++u) {
    for (long long done = 0; done < c && !sink.failed(); done += chunk)
      issue(u, 1, std::min(chunk, c - done));
  }
}

std::string CPrnProcessor::MakeGraphicName(int object_id, int column) {
  const std::string prefix = format.form_prefix ? GetFormName() : "GRAPHIC";
  const long long key = static_cast<long long>(format.Columns()) * object_id + column;
  auto it = graphic_serials_.find(key);
  int serial;
  if (it == graphic_serials_.end()) {
    serial = static_cast<int>(graphic_serials_.size()) + 1;
    graphic_serials_.emplace(key, serial);
  } else {
    serial = it->second;
  }
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s;
  for (unsigned v = static_cast<unsigned>(serial); v != 0; v /= 36) s.insert(s.begin(), kDigits[v % 36]);
  const size_t limit = static_cast<size_t>(std::max(1, QueryCapability(kCapGraphicNameLength, 0)));
  if (s.size() > limit) return s.substr(s.size() - limit);
  if (s.size() == limit) return s;
  const size_t room = limit - s.size();
  return (room < prefix.size() ? prefix.substr(0, room) : prefix) + s;
}
