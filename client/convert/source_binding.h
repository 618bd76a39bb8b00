// A record source's controls in a host dialog. The record sources of the
// engine drive no widgets and ask for no files, so the client pairs each
// source with a binding of its kind: it fills five controls of the host
// (found by their ids as object names) from the source's settings, takes
// the user's changes back into the source, asks for the source's file and
// shows the file read or written. A host that swaps a source for one of
// another kind hands the new source's binding the same controls.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class CMVDatabase;

// The five controls by role: the file-name label, the second label, the
// main combo box (mode or sheet), the separator combo box and the check box
// for the first-line-holds-names flag.
using SourceControlIds = std::array<int, 5>;

// Notification codes of a command: a click, a combo box selection change.
inline constexpr int kNotifyClicked = 0;
inline constexpr int kNotifySelectionChange = 1;

class CTqzSourceBinding {
 public:
  explicit CTqzSourceBinding(CMVDatabase& source) : m_source(source) {}
  virtual ~CTqzSourceBinding();
  CTqzSourceBinding(const CTqzSourceBinding&) = delete;
  CTqzSourceBinding& operator=(const CTqzSourceBinding&) = delete;

  // The binding of the source's kind (delimited text or workbook); null for
  // a source of no file kind. The source must outlive it.
  static std::unique_ptr<CTqzSourceBinding> Create(CMVDatabase& source);

  // Binds the host dialog's controls (null unbinds) and fills them.
  void BindDialog(QWidget* host, const SourceControlIds& ids);
  // Two further controls whose clicks count as handled.
  void SetHandledCommands(int first, int second);
  // Binds the host, controls and handled commands of another binding (the
  // one of the source this binding's source replaces).
  void TakeOver(const CTqzSourceBinding& other);
  // A command of the host's controls (control id and notification code):
  // true when it was the source's to handle; false while unbound.
  bool RouteCommand(int id, int notification);

  // Asks the user for the file to read (save false) or write, starting at
  // the source's file; empty when cancelled.
  virtual QString ChooseFile(bool save) const = 0;
  // Shows, after a successful import or export, the file (and the sheets)
  // the source now has.
  virtual void ShowFileRead();
  virtual void ShowFileWritten();

 protected:
  // Fills the bound controls from the source's settings.
  virtual void InitDialog() = 0;
  // Takes a command of the bound controls; true when handled. The base
  // handles the check box and the handled commands.
  virtual bool OnDialogCommand(int id, int notification);
  // The host's control of a role (0 to 4) when it is of type T, else null.
  template <class T>
  T* Control(int role) const {
    return m_host != nullptr ? m_host->findChild<T*>(QString::number(m_ids[static_cast<std::size_t>(role)]))
                             : nullptr;
  }
  bool IsControl(int id, int role) const { return id != 0 && id == m_ids[static_cast<std::size_t>(role)]; }
  // Shows or hides the control of a role.
  void ShowControl(int role, bool shown) const;
  // "文件名：" and the name part of the source's file in the file-name label.
  void ShowFileName() const;
  // Checks the first-line box from the source's setting.
  void ShowFirstLineNames() const;

  CMVDatabase& m_source;
  QPointer<QWidget> m_host;
  SourceControlIds m_ids{};
  std::array<int, 2> m_handled{};
};

// The roles of SourceControlIds.
inline constexpr int kRoleFileName = 0;
inline constexpr int kRoleSecondLabel = 1;
inline constexpr int kRoleMainCombo = 2;
inline constexpr int kRoleSeparatorCombo = 3;
inline constexpr int kRoleFirstLineBox = 4;
