// The About box: the program's icon, its version, a link to the maker's
// web site, the copyright and a notice.
#pragma once

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  QLabel* version_label() const { return m_version; }
  QLabel* site_link() const { return m_link; }

 private:
  QLabel* m_version;
  QLabel* m_link;
};
