// What the list-control and converter tests share: the offscreen
// application, desktop services that answer file choosers from a script and
// record every message box, and the outside tools the tests check files
// with (iconv, LibreOffice).
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <deque>
#include <string>

#include "client/common/ui_services.h"

namespace gridtest {

// Answers the file choosers with the queued names (empty, a cancel, when
// none is left) and records the boxes, for its lifetime.
class ScriptedUiServices : public CTqzUiServices {
 public:
  ScriptedUiServices() { SetUiServices(this); }
  ~ScriptedUiServices() override { SetUiServices(nullptr); }
  ScriptedUiServices(const ScriptedUiServices&) = delete;
  ScriptedUiServices& operator=(const ScriptedUiServices&) = delete;

  void ShowWarning(QWidget*, const QString& text) override { messages << "warning:" + text; }
  void ShowInformation(QWidget*, const QString& text) override { messages << "information:" + text; }
  void ShowError(QWidget*, const QString& text) override { messages << "error:" + text; }
  QString ChooseOpenFile(QWidget*, const QString&, const QString& filter, const QString&) override {
    return Next(filter);
  }
  QString ChooseSaveFile(QWidget*, const QString&, const QString& filter, const QString&) override {
    return Next(filter);
  }

  std::deque<QString> files;
  QStringList filters;
  QStringList messages;
  int choices = 0;

 private:
  QString Next(const QString& filter) {
    ++choices;
    filters << filter;
    if (files.empty()) return QString();
    QString name = files.front();
    files.pop_front();
    return name;
  }
};

// The reason iconv or LibreOffice is missing, empty when both are there.
std::string MissingFileTools();

// The file's bytes decoded from CP936 by iconv (UTF-8); the reason in
// `error` when iconv refuses them.
std::string DecodeCp936WithIconv(const std::string& path, std::string& error);

// The workbook's first sheet as UTF-8 CSV (comma, double quote) written by
// LibreOffice; empty with the reason in `error`.
std::string WorkbookAsCsv(const std::string& path, std::string& error);

}  // namespace gridtest
