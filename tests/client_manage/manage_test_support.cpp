/*
 * Helpers for the management tests that go straight to the engine and to Qt. OpenDocument holds
 * one engine handle for a fixture's life, and PrintFormItems reads that document's print-time
 * items back for comparison. AnsweringUiServices replays queued answers. WhenModalWidget waits,
 * from a timer, for the modal dialog that a later blocking call opens and acts on it.
 */
#include "tests/client_manage/manage_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <memory>

#include "engine/api/korvane.h"
#include "platform/text/ustring.h"
#include "tests/support/test_env.h"

namespace kvztest {

std::u16string FixtureTemplateXml(const std::string& name) {
  return platform::FromUtf8(ReadFileBytes(Fixture("templates/" + name)));
}

OpenDocument::OpenDocument(const std::u16string& xml) {
  // A failed open is recorded as a test failure, not thrown, so the test goes on with whatever
  // handle the call left.
  EXPECT_EQ(KVZOpenDocumentXMLW(xml.c_str(), &m_handle, 0), KVZ_OK);
}

OpenDocument::~OpenDocument() {
  // Only positive handles are closed, so a document that never opened is not closed.
  if (m_handle > 0) KVZCloseDocument(m_handle);
}

std::vector<std::pair<std::u16string, std::u16string>> PrintFormItems(int handle) {
  std::vector<std::pair<std::u16string, std::u16string>> items;
  const int count = KVZPrintFormGetItemCount(handle);
  for (int index = 0; index < count; ++index) {
    int type = 0;
    std::u16string prompt, name;
    // An item the engine will not return is skipped, so the result can be shorter than count; its
    // type is dropped.
    if (KVZPrintFormGetItemW(handle, index, &type, prompt, name)) items.emplace_back(prompt, name);
  }
  return items;
}

QStringList Entries(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) texts << list.item(row)->text();
  return texts;
}

void AnsweringUiServices::ShowInformation(QWidget*, const QString& text) {
  informations << text;
}

bool AnsweringUiServices::AskYesNo(QWidget*, const QString& text, bool) {
  questions << text;
  // An empty queue answers No.
  if (answers.empty()) return false;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

QString AnsweringUiServices::ChooseOpenFile(QWidget*, const QString&, const QString& filter, const QString&) {
  filters << filter;
  return open_file;
}

void WhenModalWidget(std::function<bool(QWidget*)> act) {
  // Polls until the dialog is the modal one, for a few seconds at most, so
  // that a dialog that never comes leaves no timer behind for later tests.
  constexpr int kPollMilliseconds = 10;
  constexpr int kMaxPolls = 500;
  // The application parents the timer, so it is independent of any dialog and is always deleted
  // later, even when no dialog comes.
  auto* timer = new QTimer(QApplication::instance());
  auto polls = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act, polls] {
    QWidget* modal = QApplication::activeModalWidget();
    // act runs only on a visible modal widget; false, as for a dialog of another type, keeps
    // polling, for at most 500 × 10 ms = 5 s.
    const bool done = modal != nullptr && modal->isVisible() && act(modal);
    if (done || ++*polls >= kMaxPolls) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(kPollMilliseconds);
}

}  // namespace kvztest
