// The splash window shown while the client starts: a captionless popup in
// the product's colour with the program's name, a subtitle and a status
// line. At most one exists; the main window ends it once the engine is
// ready.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class CSplashWnd : public QWidget {
 public:
  // The splash's texts, filled before it is shown.
  struct Texts {
    QString caption;
    QString program;
    QString subtitle;
    QString status;
  };

  // The start-up's texts.
  static Texts DefaultTexts();
  // Shows the splash when none exists and paints it at once.
  static void ShowSplash(const Texts& texts);
  // Ends the splash when one exists.
  static void DestroySplash();
  // The splash, or null.
  static CSplashWnd* Current();

  ~CSplashWnd() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit CSplashWnd(const Texts& texts);

  Texts m_texts;
  QFont m_large;
  QFont m_small;
};
