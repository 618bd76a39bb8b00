#include "client/startpage/url_opener.h"

#include <QDesktopServices>

bool CTqzDesktopUrlOpener::OpenUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}
