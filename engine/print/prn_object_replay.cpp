#include "engine/print/prn_object_replay.h"

#include <algorithm>

namespace {

template <typename Char>
bool IsAsciiDigit(Char c) {
  return c >= Char('0') && c <= Char('9');
}

template <typename Char>
bool SameDigitPlacesOf(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(IsAsciiDigit(a[i]) && IsAsciiDigit(b[i]))) return false;
  }
  return true;
}

}  // namespace

bool CPrnObjectReplay::SameDigitPlaces(platform::UStringView a, platform::UStringView b) {
  return SameDigitPlacesOf(a, b);
}

bool CPrnObjectReplay::SameDigitPlaces(std::string_view a, std::string_view b) {
  return SameDigitPlacesOf(a, b);
}

void CPrnObjectReplay::Clear() {
  entries_.clear();
  context_.reset();
}

bool CPrnObjectReplay::BeginLabel(const JobContext& context) {
  if (context_ && *context_ == context) return false;
  const bool changed = context_.has_value();
  entries_.clear();
  context_ = context;
  return changed;
}

bool CPrnObjectReplay::SameObject(const Entry& entry, const CDrawObj& object) {
  // The working fields first (cheap), then the object's own comparison of
  // every setting it is drawn and laid out from.
  return entry.object == &object && entry.copy != nullptr && entry.id == object.m_id &&
         entry.output_mode == object.m_outputMode && entry.variation_class == object.m_variationClass &&
         std::ranges::equal(entry.variables, object.m_variables) && object.IsEqual(*entry.copy) != 0;
}

bool CPrnObjectReplay::Replay(CPrinter& sink, std::size_t index, const CDrawObj& object,
                              platform::UStringView value, int placement, int mode) const {
  if (!context_ || index >= entries_.size()) return false;
  const Entry& entry = entries_[index];
  if (entry.placement != placement || entry.mode != mode || entry.value != value) return false;
  if (!SameObject(entry, object)) return false;
  sink.Append(entry.bytes);
  return true;
}

const CPrnObjectReplay::Entry* CPrnObjectReplay::Spliceable(std::size_t index, const CDrawObj& object,
                                                            platform::UStringView value, int placement,
                                                            int mode) const {
  if (!context_ || index >= entries_.size()) return nullptr;
  const Entry& entry = entries_[index];
  if (entry.spans.empty() || entry.placement != placement || entry.mode != mode || entry.value == value)
    return nullptr;
  return SameObject(entry, object) ? &entry : nullptr;
}

bool CPrnObjectReplay::KeepsShapeOf(const Entry& entry, platform::UStringView value, std::string_view bytes) {
  return entry.shape_by_digits && SameDigitPlaces(entry.value, value) &&
         SameDigitPlaces(entry.value_bytes, bytes);
}

CPrnObjectReplay::Mark CPrnObjectReplay::MarkOf(CPrinter& sink) {
  return Mark{sink.pending().size(), sink.flush_count()};
}

void CPrnObjectReplay::Keep(CPrinter& sink, const Mark& mark, std::size_t index, const CDrawObj& object,
                            platform::UStringView value, int placement, int mode,
                            const std::vector<ValueSpan>& spans, std::string_view shape, bool shape_by_digits,
                            std::string_view bytes) {
  // Without a context no label has begun: nothing known to key on.
  if (!context_) return;
  if (index >= entries_.size()) entries_.resize(index + 1);
  Entry& entry = entries_[index];
  const std::string& pending = sink.pending();
  if (sink.failed() || sink.flush_count() != mark.flushes || pending.size() < mark.pending) {
    entry = Entry{};
    return;
  }
  // The copy is made again only when the object has changed since.
  if (!SameObject(entry, object)) {
    entry.object = &object;
    entry.copy = object.Clone();
    entry.id = object.m_id;
    entry.output_mode = object.m_outputMode;
    entry.variation_class = object.m_variationClass;
    entry.variables.assign(object.m_variables.begin(), object.m_variables.end());
  }
  entry.value.assign(value.begin(), value.end());
  entry.placement = placement;
  entry.mode = mode;
  entry.bytes.assign(pending, mark.pending, std::string::npos);
  // The spans as offsets in the kept bytes; spans that do not lie in order
  // within them (never written so) keep nothing to splice.
  entry.spans.clear();
  entry.shape.assign(shape);
  entry.shape_by_digits = shape_by_digits;
  entry.value_bytes.assign(bytes);
  std::size_t at = mark.pending;
  for (const ValueSpan& span : spans) {
    if (span.begin < at || span.end < span.begin || span.end > pending.size()) {
      entry.spans.clear();
      return;
    }
    entry.spans.push_back({span.begin - mark.pending, span.end - mark.pending, span.field});
    at = span.end;
  }
}
