// The rectangle object: a rectangle, a rectangle with rounded corners or an
// ellipse in the object's rectangle, each free or kept square, with an
// outline width and colour and an optional solid fill.
#pragma once

#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_obj.h"

// The stored settings of a rectangle object, as its "rect" element holds
// them (draw_rect_xml.cpp), but the two reserved words, which are only
// copied and compared. Lengths are in 0.01 mm.
struct DrawRectFields {
  int m_shape = 0;                  // CDrawRect::kShapeRect, kShapeRoundRect or kShapeEllipse
  int m_lineWidth = 30;             // outline width
  int m_reserved = 0;               // kept with copies, never stored
  int m_square = 0;                 // 1: the sides are kept equal
  COLORREF m_lineColor = 0;         // outline colour
  int m_fill = 0;                   // 1: filled solid with m_fillColor
  int m_fillReserved = 0;           // cleared on reading, never stored
  COLORREF m_fillColor = 0xFFFFFF;  // fill colour
  int m_roundness[2] = {200, 200};  // corner ellipse of a rounded shape

  bool operator==(const DrawRectFields&) const = default;
};

class CDrawRect : public CDrawObj, public DrawRectFields {
 public:
  enum { kShapeRect = 0, kShapeRoundRect = 1, kShapeEllipse = 2 };

  CDrawRect();
  explicit CDrawRect(const LabelRect& rect);
  ~CDrawRect() override;

  // Kind 5 and the defaults of every field.
  void InitDefaults();

  platform::UniqueBitmap RenderBitmap(const CLabelNo* label, int flag) override;
  void Draw(platform::DeviceContext& dc, const CMVViewInfo* view) override;
  void DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                  bool preview) override;
  // Filled shapes are hit over their whole area, others on the outline band
  // only.
  bool Intersects(const LabelRect& rect) const override;
  // Key flag kKeyShift keeps the sides equal while a corner is dragged.
  void MoveHandleTo(int n, int x, int y, int keyFlags = 0, CMVViewInfo* view = nullptr) override;
  std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const override;
  void CopyFrom(const CDrawObj& source) override;
  int IsEqual(const CDrawObj& other) const override;

  // ---- XML (draw_rect_xml.cpp) ----

  // Reads the common attributes and the "rect" child: the shape from its
  // type name, the roundness of rounded shapes only and the fill colour of
  // filled ones only. Answers for the names of the element and its
  // children.
  int LoadXml(pugi::xml_node element) override;
  // Writes type "drawrect" and the "rect" child. Returns 0.
  int SaveXml(pugi::xml_node element) const override;

 private:
  // Draws the shape into a box with the selected pen and brush; shapes the
  // printer cannot draw (drawShapes false) become plain rectangles.
  void DrawShape(platform::DeviceContext& dc, const platform::Rect& box, bool drawShapes, int roundW,
                 int roundH) const;
};

// Draws a rectangle, rounded rectangle (corner ellipse roundW x roundH) or
// ellipse over the box with the selected pen and brush; any other shape
// draws nothing.
void DrawRectShape(platform::DeviceContext& dc, int shape, const platform::Rect& box, int roundW, int roundH);
