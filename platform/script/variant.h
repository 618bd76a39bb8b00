// The value type of the script interpreter: a VBScript Variant with the
// subtypes scripts use (Empty, Null, Boolean, Integer, Long, Double, Date,
// String, arrays and the one object value there is, Nothing). Arrays are
// values: assigning one copies it, as VBScript does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text/ustring.h"

namespace platform::script {

// Subtype codes as VarType reports them.
enum class VarKind : int32_t {
  kEmpty = 0,
  kNull = 1,
  kInteger = 2,
  kLong = 3,
  kDouble = 5,
  kDate = 7,
  kString = 8,
  kObject = 9,  // only Nothing: no script reaches a real object
  kError = 10,  // only "argument omitted", seen by the built-in functions
  kBoolean = 11,
  kArray = 8204,  // vbArray + vbVariant
};

class ScriptArray;

class Variant {
 public:
  Variant() = default;
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept = default;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept = default;
  ~Variant();

  static Variant Null();
  static Variant Nothing();
  static Variant Missing();
  static Variant Boolean(bool value);
  static Variant Integer(int16_t value);
  static Variant Long(int32_t value);
  static Variant Double(double value);
  static Variant Date(double value);
  static Variant String(UString value);
  static Variant Array(std::unique_ptr<ScriptArray> array);

  VarKind kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == VarKind::kEmpty; }
  bool IsNull() const { return kind_ == VarKind::kNull; }
  bool IsArray() const { return kind_ == VarKind::kArray; }
  bool IsMissing() const { return kind_ == VarKind::kError; }
  bool IsString() const { return kind_ == VarKind::kString; }
  // True for the numeric subtypes, Boolean, Date and Empty: the values that
  // take part in arithmetic without a text conversion.
  bool IsNumberLike() const;

  bool boolean() const { return integer_ != 0; }
  int32_t integer() const { return integer_; }  // Integer, Long, Boolean
  double real() const { return real_; }         // Double, Date
  const UString& string() const { return string_; }
  ScriptArray* array() const { return array_.get(); }

 private:
  VarKind kind_ = VarKind::kEmpty;
  int32_t integer_ = 0;
  double real_ = 0;
  UString string_;
  std::unique_ptr<ScriptArray> array_;
};

// A (multi-dimensional) array of Variants. Every dimension starts at 0;
// elements are stored with the first index running fastest, so ReDim
// Preserve of the last dimension keeps every element in place.
class ScriptArray {
 public:
  ScriptArray() = default;
  // A dynamic array with the given upper bounds (each >= -1).
  explicit ScriptArray(std::vector<int32_t> upper_bounds);

  size_t dimensions() const { return upper_.size(); }
  int32_t upper_bound(size_t dimension) const { return upper_[dimension]; }
  const std::vector<int32_t>& upper_bounds() const { return upper_; }
  size_t size() const { return elements_.size(); }
  bool fixed() const { return fixed_; }
  void set_fixed(bool fixed) { fixed_ = fixed; }
  // Nesting depth (1 for an array of scalars) and the number of elements
  // counted through every nested array; both are capped so that copying or
  // freeing a value can neither recurse too deep nor run out of memory.
  int depth() const { return depth_; }
  size_t weight() const { return weight_; }

  Variant& at(size_t flat_index) { return elements_[flat_index]; }
  const Variant& at(size_t flat_index) const { return elements_[flat_index]; }
  // Flat index of a full set of subscripts; -1 when one is out of range or
  // their number differs from the number of dimensions.
  ptrdiff_t FlatIndex(const std::vector<int32_t>& subscripts) const;
  // Stores a value and updates depth and weight. Throws a script error when
  // the limits would be exceeded.
  void Set(size_t flat_index, Variant value);
  void Append(Variant value);  // grows a one-dimensional array by one
  // Resizes to new upper bounds; with preserve only the last dimension may
  // change (and the number of dimensions must stay) and elements are kept.
  void Resize(const std::vector<int32_t>& upper_bounds, bool preserve);

  std::unique_ptr<ScriptArray> Clone() const;

 private:
  void Recount();

  std::vector<int32_t> upper_;
  std::vector<Variant> elements_;
  bool fixed_ = false;
  int depth_ = 1;
  size_t weight_ = 0;
};

// Largest number of elements an array may hold, nested arrays included and
// every 16 characters of text in it counted as one more.
inline constexpr size_t kMaxArrayWeight = size_t{1} << 18;
// Deepest nesting of arrays in arrays.
inline constexpr int kMaxArrayDepth = 32;
// Longest string a script may build (UTF-16 units). Values the host hands in
// are not cut; only the operations that grow text check it.
inline constexpr size_t kMaxStringLength = size_t{1} << 22;

}  // namespace platform::script
