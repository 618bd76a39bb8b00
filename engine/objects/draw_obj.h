// The base of every label object: kind, id, style flags, rectangle,
// rotation, name, the variables that make its content, the owning layer and
// the alignments, with the common geometry and the common "drawobj"
// attributes.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "platform/text/ustring.h"

class CLabelLayer;
class CVariable;
struct DeviceMetrics;

// A rectangle in 0.01 mm; may be stored reversed (right < left).
struct LabelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  // A copy with left <= right and top <= bottom.
  LabelRect Normalized() const;
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const LabelRect&) const = default;
};

struct LabelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const LabelPoint&) const = default;
};

class CDrawObj {
 public:
  // Object kinds; 7 is not used.
  enum Kind { kBarcode = 1, kText = 2, kPicture = 3, kLine = 4, kRect = 5, kGroup = 6, kRfid = 8 };
  // Style bits.
  static constexpr int kStyleLocked = 0x1;
  static constexpr int kStyleNotPrinted = 0x4;

  CDrawObj();
  explicit CDrawObj(const LabelRect& rect);
  virtual ~CDrawObj();
  CDrawObj(const CDrawObj&) = delete;
  CDrawObj& operator=(const CDrawObj&) = delete;

  // Reads the common attributes; a missing attribute leaves its field.
  // Returns 0.
  virtual int LoadXml(pugi::xml_node element);
  // Writes "type" ("objbase") and the common attributes in their fixed
  // order. Returns 0.
  virtual int SaveXml(pugi::xml_node element) const;

  // Recomputes what the object derives from its content; nothing in the
  // base.
  virtual void ReloadContent() {}
  // ReloadContent, then the same for the group the object was copied into.
  virtual void Refresh();
  // ReloadContent.
  virtual void Invalidate() { ReloadContent(); }

  // The normalised rectangle in device units of a device, or in printer
  // dots of the page format without one (through the layer's label format;
  // unconverted when the object has no layer).
  virtual LabelRect GetBoundsForDC(const DeviceMetrics* dc) const;

  // A copy of the same class made from this object's rectangle and
  // CopyFrom; it keeps this object's id and layer and is in no list.
  std::unique_ptr<CDrawObj> Clone() const;
  // The same copy appended to a layer's objects: it belongs to that layer
  // and takes the next id of the page format's counter, which then grows
  // by one. Returns the copy, owned by the layer.
  CDrawObj* CloneInto(CLabelLayer& layer) const;

  // Quarter-turn rotation by n (1..3) about (cx, cy); with a label rectangle
  // and an odd n the result is shifted so the object stays on a label whose
  // width and height swap.
  virtual void Rotate(int n, int cx, int cy, const LabelRect* labelRect);

  // Handle n (1..8) of the rectangle pushed outward by (dx, dy).
  virtual LabelPoint GetHandlePoint(int n, int dx, int dy) const;
  virtual int GetHandleCount() const { return 8; }
  virtual bool IsSelectable() const { return true; }
  virtual bool Intersects(const LabelRect& rect) const;
  virtual bool IsInsideRect(const LabelRect& rect) const;
  // Body hit test: 1 when the stored rectangle contains the point (left and
  // top inclusive), else 0.
  int HitTestBody(LabelPoint point) const;
  // Stores a new rectangle unless the object is locked.
  virtual void MoveTo(const LabelRect& rect);
  // Moves the edges that handle n controls to (x, y).
  virtual void MoveHandleTo(int n, int x, int y);
  virtual LabelRect GetRect() const { return m_rect; }

  // Copies kind, id, style, rectangle, layer, rotation, caption and the
  // alignments (not the name, variables or parent group).
  virtual void CopyFrom(const CDrawObj& source);
  // 1 when the other object is this one or equal in kind, style,
  // rectangle, layer, rotation, caption and alignments.
  virtual int IsEqual(const CDrawObj& other) const;

  // A new, empty object of this object's class with the given rectangle.
  virtual std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const;

  // The children of a group object; null for every other object.
  virtual std::vector<std::unique_ptr<CDrawObj>>* ChildObjects() { return nullptr; }

  // Deletes an object together with its links: the object leaves each of
  // its variables' dependents, and a variable left without dependents is
  // removed from its document and deleted.
  static void DeleteWithVariables(std::unique_ptr<CDrawObj> obj);

  // Links a variable to this object (both directions).
  void LinkVariable(CVariable* var);

  int m_kind = 0;
  int m_id = 0;
  int m_style = 0;
  LabelRect m_rect;
  int m_rotation = 0;
  platform::UString m_caption;
  platform::UString m_name;
  std::vector<CVariable*> m_variables;
  CLabelLayer* m_layer = nullptr;
  // The group object this object was copied into as a child; null for
  // children read from a template.
  CDrawObj* m_parentGroup = nullptr;
  // Working fields of a print run.
  int m_outputMode = 0;
  int m_variationClass = 0;
  int m_repeatCount = 0;
  int m_printerField = 0;
  int m_halign = 0;
  int m_valign = 0;
  int m_tpalign = 0;
  int m_tvalign = 0;
};

// Name of a quarter-turn code as written in XML; "none" for any other code.
const char16_t* RotationName(int rotation);
// Quarter-turn code of a name, without regard to case; 0 for anything else.
int ParseRotationName(platform::UStringView name);
