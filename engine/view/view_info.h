// The view transform and painting of a layer: the label model (0.01 mm)
// mapped onto a screen-like device (pixels at the screen resolution, a zoom
// in percent, an origin and an optional scroll position), and the painting
// of the workspace, the label face with its corners and hole, the layer's
// objects and millimetre rulers. Thumbnails, previews and driver prints
// build a view on the stack.
//
// The view reads a layer through the small CViewLayer interface (label face
// and object drawing) and the engine settings through ViewSettings, so that
// it does not depend on how the document stores them.
#pragma once

#include <vector>

#include "platform/gdi/bitmap_handle.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/raster.h"

class CMVViewInfo;

// What the view paints of a layer's label format and page format.
struct ViewLabelFace {
  int width = 0;   // label width, 0.01 mm, as stored (unrotated)
  int height = 0;  // label height
  int rotation = 0;
  int viewrotate = 0;
  int corner = 1;  // 0 rectangle, 1 rounded, 2 ellipse
  int hole = 0;    // 1 round hole, 2 square hole
  int holesize = 0;
  platform::ColorRef faceColor = platform::Rgb(255, 255, 255);  // the page format's colour

  // (width, height), swapped when (rotation + viewrotate) remainder 4 is 1
  // or 3 (a negative sum never swaps).
  void GetRotatedSize(int& w, int& h) const;
};

// A layer as the view sees it.
class CViewLayer {
 public:
  virtual ~CViewLayer() = default;
  virtual ViewLabelFace LabelFace() const = 0;
  // Draws every object, then its selection state; when highlight is above
  // 0, objects that show the variable of that number get a focus frame.
  virtual void Draw(platform::DeviceContext& dc, CMVViewInfo& view, int highlight) = 0;
};

// A window the view invalidates, and a scroll view whose position shifts
// drawing.
class CViewWindow {
 public:
  virtual ~CViewWindow() = default;
  virtual void InvalidateRect(const platform::Rect& rect) = 0;
};
class CViewScroller : public CViewWindow {
 public:
  virtual platform::Point ScrollPosition() const = 0;
};

// The view's part of the engine settings.
struct ViewSettings {
  int screenDpiX = 96;
  int screenDpiY = 96;
  platform::ColorRef workspaceColor = 0xEDBD22;
  int rulerSize = 14;
  // Strip of four frames (one per quarter turn) copied into the ruler
  // corner; null: the view's own orientation marks.
  const platform::Bitmap32* rulerPicture = nullptr;
};

// The settings every new view takes (the engine settings set them once).
ViewSettings& EngineViewSettings();

// Flags of DrawLabelShape and RenderToBitmap.
constexpr int kViewOutlineOnly = 1;
constexpr int kViewSizeToLabel = 2;
constexpr int kViewWorkspaceBackground = 4;

class CMVViewInfo {
 public:
  CMVViewInfo();
  explicit CMVViewInfo(const ViewSettings& settings);
  virtual ~CMVViewInfo() = default;

  // Model size to device pixels at the zoom; no origin.
  void ScaleSize(int& w, int& h) const;
  // Model rectangle to device pixels: scaled, moved by the origin and, when
  // withScroll and a scroll view is attached, by minus its scroll position;
  // normalised.
  void ModelToDevice(platform::Rect& rect, bool withScroll) const;
  // Paints the layer: workspace, label face, objects, rulers at (x, y)
  // spanning area. False without a layer.
  virtual bool Draw(platform::DeviceContext& dc, int x, int y, const platform::Rect& area);
  // The label face; null means the layer's.
  void DrawLabelShape(platform::DeviceContext& dc, const ViewLabelFace* face, int flags);
  void DrawRulers(platform::DeviceContext& dc, int x, int y, const platform::Rect& area);
  // Marks an object's screen area (its model rectangle) for repainting, 8
  // pixels more on every side for a selected object.
  void InvalidateObject(const platform::Rect& objectRect, bool selected);
  // Chooses the zoom and origin that fit and centre the label in w x h.
  void ZoomToFit(int w, int h);
  // Paints the layer into a new 32-bit bitmap the caller deletes with
  // platform::DeleteBitmap; null without a layer. Objects that show the
  // variable numbered highlight (above 0) are drawn marked.
  platform::HBitmap RenderToBitmap(int w, int h, int flags, int highlight);

  const ViewSettings& settings() const { return m_settings; }

  int originX;
  int originY;
  int zoom = 200;
  CViewWindow* hwnd = nullptr;
  CViewScroller* scrollView = nullptr;
  CViewLayer* layer = nullptr;

 private:
  ViewLabelFace Face() const;
  ViewSettings m_settings;
};
