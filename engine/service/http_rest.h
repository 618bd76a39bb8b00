// The engine's web-service client as far as the engine settings object
// configures it: the client ids, the application key and the server address.
// Setting them sends nothing. The transport, signing, login and procedure
// calls sit behind this class and arrive with the web-service client; until
// then the engine holds only its configuration.
#pragma once

#include "platform/text/ustring.h"

class CMVHttpRestBase {
 public:
  CMVHttpRestBase() = default;
  virtual ~CMVHttpRestBase() = default;
  CMVHttpRestBase(const CMVHttpRestBase&) = delete;
  CMVHttpRestBase& operator=(const CMVHttpRestBase&) = delete;

  // Stores the client code and machine id sent with a login.
  void SetClientIds(platform::UStringView client_code, platform::UStringView machine_id);
  // Stores the application id and the key requests are signed with.
  void SetAppKey(platform::UStringView app_id, platform::UStringView app_key);
  // Stores the server address and the REST base path.
  void SetServer(platform::UStringView server, platform::UStringView base_path);
  // True once a server address is set.
  bool HasServer() const { return !server_.empty(); }
  // False: this client never logs in by itself.
  virtual bool IsLoggedIn() const { return false; }

  const platform::UString& client_code() const { return client_code_; }
  const platform::UString& machine_id() const { return machine_id_; }
  const platform::UString& app_id() const { return app_id_; }
  const platform::UString& app_key() const { return app_key_; }
  const platform::UString& server() const { return server_; }
  const platform::UString& base_path() const { return base_path_; }

 private:
  platform::UString client_code_;
  platform::UString machine_id_;
  platform::UString app_id_;
  platform::UString app_key_;
  platform::UString server_;
  platform::UString base_path_;
};

// The engine's client: its constructor presets our default application key;
// the settings object replaces it with the configured one ("WebService" /
// "AppKey" of the profile) when it initialises.
class CMVHttpRest : public CMVHttpRestBase {
 public:
  CMVHttpRest();
};

// The application key used when the profile names none.
platform::UString DefaultAppKey();
// The application key in effect: the profile's "WebService" / "AppKey", or
// the default.
platform::UString ConfiguredAppKey();
// The web service's API address in effect: the profile's "WebService" /
// "Server", or our default.
platform::UString ConfiguredServerAddress();

// REST base path of the web service.
inline constexpr char16_t kRestBasePath[] = u"/rest/qrb2c";
