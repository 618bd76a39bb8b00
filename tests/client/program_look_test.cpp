// The program on the desktop: Qt's own dialogs speak Chinese once the
// translations are loaded (the file chooser saved as a screenshot), the
// window has the program's own icon, and "cmake --install" puts the
// program, its desktop entry and its icon in place.
#include "client/common/program_look.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/client/client_widgets.h"
#include "tests/support/child_program.h"
#include "tests/support/required_tool.h"
#include "tests/support/test_env.h"

namespace {

// A text as it reads on the screen: without its keyboard mnemonic, written
// "(&O)" after a Chinese text and "&" before a letter of others.
QString WithoutMnemonic(QString text) {
  return text.remove(QRegularExpression(R"(\(&.\)|&)"));
}

TEST(ProgramLook, QtDialogsSpeakChineseAndTheProgramHasItsIcon) {
  QApplication& application = kvztest::ClientApplication();
  KVZ_REQUIRE_TOOL(LoadQtTranslations(application) ? "" : "qt6-translations-l10n is not installed");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf16(u"查找范围："));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf16(u"取消"));
  QFileDialog chooser(nullptr, QString::fromUtf16(u"打开"));
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.show();
  // What the user reads on it: its labels and buttons.
  const std::pair<const char*, const char16_t*> labels[] = {
      {"lookInLabel", u"查找范围："}, {"fileNameLabel", u"文件名称："}, {"fileTypeLabel", u"文件类型："}};
  for (const auto& [name, text] : labels) {
    auto* label = chooser.findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(WithoutMnemonic(label->text()), QString::fromUtf16(text)) << name;
  }
  QStringList buttons;
  for (const QAbstractButton* button : chooser.findChildren<QAbstractButton*>()) {
    if (button->isVisible() && !button->text().isEmpty()) buttons << WithoutMnemonic(button->text());
  }
  EXPECT_TRUE(buttons.contains(QString::fromUtf16(u"打开"))) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains(QString::fromUtf16(u"取消"))) << buttons.join(", ").toStdString();
  kvztest::SaveClientScreenshot(chooser, "file_chooser");
  chooser.close();

  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_FALSE(icon.pixmap(64, 64).isNull());
}

TEST(ProgramLook, InstallPutsTheProgramItsEntryAndItsIconInPlace) {
  const std::string prefix = kvztest::MakeTempDir("install");
  const std::string command = "cmake --install '" + kvztest::BuildPath("") + "' --prefix '" + prefix + "' > '" +
                              prefix + "/install.log' 2>&1";
  ASSERT_EQ(kvztest::RunShell(command, nullptr), 0) << kvztest::ReadFileBytes(prefix + "/install.log");
  for (const char* path : {"/bin/TamrixPrint", "/share/applications/tamrixprint.desktop",
                           "/share/icons/hicolor/scalable/apps/tamrixprint.svg",
                           "/share/icons/hicolor/64x64/apps/tamrixprint.png"}) {
    EXPECT_TRUE(std::filesystem::exists(prefix + path)) << path;
  }
  const std::string entry = kvztest::ReadFileBytes(prefix + "/share/applications/tamrixprint.desktop");
  EXPECT_NE(entry.find("Exec=TamrixPrint\n"), std::string::npos);
  EXPECT_NE(entry.find("Icon=tamrixprint\n"), std::string::npos);
}

}  // namespace
