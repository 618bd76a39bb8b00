#include "client/ui/ui_services.h"

#include <QDesktopServices>
#include <QMessageBox>

#include "platform/profile/profile.h"

namespace {

constexpr char16_t kDefaultSite[] = u"https://www.mirovad.cn";

CTqzUiServices* g_replacement = nullptr;

}  // namespace

void CTqzUiServices::ShowWarning(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parent);
  box.exec();
}

bool CTqzUiServices::OpenWebPage(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https")) return false;
  return QDesktopServices::openUrl(url);
}

CTqzUiServices& UiServices() {
  static CTqzUiServices desktop;
  return g_replacement != nullptr ? *g_replacement : desktop;
}

void SetUiServices(CTqzUiServices* services) {
  g_replacement = services;
}

QString WebSiteAddress() {
  const platform::UString site = platform::Profile::User().GetString(u"WebService", u"Site", kDefaultSite);
  return QString::fromStdU16String(site);
}
