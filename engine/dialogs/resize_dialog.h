// The base of the resizable dialogs: controls registered with four anchor
// percentages move and stretch with the dialog. When the dialog grows by
// dx x dy, a control's left edge moves by dx x left%, its right edge by
// dx x right%, its top by dy x top% and its bottom by dy x bottom%, each
// rounded to the nearest pixel, dx and dy counted from the dialog's size
// when the control was registered (so the order of show, maximise and
// resizes never matters): (0, 0, 100, 0) stretches
// a control with the width, (100, 100, 100, 100) keeps it at a fixed
// distance from the bottom-right corner, (0, 0, 0, 0) leaves it in place.
// Qt's event filters take the place of handler objects that see a dialog's
// messages first.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <array>
#include <vector>

class CResizeDialog : public QDialog {
 public:
  // Anchor percentages: left, top, right, bottom.
  using Anchors = std::array<int, 4>;

  explicit CResizeDialog(QWidget* parent = nullptr);

  // Registers a control placed in the dialog with its anchors. A control
  // registered before keeps its first registration; a control that is not
  // inside this dialog is not registered.
  void AddItem(QWidget* control, const Anchors& anchors);
  // Takes the dialog's present size as the reference of the next size
  // change (derived dialogs call it once their controls stand) and places
  // the registered controls for it.
  void InitResizing();

  std::size_t item_count() const { return m_items.size(); }

 protected:
  // Places the registered controls for the dialog's present size.
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places every registered control for the dialog size `now`.
  void Relayout(QSize now);

  struct Item {
    QPointer<QWidget> control;
    Anchors anchors;
    QRect current;
    QRect registered;
    // The dialog's size when the control was registered: its place there.
    QSize reference;
  };

  QSize m_previous;
  QSize m_initial;
  std::vector<Item> m_items;
};
