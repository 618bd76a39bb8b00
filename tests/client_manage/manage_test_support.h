// What the template management tests share: the engine opened for the
// test, a template of the fixtures opened as a document, and lookups of a
// dialog's controls by their ids.
#pragma once

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/client/client_widgets.h"

namespace kvztest {

// The text of a fixture template (tests/fixtures/templates/<name>).
std::u16string FixtureTemplateXml(const std::string& name);

// An engine document of template XML, closed when the object goes.
class OpenDocument {
 public:
  explicit OpenDocument(const std::u16string& xml);
  ~OpenDocument();
  OpenDocument(const OpenDocument&) = delete;
  OpenDocument& operator=(const OpenDocument&) = delete;

  int handle() const { return m_handle; }

 private:
  int m_handle = 0;
};

// The document's print-time input items as (prompt, variable name) pairs.
std::vector<std::pair<std::u16string, std::u16string>> PrintFormItems(int handle);

// The control of that id inside dialog, or null.
template <typename Control>
Control* ControlOf(QWidget& dialog, int id) {
  return dialog.findChild<Control*>(QString::number(id));
}

// The entries of a list box, in order.
QStringList Entries(const QListWidget& list);

// Message boxes, questions and file choosers answered by the test: every
// text is recorded, questions take the queued answers (No once the queue
// is empty), the open-file chooser answers `open_file`.
class AnsweringUiServices : public RecordingUiServices {
 public:
  void ShowInformation(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text, bool default_no) override;
  QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& filter,
                         const QString& initial_path) override;

  QStringList informations;
  QStringList questions;
  std::deque<bool> answers;
  QStringList filters;
  QString open_file;
};

// Runs `act` on the next modal dialog of type Dialog once it is shown
// (from inside its exec()); the action must end it.
template <typename Dialog>
void WhenModal(std::function<void(Dialog&)> act);
// Implementation of WhenModal: polls for the modal widget.
void WhenModalWidget(std::function<bool(QWidget*)> act);

template <typename Dialog>
void WhenModal(std::function<void(Dialog&)> act) {
  WhenModalWidget([act](QWidget* widget) {
    auto* dialog = dynamic_cast<Dialog*>(widget);
    if (dialog == nullptr) return false;
    act(*dialog);
    return true;
  });
}

}  // namespace kvztest
