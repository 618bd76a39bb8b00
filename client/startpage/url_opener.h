// How the start page opens a web page in the user's browser: through the
// desktop's handler of web addresses, never a shell. Behind an interface so
// that tests see what would be opened without starting a browser.
#pragma once

#include <QUrl>

class CTqzUrlOpener {
 public:
  virtual ~CTqzUrlOpener() = default;
  // Opens the address; true when it was handed over.
  virtual bool OpenUrl(const QUrl& url) = 0;
};

// The desktop's handler (QDesktopServices). Refuses anything that is not an
// http or https address, whoever asks.
class CTqzDesktopUrlOpener final : public CTqzUrlOpener {
 public:
  bool OpenUrl(const QUrl& url) override;
};
