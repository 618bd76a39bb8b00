// How the program presents itself on the desktop: Qt's own dialogs (file
// choosers, message-box buttons) in Chinese, and the program's own icon.
#pragma once

#include <QIcon>

class QCoreApplication;

// Loads Qt's Chinese translations (Debian's qt6-translations-l10n) into
// the application; false when they are not installed.
bool LoadQtTranslations(QCoreApplication& application);
// The program's icon.
QIcon ProgramIcon();
