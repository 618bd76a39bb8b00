// What the client tells the user about its web service: where the service
// is set up, and why a login failed (no service set up, no answer, a reply
// that is no login reply, a wrong account or password, or the service's
// own reason for another refusal).
#pragma once

#include <QString>

struct CTqzLoginOutcome;

// Whether the profile names the web service ("WebService" / "Server").
bool ServiceConfigured();
// Where the web service is set up: the profile file and its entry.
QString ServiceSetupText();
// Why a login failed, as its outcome tells it.
QString LoginFailureText(const CTqzLoginOutcome& outcome);
// Whether the service itself refused the login for a wrong account or
// password: the one failure a retry cannot mend. Anything else (no
// answer, a gateway's error page, a reply that is no login reply, another
// refusal) may pass.
bool WrongAccountOrPassword(const CTqzLoginOutcome& outcome);
