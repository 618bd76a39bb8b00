/*
 * Builds Variants and keeps the bookkeeping of ScriptArray. Copying a Variant clones its array, so
 * two values never share elements. Set, Append and Resize change elements while keeping weight_
 * and depth_ current, and they throw a script error before kMaxArrayWeight or kMaxArrayDepth would
 * be passed. Resize rebuilds both counts through Recount.
 */
#include "platform/script/variant.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/script/errors.h"

namespace platform::script {

Variant::Variant(const Variant& other)
    : kind_(other.kind_), integer_(other.integer_), real_(other.real_), string_(other.string_) {
  // Clone copies the elements, so arrays nested inside are copied too; the depth cap bounds this
  // recursion.
  if (other.array_) array_ = other.array_->Clone();
}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  // Copy first: `other` may live inside the array this value holds now.
  Variant copy(other);
  *this = std::move(copy);
  return *this;
}

Variant::~Variant() = default;

Variant Variant::Null() {
  Variant v;
  v.kind_ = VarKind::kNull;
  return v;
}

Variant Variant::Nothing() {
  Variant v;
  v.kind_ = VarKind::kObject;
  return v;
}

Variant Variant::Missing() {
  Variant v;
  v.kind_ = VarKind::kError;
  return v;
}

Variant Variant::Boolean(bool value) {
  Variant v;
  v.kind_ = VarKind::kBoolean;
  // True is stored as -1, so integer() of a Boolean gives -1 and boolean() tests for nonzero.
  v.integer_ = value ? -1 : 0;
  return v;
}

Variant Variant::Integer(int16_t value) {
  Variant v;
  v.kind_ = VarKind::kInteger;
  v.integer_ = value;
  return v;
}

Variant Variant::Long(int32_t value) {
  Variant v;
  v.kind_ = VarKind::kLong;
  v.integer_ = value;
  return v;
}

Variant Variant::Double(double value) {
  Variant v;
  v.kind_ = VarKind::kDouble;
  v.real_ = value;
  return v;
}

Variant Variant::Date(double value) {
  Variant v;
  v.kind_ = VarKind::kDate;
  v.real_ = value;
  return v;
}

Variant Variant::String(UString value) {
  Variant v;
  v.kind_ = VarKind::kString;
  v.string_ = std::move(value);
  return v;
}

Variant Variant::Array(std::unique_ptr<ScriptArray> array) {
  Variant v;
  v.kind_ = VarKind::kArray;
  // A null argument becomes an array with no dimensions, so an Array made here always has a
  // ScriptArray.
  v.array_ = array ? std::move(array) : std::make_unique<ScriptArray>();
  return v;
}

bool Variant::IsNumberLike() const {
  switch (kind_) {
    case VarKind::kEmpty:
    case VarKind::kInteger:
    case VarKind::kLong:
    case VarKind::kDouble:
    case VarKind::kDate:
    case VarKind::kBoolean:
      return true;
    default:
      return false;
  }
}

namespace {

// Number of elements for a set of upper bounds; throws Out of memory when it
// passes the cap, Subscript out of range for a bound below -1.
size_t ElementCount(const std::vector<int32_t>& upper) {
  if (upper.empty()) return 0;
  size_t count = 1;
  for (int32_t u : upper) {
    // Each bound adds u + 1 elements, so -1 is a dimension of none. Bounds {2, 4} give 3 * 5 = 15;
    // {2, -1} gives 0.
    if (u < -1) ThrowError(kErrSubscript);
    count *= static_cast<size_t>(u) + 1;
    if (count > kMaxArrayWeight) ThrowError(kErrOutOfMemory);
  }
  return count;
}

// The weight one element adds to its array: itself, what a nested array
// holds, and one unit per 16 characters of text, so that an array of long
// strings is bounded as well.
size_t ElementWeight(const Variant& v) {
  if (v.IsArray()) return 1 + v.array()->weight();
  // A 40-character string weighs 1 + 40 / 16 = 3.
  return 1 + v.string().size() / 16;
}

}  // namespace

