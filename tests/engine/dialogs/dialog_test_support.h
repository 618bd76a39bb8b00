// What the dialog tests share: the program's QApplication on the offscreen
// platform (no display needed), made on first use from the main thread,
// and PNG screenshots under the build folder for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "tests/support/test_env.h"

namespace kvztest {

// The program's application object; it lives to the end of the program.
inline QApplication& TestApplication() {
  static QApplication* application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "engine_dialogs_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *application;
}

// Saves the widget as <build>/screenshots/<name>.png.
inline void SaveScreenshot(QWidget& widget, const std::string& name) {
  const QString folder = QString::fromStdString(kvztest::BuildPath("screenshots"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/" + QString::fromStdString(name) + ".png";
  EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

// Runs `act` on the modal dialog once the event loop shows it (for
// exports that run a dialog to its end).
inline void WhenModalShown(std::function<void(QWidget&)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) {
      ADD_FAILURE() << "no modal dialog is shown";
      return;
    }
    act(*dialog);
  });
}

}  // namespace kvztest
