// The group object: other label objects held as one unit. It owns its
// children in drawing and file order, draws, turns, reloads and fits them
// together, keeps its rectangle equal to the union of theirs, and is never
// hit or moved as a whole. Printing takes its children one by one.
#pragma once

#include <memory>
#include <vector>

#include "engine/objects/draw_obj.h"

class CDrawGroup : public CDrawObj {
 public:
  CDrawGroup();
  explicit CDrawGroup(const LabelRect& rect);
  // Deletes each child with its variables that no other object uses.
  ~CDrawGroup() override;

  void Rotate(int n, int cx, int cy, const LabelRect* labelRect) override;
  // The rectangle union only, then the parent group's refresh.
  void Refresh() override;
  int GetValueVariation() override { return 0; }
  void FitToPrinter(int flag) override;
  // The children's FitLaidOutToPrinter, then the rectangle union.
  void FitLaidOutToPrinter(int layer) override;
  void Draw(platform::DeviceContext& dc, const CMVViewInfo* view) override;
  void DrawTracker(const CMVViewInfo* view, platform::DeviceContext& dc, int state) override;
  void DrawOutput(platform::DeviceContext& dc, const CLabelNo* label, platform::Point offset,
                  bool preview) override;
  int HitTest(LabelPoint, const CMVViewInfo*, bool) const override { return 0; }
  void MoveTo(const LabelRect&, CMVViewInfo* = nullptr) override {}
  void ReloadContent() override;
  // The children in the pass, then the rectangle union.
  void ReloadContentIn(TextLayoutPass& pass) override;
  std::unique_ptr<CDrawObj> NewOfSameClass(const LabelRect& rect) const override;
  // Copies the base fields; children are copied pairwise onto existing
  // children (std::invalid_argument when this group has fewer), or cloned
  // when this group has none.
  void CopyFrom(const CDrawObj& source) override;
  // Equal only with the very same children, in the same order.
  int IsEqual(const CDrawObj& other) const override;
  // Reads the children too; -1 (none read) when they nest too deep.
  int LoadXml(pugi::xml_node element) override;
  int SaveXml(pugi::xml_node element) const override;
  std::vector<std::unique_ptr<CDrawObj>>* ChildObjects() override { return &m_children; }

  // The group's rectangle becomes the union of its children's; unchanged
  // without children.
  void UnionOfChildren();

  std::vector<std::unique_ptr<CDrawObj>> m_children;
};
