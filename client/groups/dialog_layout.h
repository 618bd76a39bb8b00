// Placing the template dialogs' controls: their rectangles are given in
// the dialog units of the classic dialog font, as the engine's dialogs
// measure theirs.
#pragma once

class QWidget;

// Places control at x, y with width and height, all in dialog units.
void PlaceInDialogUnits(QWidget* control, int x, int y, int width, int height);
