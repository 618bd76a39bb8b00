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
// password.
bool WrongAccountOrPassword(const CTqzLoginOutcome& outcome);
// Whether the service itself answered no to the login: a well-formed login
// reply with a result code other than success and the expired token's. A
// retry with the same password cannot mend it (and services that count
// failed logins lock the account). Anything else (no answer, a reset, a
// certificate that failed, a gateway's error page, a reply that is no login
// reply) is an outage that may pass.
bool ServiceRefusedLogin(const CTqzLoginOutcome& outcome);
