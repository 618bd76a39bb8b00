#include "engine/dialogs/resize_dialog.h"

#include <QResizeEvent>

#include "platform/base/muldiv.h"

namespace {

constexpr int kPercent = 100;

}  // namespace

CResizeDialog::CResizeDialog(QWidget* parent) : QDialog(parent) {}

void CResizeDialog::AddItem(QWidget* control, const Anchors& anchors) {
  if (control == nullptr || !isAncestorOf(control)) return;
  for (auto item = m_items.rbegin(); item != m_items.rend(); ++item) {
    if (item->control == control) return;
  }
  const QRect rect(control->mapTo(this, QPoint(0, 0)), control->size());
  m_items.push_back({control, anchors, rect, rect, size()});
}

void CResizeDialog::InitResizing() {
  m_initial = size();
  m_previous = size();
  // The dialog may have been shown or maximised since its controls were
  // registered, with no size change to come.
  Relayout(size());
}

void CResizeDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The dialog's own size, not the event's: under a window manager that
  // maximises a window as it maps, the event can carry the size of an
  // earlier geometry change while the dialog already has its new one, and
  // no later event comes to place the controls for it.
  Relayout(size());
}

void CResizeDialog::Relayout(QSize now) {
  // Each control's place follows from the size it was registered at, not
  // from the size changes seen since: whatever the order of showing,
  // maximising and the window manager's own resizes, the controls fill the
  // dialog at its present size.
  for (Item& item : m_items) {
    if (item.control.isNull()) continue;
    const int dx = now.width() - item.reference.width();
    const int dy = now.height() - item.reference.height();
    const auto& [left, top, right, bottom] = item.anchors;
    QRect moved = item.registered;
    moved.setCoords(item.registered.left() + platform::MulDiv(dx, left, kPercent),
                    item.registered.top() + platform::MulDiv(dy, top, kPercent),
                    item.registered.right() + platform::MulDiv(dx, right, kPercent),
                    item.registered.bottom() + platform::MulDiv(dy, bottom, kPercent));
    if (moved == item.current && item.control->geometry().size() == moved.size()) continue;
    item.control->setGeometry(
        QRect(item.control->parentWidget()->mapFrom(this, moved.topLeft()), moved.size()));
    item.current = moved;
  }
  m_previous = now;
}
