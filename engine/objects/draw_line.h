// The line object: vertical, horizontal or one of the two diagonals of its
// rectangle, with a width and a colour. A vertical or horizontal line is its
// rectangle (the rectangle's width or height is the thickness); a diagonal
// runs between two opposite corners and is drawn as a band of the line
// width around that centre line.
#pragma once

#include <array>

#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_obj.h"

// The five points (the last equal to the first) of the band of a diagonal
// of a box; way 3 runs from the lower left to the upper right corner, every
// other way from the upper left to the lower right. The box is taken
// normalised.
std::array<platform::Point, 5> DiagonalBand(const platform::Rect& box, int width, int way);
// The band's offsets (dx, dy) of a box and a width: half the width across
// the diagonal, split on the two axes.
platform::Point DiagonalBandOffsets(const platform::Rect& box, int width);

// The stored settings of a line object, as its "line" element holds them
// (draw_line_xml.cpp), but the reserved word, which is only copied and
// compared.
struct DrawLineFields {
  int m_way = 1;         // CDrawLine::kVertical ... kDiagonalUp
  int m_lineWidth = 30;  // thickness in 0.01 mm
  int m_reserved = 0;    // kept with copies, never stored
  COLORREF m_color = 0;  // colour on colour output

  bool operator==(const DrawLineFields&) const = default;
};

class CDrawLine : public CDrawObj, public DrawLineFields {
 public:
  // Ways.
  enum { kVertical = 0, kHorizontal = 1, kDiagonalDown = 2, kDiagonalUp = 3 };

  CDrawLine();
  explicit CDrawLine(const LabelRect& rect);
  ~CDrawLine() override;

  // The normalised rectangle with its exact converted size; a diagonal's
  // extent includes its band.
  LabelRect GetBoundsForDC(const DeviceMetrics* dc, const CLabelNo* label = nullptr,
                           int flag = 0) const override;
  void Rotate(int n, int cx, int cy, const LabelRect* labelRect) override;
  int GetValueVariation() override { return 0; }
  platform::UniqueBitmap RenderBitmap(const CLabelNo* label, int flag) override;
  void Draw(platform::DeviceContext& dc, const CMVViewInfo* view) override;
  void DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                  bool preview) override;
  bool Intersects(const LabelRect& rect) const override;
  LabelPoint GetHandlePoint(int n, int dx, int dy) const override;
  int GetHandleCount() const override { return 2; }
  int GetHandleCursor(int n) const override;
  // A line is not resized through its handles.
  void MoveHandleTo(int, int, int, int = 0, CMVViewInfo* = nullptr) override {}
  // The normalised rectangle grown by the band offsets of the line width.
  LabelRect GetRect() const override;
  std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const override;
  void CopyFrom(const CDrawObj& source) override;
  int IsEqual(const CDrawObj& other) const override;

  // ---- XML (draw_line_xml.cpp) ----

  // Reads the common attributes and the "line" child; a missing colour
  // reads as black. Answers for the names of the element and its children.
  int LoadXml(pugi::xml_node element) override;
  // Writes type "drawline" and the "line" child. Returns 0.
  int SaveXml(pugi::xml_node element) const override;

 private:
  // Handle number of the base numbering that line handle 1 or 2 stands for.
  int BaseHandle(int n) const;
  // The colour on screen (showScreen) or for output.
  platform::ColorRef DrawColor(bool screen) const;
};
