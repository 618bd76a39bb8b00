#include "client/ui/splash_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int kWidth = 440;
constexpr int kHeight = 250;
// The product's blue (red 0x2B, green 0x57, blue 0x9A).
const QColor kBackground(0x2B, 0x57, 0x9A);
constexpr int kLargePixels = 48;
constexpr int kSmallPixels = 16;
constexpr char16_t kFace[] = u"微软雅黑";
const QPoint kProgramAt(50, 40);
const QPoint kSubtitleAt(200, 110);
const QPoint kStatusAt(20, 210);

CSplashWnd* g_splash = nullptr;

QFont MakeFont(int pixels, QFont::Weight weight) {
  QFont font(QString::fromUtf16(kFace));
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

// Draws text with its top-left corner at point, as the window's text
// drawing places it.
void DrawTextAt(QPainter& painter, const QPoint& point, const QString& text) {
  const QFontMetrics metrics(painter.font());
  painter.drawText(point.x(), point.y() + metrics.ascent(), text);
}

}  // namespace

CSplashWnd::Texts CSplashWnd::DefaultTexts() {
  return Texts{QString::fromUtf16(u"启动 TamrixPrint"), QString::fromUtf16(u"TamrixPrint"),
               QString::fromUtf16(u"                模板打印程序"), QString::fromUtf16(u"初始化...")};
}

CSplashWnd::CSplashWnd(const Texts& texts)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_texts(texts),
      m_large(MakeFont(kLargePixels, QFont::Bold)),
      m_small(MakeFont(kSmallPixels, QFont::Normal)) {
  setWindowTitle(m_texts.caption);
  setFixedSize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - rect().center());
  }
}

CSplashWnd::~CSplashWnd() {
  if (g_splash == this) g_splash = nullptr;
}

void CSplashWnd::ShowSplash(const Texts& texts) {
  if (g_splash != nullptr) return;
  g_splash = new CSplashWnd(texts);
  g_splash->show();
  // Painted now, before the slow steps of the start-up that follow.
  g_splash->repaint();
  QCoreApplication::processEvents();
}

void CSplashWnd::DestroySplash() {
  delete g_splash;
}

CSplashWnd* CSplashWnd::Current() {
  return g_splash;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  painter.setPen(Qt::white);
  painter.setBackground(kBackground);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setFont(m_large);
  DrawTextAt(painter, kProgramAt, m_texts.program);
  painter.setFont(m_small);
  DrawTextAt(painter, kStatusAt, m_texts.status);
  DrawTextAt(painter, kSubtitleAt, m_texts.subtitle);
}
