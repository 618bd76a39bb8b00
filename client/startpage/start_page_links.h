// The links of the start page. The page's own links use the scheme
// "mirovad" ("mirovad:COMMAND:ARGUMENT"); they are the only ones that make
// the program act. Web addresses are opened only when they are http or
// https; nothing else on the page is ever followed.
#pragma once

#include <QString>
#include <QUrl>

// The commands the start page sends to the main window.
enum StartPageCommand {
  kStartPageOpenRecent = 1,  // argument: the recent entry's id
  kStartPageLogin = 2,       // argument: 0
};

// One address of the page taken apart.
struct StartPageLink {
  enum Kind {
    kNone,         // not a link of ours: ignored
    kOpenUrl,      // "OpenUrl" and "OpenULogin": open a web page
    kOpenRecent,   // "OpenRecent": the recent entry `number`
    kUserLogin,    // "UserLogin"
    kSiteAddress,  // a plain web address on the maker's site
  };
  Kind kind = kNone;
  // kOpenUrl and kSiteAddress: the web address, in its canonical form.
  QString address;
  qint64 number = 0;
};

// The scheme of the page's own links.
inline constexpr char kStartPageScheme[] = "mirovad";

// The canonical form of a web address (trimmed, in its encoded form as
// QUrl writes it, the host in lower case), or empty when the text is not an
// http or https address with a host or holds a control character. The
// page's links carry this form and visited links are stored and looked up
// in it, so that a link reads the same whether it comes from the service
// or from a click.
QString CanonicalWebAddress(const QString& text);

// Takes apart an address the page navigates to. The scheme and command
// are compared without regard to case. An "OpenUrl" whose argument is no
// http(s) address, an "OpenRecent" whose argument is not a decimal number
// and any unknown command are kNone; a plain address is kSiteAddress only
// when it is an http(s) address on site (the maker's web site as WebSiteOf
// gives it: the same scheme, host and port).
StartPageLink ParseStartPageLink(const QString& address, const QString& site);

// The scheme, host and port of a web address ("https://host:port"),
// without a trailing slash; backslashes count as slashes. Empty when the
// text is no http(s) address.
QString WebSiteOf(const QString& address);
