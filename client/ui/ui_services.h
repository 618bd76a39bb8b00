// What the client's windows ask of the desktop: message boxes and opening
// a web page in the user's browser. Behind one small interface so tests
// can answer message boxes and see which page would open, without a
// person or a browser.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

class CTqzUiServices {
 public:
  virtual ~CTqzUiServices() = default;

  // A warning box owned by parent, with the system's default caption.
  virtual void ShowWarning(QWidget* parent, const QString& text);
  // Opens an http or https page with the desktop's handler (never through
  // a shell); any other address is refused. True when it was handed over.
  virtual bool OpenWebPage(const QUrl& url);
};

// The services in use: the desktop's own unless replaced.
CTqzUiServices& UiServices();
// Replaces the services (null puts the desktop's back); the caller keeps
// ownership and restores them before they go.
void SetUiServices(CTqzUiServices* services);

// The maker's web site: the profile's "WebService" / "Site", or ours.
QString WebSiteAddress();
