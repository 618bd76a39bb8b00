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
