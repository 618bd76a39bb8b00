#include "client/startpage/start_page_links.h"

namespace {

constexpr int kCommandPart = 1;

bool IsWebScheme(const QString& scheme) {
  return scheme.compare("http", Qt::CaseInsensitive) == 0 ||
         scheme.compare("https", Qt::CaseInsensitive) == 0;
}

// A decimal number of digits only; false for anything else.
bool ParseDecimal(const QString& text, qint64& number) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  bool ok = false;
  number = text.toLongLong(&ok);
  return ok;
}

}  // namespace

QString CanonicalWebAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  // A control character makes the address something other than what the
  // page shows; such text is no address of ours. Blanks inside are
  // encoded, as a browser would.
  for (QChar c : trimmed) {
    if (c.category() == QChar::Other_Control) return QString();
  }
  const QUrl url(trimmed, QUrl::TolerantMode);
  if (!url.isValid() || !IsWebScheme(url.scheme()) || url.host().isEmpty()) return QString();
  return url.toString(QUrl::FullyEncoded);
}

QString WebSiteOf(const QString& address) {
  QString text = address;
  text.replace(u'\\', u'/');
  const QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid() || !IsWebScheme(url.scheme()) || url.host().isEmpty()) return QString();
  return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
}

StartPageLink ParseStartPageLink(const QString& address, const QString& site) {
  StartPageLink link;
  const QString scheme = address.section(u':', 0, 0);
  if (scheme.compare(kStartPageScheme, Qt::CaseInsensitive) != 0) {
    const QString web = CanonicalWebAddress(address);
    if (!web.isEmpty() && !site.isEmpty() && WebSiteOf(web).compare(site, Qt::CaseInsensitive) == 0) {
      link.kind = StartPageLink::kSiteAddress;
      link.address = web;
    }
    return link;
  }
  const QString command = address.section(u':', kCommandPart, kCommandPart);
  const int second = address.indexOf(u':', scheme.size() + 1);
  const QString argument = second < 0 ? QString() : address.mid(second + 1);
  if (command.compare("OpenUrl", Qt::CaseInsensitive) == 0 ||
      command.compare("OpenULogin", Qt::CaseInsensitive) == 0) {
    link.address = CanonicalWebAddress(argument);
    if (!link.address.isEmpty()) link.kind = StartPageLink::kOpenUrl;
  } else if (command.compare("OpenRecent", Qt::CaseInsensitive) == 0) {
    if (ParseDecimal(argument, link.number)) link.kind = StartPageLink::kOpenRecent;
  } else if (command.compare("UserLogin", Qt::CaseInsensitive) == 0) {
    link.kind = StartPageLink::kUserLogin;
  }
  return link;
}