ScriptArray::ScriptArray(std::vector<int32_t> upper_bounds) : upper_(std::move(upper_bounds)) {
  elements_.resize(ElementCount(upper_));
  // Every new element is Empty and weighs 1, so the weight equals the count.
  weight_ = elements_.size();
}

ptrdiff_t ScriptArray::FlatIndex(const std::vector<int32_t>& subscripts) const {
  if (subscripts.size() != upper_.size() || upper_.empty()) return -1;
  ptrdiff_t index = 0;
  ptrdiff_t stride = 1;
  for (size_t d = 0; d < upper_.size(); ++d) {
    if (subscripts[d] < 0 || subscripts[d] > upper_[d]) return -1;
    index += subscripts[d] * stride;
    // The first subscript runs fastest. With bounds {2, 4}, subscripts {1, 3} give 1 + 3 * 3 = 10.
    stride *= static_cast<ptrdiff_t>(upper_[d]) + 1;
  }
  return index;
}

void ScriptArray::Set(size_t flat_index, Variant value) {
  Variant& slot = elements_[flat_index];
  // The limits are checked before the slot is written, so a throw leaves the array unchanged.
  // Depth only rises here; only Recount lowers it.
  size_t new_weight = weight_ - ElementWeight(slot) + ElementWeight(value);
  if (new_weight > kMaxArrayWeight) ThrowError(kErrOutOfMemory);
  if (value.IsArray() && value.array()->depth() + 1 > kMaxArrayDepth) ThrowError(kErrOutOfStack);
  int new_depth = value.IsArray() ? std::max(depth_, value.array()->depth() + 1) : depth_;
  slot = std::move(value);
  weight_ = new_weight;
  depth_ = new_depth;
}

void ScriptArray::Append(Variant value) {
  // An array with no dimensions becomes one-dimensional and empty first. The Empty placeholder is
  // counted, and Set then swaps its weight for the value's.
  if (upper_.empty()) upper_.push_back(-1);
  if (weight_ + 1 > kMaxArrayWeight) ThrowError(kErrOutOfMemory);
  elements_.emplace_back();
  weight_ += 1;
  ++upper_[0];
  Set(elements_.size() - 1, std::move(value));
}

void ScriptArray::Resize(const std::vector<int32_t>& upper_bounds, bool preserve) {
  size_t count = ElementCount(upper_bounds);
  if (preserve && !upper_.empty()) {
    if (upper_bounds.size() != upper_.size()) ThrowError(kErrSubscript);
    for (size_t d = 0; d + 1 < upper_.size(); ++d) {
      if (upper_bounds[d] != upper_[d]) ThrowError(kErrSubscript);
    }
    // Only the last bound differs, so with the first index fastest, resizing the vector keeps each
    // element at its index. Bounds {2, 4} to {2, 6} keep 15 and add 6 Empty.
    elements_.resize(count);
  } else {
    // Without preserve, or from no dimensions, every element starts Empty.
    std::vector<Variant> fresh(count);
    elements_.swap(fresh);
  }
  upper_ = upper_bounds;
  // Elements were dropped or added, so weight and depth are counted again.
  Recount();
}

void ScriptArray::Recount() {
  weight_ = 0;
  depth_ = 1;
  for (const Variant& v : elements_) {
    weight_ += ElementWeight(v);
    if (v.IsArray()) depth_ = std::max(depth_, v.array()->depth() + 1);
  }
}

std::unique_ptr<ScriptArray> ScriptArray::Clone() const {
  auto copy = std::make_unique<ScriptArray>();
  copy->upper_ = upper_;
  // The elements are the same values, so depth and weight are copied rather than recounted.
  copy->elements_ = elements_;
  copy->fixed_ = false;  // a copy of a fixed array is an ordinary dynamic one
  copy->depth_ = depth_;
  copy->weight_ = weight_;
  return copy;
}

}  // namespace platform::script
