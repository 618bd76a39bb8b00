/*
 * Decides whether a Qt dialog may be shown now, turns a caller's native window id into a widget,
 * and converts dialog units to pixels at fixed ratios, so the dialogs can lay out their controls
 * in dialog units.
 */
#include "engine/dialogs/dialog_host.h"

#include <QApplication>
#include <QThread>
#include <cstdint>

#include "platform/base/muldiv.h"

namespace {

constexpr int kPixelsPerFourUnitsX = 6;
constexpr int kPixelsPerEightUnitsY = 13;

}  // namespace

bool DialogsAvailable() {
  QCoreApplication* application = QCoreApplication::instance();
  // The check on the instance comes first, so a null instance never reaches thread().
  return qobject_cast<QApplication*>(application) != nullptr &&
         QThread::currentThread() == application->thread();
}

QWidget* CallerWindow(const void* window_id) {
  if (window_id == nullptr) return nullptr;
  return QWidget::find(static_cast<WId>(reinterpret_cast<std::uintptr_t>(window_id)));
}

int DialogUnitsX(int units) {
  return platform::MulDiv(units, kPixelsPerFourUnitsX, 4);
}

int DialogUnitsY(int units) {
  // For example, 240 units down give 240 × 13 / 8 = 390 pixels.
  return platform::MulDiv(units, kPixelsPerEightUnitsY, 8);
}

void PlaceInDialogUnits(QWidget* control, int x, int y, int width, int height) {
  control->setGeometry(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(width), DialogUnitsY(height));
}
