// What the client's window tests share: the program's QApplication on the
// offscreen platform, PNG screenshots under the build folder, and message
// boxes and web pages answered by the test instead of a person.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QWidget>
#include <string>

#include "client/common/ui_services.h"
#include "platform/profile/profile.h"
#include "tests/support/test_env.h"

namespace kvztest {

// The program's application object; it lives to the end of the program.
// It runs on Qt's offscreen platform, with the screens a program may have
// chosen before (an "offscreen:configfile=..." platform).
inline QApplication& ClientApplication() {
  static QApplication* application = [] {
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith("offscreen"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "client_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *application;
}

// Saves the widget as <build>/screenshots/<name>.png.
inline void SaveClientScreenshot(QWidget& widget, const std::string& name) {
  const QString folder = QString::fromStdString(kvztest::BuildPath("screenshots"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/" + QString::fromStdString(name) + ".png";
  EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

// What the user is told while no web service is set up: the profile file
// and the entry to set there.
inline QString ServiceSetupWarning() {
  return QString::fromUtf16(
             u"尚未设置网络服务。请在 %1 的 [WebService] 段中设置 Server=服务地址（例如 "
             u"https://api.mirovad.cn），然后重新启动程序。")
      .arg(QString::fromStdString(platform::Profile::UserProfilePath()));
}

// Records the warnings and pages instead of showing them, for its lifetime.
class RecordingUiServices : public CTqzUiServices {
 public:
  RecordingUiServices() { SetUiServices(this); }
  ~RecordingUiServices() override { SetUiServices(nullptr); }

  void ShowWarning(QWidget* parent, const QString& text) override {
    warnings << text;
    warning_parents.push_back(parent);
  }
  bool OpenWebPage(const QUrl& url) override {
    pages << url.toString();
    return true;
  }

  QStringList warnings;
  std::vector<QWidget*> warning_parents;
  QStringList pages;
};

}  // namespace kvztest
