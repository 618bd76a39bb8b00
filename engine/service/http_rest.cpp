#include "engine/service/http_rest.h"

#include "platform/profile/profile.h"

namespace {

// Our own default key: 128 letters and digits. A deployment whose service
// expects another key sets it in the profile.
constexpr char16_t kDefaultAppKey[] =
    u"K7mQ2vX9pL4tR8wZ1nB6cF3hJ5dG0sYaE2uV7kM9qP4xT1rW8zN3bL6fC5hD0jG2"
    u"sA9eU4yK7vQ1mX8pR3tZ6wB0nF5cH2dJ9gL4sE7aY1uV6kM3qP8xT0rW5zN2bC9f";
constexpr char16_t kDefaultServer[] = u"https://api.mirovad.cn";

}  // namespace

void CMVHttpRestBase::SetClientIds(platform::UStringView client_code, platform::UStringView machine_id) {
  client_code_ = platform::UString(client_code);
  machine_id_ = platform::UString(machine_id);
}

void CMVHttpRestBase::SetAppKey(platform::UStringView app_id, platform::UStringView app_key) {
  app_id_ = platform::UString(app_id);
  app_key_ = platform::UString(app_key);
}

void CMVHttpRestBase::SetServer(platform::UStringView server, platform::UStringView base_path) {
  server_ = platform::UString(server);
  base_path_ = platform::UString(base_path);
}

CMVHttpRest::CMVHttpRest() {
  SetAppKey(u"", kDefaultAppKey);
}

platform::UString DefaultAppKey() {
  return kDefaultAppKey;
}

platform::UString ConfiguredAppKey() {
  return platform::Profile::User().GetString(u"WebService", u"AppKey", kDefaultAppKey);
}

platform::UString ConfiguredServerAddress() {
  return platform::Profile::User().GetString(u"WebService", u"Server", kDefaultServer);
}
