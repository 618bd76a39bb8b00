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
  m_items.push_back({control, anchors, rect, rect});
}

void CResizeDialog::InitResizing() {
  m_initial = size();
  m_previous = size();
}

void CResizeDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const QSize now = event->size();
  if (!m_previous.isValid()) {
    m_previous = now;
    return;
  }
  const int dx = now.width() - m_previous.width();
  const int dy = now.height() - m_previous.height();
  for (Item& item : m_items) {
    if (item.control.isNull()) continue;
    const auto& [left, top, right, bottom] = item.anchors;
    QRect moved = item.current;
    moved.setCoords(item.current.left() + platform::MulDiv(dx, left, kPercent),
                    item.current.top() + platform::MulDiv(dy, top, kPercent),
                    item.current.right() + platform::MulDiv(dx, right, kPercent),
                    item.current.bottom() + platform::MulDiv(dy, bottom, kPercent));
    if (moved == item.current) continue;
    item.control->setGeometry(
        QRect(item.control->parentWidget()->mapFrom(this, moved.topLeft()), moved.size()));
    item.current = moved;
  }
  m_previous = now;
}
