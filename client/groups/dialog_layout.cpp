#include "client/groups/dialog_layout.h"

#include <QWidget>

#include "engine/dialogs/dialog_host.h"

void PlaceInDialogUnits(QWidget* control, int x, int y, int width, int height) {
  control->setGeometry(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(width), DialogUnitsY(height));
}
