// The main window's converter button: the launcher opens the conversion
// dialog maximised, and what the user set up there is still there when the
// dialog opens again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <vector>

#include "client/app/dialog_launcher.h"
#include "client/convert/convert_dialog.h"
#include "client/convert/file_converter.h"
#include "client/core/global_info.h"
#include "client/ui/main_window.h"
#include "tests/client/client_widgets.h"
#include "tests/client_grid/grid_test_support.h"
#include "tests/support/test_env.h"

namespace {

// Runs `step` on the conversion dialog once it shows, then closes it.
void OnConvertDialog(std::function<void(CTqzFileConvertDlg&)> step) {
  QTimer::singleShot(0, [step] {
    auto* dialog = dynamic_cast<CTqzFileConvertDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "the conversion dialog did not open";
      return;
    }
    step(*dialog);
    dialog->OnCommand(CTqzFileConvertDlg::kIdReturn, kNotifyClicked);
  });
}

std::vector<QString> Items(CTqzFileConvertDlg& dialog, int id) {
  std::vector<QString> items;
  auto* list = dialog.findChild<QListWidget*>(QString::number(id));
  for (int i = 0; list != nullptr && i < list->count(); ++i) items.push_back(list->item(i)->text());
  return items;
}

TEST(ConverterLaunch, ButtonOpensTheConverterThatKeepsItsSetup) {
  kvztest::ClientApplication();
  gridtest::ScriptedUiServices ui;
  const std::string path = kvztest::MakeTempDir("launch") + "/in.txt";
  kvztest::WriteFileBytes(path, "code\tname\r\n1\ta\r\n");
  CTqzGlobalInfo info;
  CTamrixPrintDlg window(&info);
  CTqzDialogLauncher launcher(&window, &info);

  OnConvertDialog([&ui, &path](CTqzFileConvertDlg& dialog) {
    EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
    ui.files.push_back(QString::fromStdString(path));
    dialog.OnCommand(CTqzFileConverter::kIdImportSource, kNotifyClicked);
    dialog.findChild<QListWidget*>("1047")->setCurrentRow(1);
    dialog.OnCommand(CTqzFileConverter::kIdMoveRight, kNotifyClicked);
  });
  emit window.dialogRequested(CTamrixPrintDlg::kIdFileConvert);

  std::vector<QString> sources;
  std::vector<QString> targets;
  OnConvertDialog([&sources, &targets](CTqzFileConvertDlg& dialog) {
    sources = Items(dialog, CTqzFileConverter::kIdSourceList);
    targets = Items(dialog, CTqzFileConverter::kIdTargetList);
  });
  emit window.dialogRequested(CTamrixPrintDlg::kIdFileConvert);
  EXPECT_EQ(sources, std::vector<QString>{"code"});
  EXPECT_EQ(targets, std::vector<QString>{"[name] name"});
}

}  // namespace
