// Whether the engine may show a dialog: the program that loaded it must run
// a QApplication, and the call must come on its thread. A program without
// one (a service, a command-line tool, a machine without a display) gets a
// failure result from the dialog exports instead of a crash.
#pragma once

#include <QWidget>

// True when a dialog can be shown from this thread now.
bool DialogsAvailable();

// The caller's window of a native window id (null, or an id no widget of
// this program has, gives none).
QWidget* CallerWindow(const void* window_id);

// The engine's dialogs measure their controls in dialog units of the
// classic 8-point dialog font: 4 units across are 6 pixels and 8 units
// down are 13 pixels.
int DialogUnitsX(int units);
int DialogUnitsY(int units);
// Places control at x, y with width and height, all in dialog units.
void PlaceInDialogUnits(QWidget* control, int x, int y, int width, int height);
