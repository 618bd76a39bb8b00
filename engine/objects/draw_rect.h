// The rectangle object: a rectangle, a rectangle with rounded corners or an
// ellipse in the object's rectangle, each free or kept square, with an
// outline width and colour and an optional solid fill.
#pragma once

#include "engine/core/xml_helpers.h"
#include "engine/objects/draw_obj.h"

class CDrawRect : public CDrawObj {
 public:
  enum { kShapeRect = 0, kShapeRoundRect = 1, kShapeEllipse = 2 };

  CDrawRect();
  explicit CDrawRect(const LabelRect& rect);
  ~CDrawRect() override;

  // Kind 5 and the defaults of every field.
  void InitDefaults();

  platform::HBitmap RenderBitmap(const CLabelNo* label, int flag) override;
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
  int LoadXml(pugi::xml_node element) override;
  int SaveXml(pugi::xml_node element) const override;

  int m_shape = kShapeRect;
  int m_lineWidth = 30;
  int m_reserved = 0;
  int m_square = 0;
  COLORREF m_lineColor = 0;
  int m_fill = 0;
  int m_fillReserved = 0;
  COLORREF m_fillColor = 0xFFFFFF;
  int m_roundness[2] = {200, 200};

 private:
  // Draws the shape into a box with the selected pen and brush; shapes the
  // printer cannot draw (drawShapes false) become plain rectangles.
  void DrawShape(platform::DeviceContext& dc, const platform::Rect& box, bool drawShapes, int roundW,
                 int roundH) const;
};
