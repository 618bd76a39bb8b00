// Pattern rows of the linear symbologies: one (or, for the EAN group, two)
// rows of 16-bit words with set bits for dark pixels, already scaled to the
// module and wide widths. Builders lay elements out with a PatternWriter and
// the renderer paints the rows into the symbol image.
#pragma once

#include <cstdint>
#include <vector>

// Widest pattern any builder makes; wider requests are refused as if memory
// had run out, so huge module widths cannot overflow the layout arithmetic.
constexpr std::int64_t kMaxPatternWidth = 1 << 22;

struct LinearPattern {
  int width = 0;   // pixels
  int stride = 0;  // bytes per row (whole 16-bit words)
  int rows = 0;
  std::vector<std::uint8_t> bits;  // rows * stride bytes, set bit dark

  std::uint8_t* row(int r) { return bits.data() + static_cast<std::size_t>(r) * stride; }
  const std::uint8_t* row(int r) const { return bits.data() + static_cast<std::size_t>(r) * stride; }
  bool IsDark(int r, int x) const { return (row(r)[x >> 3] & (0x80 >> (x & 7))) != 0; }
  int words_per_row() const { return stride / 2; }
};

// Lays elements out from the left edge. Row 1 (guard row of the EAN group)
// receives only the bars marked as guard bars.
class PatternWriter {
 public:
  // A dark element of `pixels` width; `guard` also puts it in row 1.
  void Bar(std::int64_t pixels, bool guard = false);
  // A light element.
  void Space(std::int64_t pixels) { x_ += pixels; }
  // Elements alternating bar, space, bar... by their widths in pixels.
  void Elements(const int* widths, int count, bool guard = false);
  // `count` modules of `module` pixels from the bits of `modules`, most
  // significant first, 1 a bar.
  void Modules(std::uint32_t modules, int count, int module, bool guard = false);
  std::int64_t position() const { return x_; }

  // Makes the rows (1 or 2). False when the width is 0 or beyond
  // kMaxPatternWidth or memory runs out.
  bool Finish(int rows, LinearPattern& out) const;

 private:
  struct Span {
    std::int64_t x0, x1;
    bool guard;
  };
  std::vector<Span> spans_;
  std::int64_t x_ = 0;
};

// Gives `out` the width, stride and rows Finish gives a layout `width`
// pixels wide, but no bits: for callers that need only the size. False
// where Finish fails for the width (0 or less, beyond kMaxPatternWidth) or
// the rows (not 1 or 2).
bool SizeLinearPattern(std::int64_t width, int rows, LinearPattern& out);

// Sets the bits [x0, x1) of a row.
void SetBitRange(std::uint8_t* row, int x0, int x1);
