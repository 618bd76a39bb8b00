// The client of the web service's REST interface: it keeps the server
// address, the application key and the client identities, logs a member in
// and out, signs every request, carries requests over HTTP(S) through
// libcurl and reads the JSON replies, logging in again by itself (once per
// call) when the service reports an expired token.
//
// Certificates are always verified: the trusted authorities are the
// system's, or the CA file the profile names ("WebService" / "CAFile").
// Passwords and tokens are never written to any log; the password of the
// last login is kept only enciphered under the setting-text key, for the
// automatic re-login.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/service/json_records.h"
#include "engine/service/proc_params.h"
#include "platform/text/ustring.h"

// One query parameter: its name and its raw (unencoded) value.
using RestQueryParam = std::pair<platform::UString, platform::UString>;

// Outcome of a reply check.
enum class RestCheck { kFailed = -1, kOk = 0, kLoggedInAgain = 1 };

// Seconds a connection may take to be made.
inline constexpr long kRestConnectTimeoutSeconds = 10;
// Seconds a whole exchange may take when the profile names no other limit.
inline constexpr long kRestDefaultTotalTimeoutSeconds = 60;
// Seconds an exchange may go without a byte arriving when the profile names
// no other limit: a service that stalls after its headers (or before them)
// is given up long before the total time-out.
inline constexpr long kRestDefaultStallTimeoutSeconds = 20;

// Why the last login failed.
enum class RestLoginFailure {
  kNone,           // it did not fail
  kNoServer,       // no server address is set
  kNoAnswer,       // no HTTP answer: refused, dropped, timed out, bad certificate
  kNotUnderstood,  // an answer that is no login reply
  kRefused,        // the service said no (LastLoginCode, LastLoginInfo)
};

class CMVHttpRestBase {
 public:
  CMVHttpRestBase() = default;
  virtual ~CMVHttpRestBase() = default;
  CMVHttpRestBase(const CMVHttpRestBase&) = delete;
  CMVHttpRestBase& operator=(const CMVHttpRestBase&) = delete;

  // Stores the server address (scheme, host, port) and the REST base path.
  virtual void SetServer(platform::UStringView server, platform::UStringView base_path);
  // Stores the application id (never sent) and the key requests are signed
  // with.
  virtual void SetAppKey(platform::UStringView app_id, platform::UStringView app_key);
  // Stores the client code and machine id sent with a login.
  virtual void SetClientIds(platform::UStringView client_code, platform::UStringView machine_id);
  // True once a server address is set.
  virtual bool HasServer() const { return !m_server.empty(); }
  // Logs in: sends the account, the MD5 of the password and the signature;
  // true when the service answered success with a member record. again is
  // true only for the automatic re-login, which keeps the login time.
  virtual bool Login(platform::UStringView account, platform::UStringView password, bool again);
  // Why the last Login failed, the service's result code and its own text
  // (empty when it sent none) for a refusal.
  RestLoginFailure LastLoginFailure() const { return m_loginFailure; }
  int LastLoginCode() const { return m_loginCode; }
  const platform::UString& LastLoginInfo() const { return m_loginInfo; }
  // Logs out; on success nobody is logged in and the token and the stored
  // credentials are forgotten, so no later call can log in again by itself.
  virtual bool Logout();
  // True while a member is logged in.
  virtual bool IsLoggedIn() const { return m_member.m_userid != kNoUserId; }

  // The procedure calls: the data-set calls want rows (returntype "2") and
  // put the reply's resultdata into rows; the value calls want only
  // success. On failure a given error text receives the service's
  // resultinfo (empty when no reply was read, or why no exchange can be
  // made) and rows stay as they were.
  virtual bool ExecuteDataset(platform::UStringView proc, const CSqlProcParamArray& params, Json::Value& rows,
                              platform::UString* error);
  virtual bool ExecuteValue(platform::UStringView proc, const CSqlProcParamArray& params,
                            platform::UString* error);
  virtual bool ExecuteDatasetWithUid(platform::UStringView proc, const CSqlProcParamArray& params,
                                     Json::Value& rows, platform::UString* error);
  virtual bool ExecuteValueWithUid(platform::UStringView proc, const CSqlProcParamArray& params,
                                   platform::UString* error);
  virtual bool ExecuteDatasetWithUidUip(platform::UStringView proc, const CSqlProcParamArray& params,
                                        Json::Value& rows, platform::UString* error);
  virtual bool ExecuteValueWithUidUip(platform::UStringView proc, const CSqlProcParamArray& params,
                                      platform::UString* error);
  virtual bool ExecuteDatasetDirect(platform::UStringView proc, const CSqlProcParamArray& params,
                                    Json::Value& rows, platform::UString* error);
  virtual bool ExecuteValueDirect(platform::UStringView proc, const CSqlProcParamArray& params,
                                  platform::UString* error);
  virtual bool ExecuteDatasetWithUip(platform::UStringView proc, const CSqlProcParamArray& params,
                                     Json::Value& rows, platform::UString* error);
  virtual bool ExecuteValueWithUip(platform::UStringView proc, const CSqlProcParamArray& params,
                                   platform::UString* error);

  // The signature of a list of "name=value" texts: the list sorted by UTF-16
  // code units (stable), joined with "&", the application key appended, the
  // MD5 of its UTF-8 bytes as 32 upper-case hex digits. Leaves list sorted.
  virtual platform::UString Sign(std::vector<platform::UString>& list) const;
  // Appends name "=" value to a signature list.
  virtual void AddSignParam(std::vector<platform::UString>& list, platform::UStringView name,
                            platform::UStringView value) const;

  // The five signed posts: time, token and sign of request are filled here,
  // the rest by the caller. True when the service answered resultcode 0.
  // The two "not" variants refuse (sending nothing) unless executetype is
  // "1".
  virtual bool PostSqlHelper(JsonResult& result, JsonSql& request);
  virtual bool PostSqlHelperId(JsonResult& result, JsonSql& request);
  virtual bool PostSqlHelperUid(JsonResult& result, JsonSql& request);
  virtual bool PostSqlHelperNot(JsonResult& result, JsonSql& request);
  virtual bool PostSqlHelperNotUip(JsonResult& result, JsonSql& request);

  // Fills record from element 0 of the member's private-template (or the
  // shared-template) information; false when the call fails or answers no
  // row.
  bool GetPrivateTemplateInfo(platform::UStringView template_id, CJsonClassBase& record);
  bool GetSharedTemplateInfo(platform::UStringView template_id, CJsonClassBase& record);

  // One POST (body) or GET exchange with base path + path and the encoded
  // query; false when no HTTP answer arrived (connection refused or dropped,
  // time-out, a certificate that does not verify), the reply then empty, or
  // holding why when no exchange can be made at all (the web module cannot
  // be loaded). A status other than 200 gives true with an empty reply.
  bool HttpPost(platform::UStringView path, const std::vector<RestQueryParam>& query, const std::string& body,
                std::string& reply) const;
  bool HttpGet(platform::UStringView path, const std::vector<RestQueryParam>& query,
               std::string& reply) const;
  // Runs the exchange and reads the reply into result. kLoggedInAgain means
  // the token had expired and a re-login (allowed only when relogin is
  // true) succeeded: the caller repeats its request once, freshly signed.
  RestCheck PostAndCheck(JsonResult& result, platform::UStringView path,
                         const std::vector<RestQueryParam>& query, const std::string& body, bool relogin);
  RestCheck GetAndCheck(JsonResult& result, platform::UStringView path,
                        const std::vector<RestQueryParam>& query, bool relogin);

  // The trusted CA file (empty: the system's authorities).
  void SetCaFile(platform::UStringView path) { m_caFile = platform::UString(path); }
  // Seconds a connection and a whole exchange may take, and how long an
  // exchange may go without a byte arriving.
  void SetTimeouts(long connect_seconds, long total_seconds,
                   long stall_seconds = kRestDefaultStallTimeoutSeconds);

  const JsonMember& member() const { return m_member; }
  const platform::UString& login_time() const { return m_loginTime; }
  const platform::UString& account() const { return m_account; }
  const platform::UString& client_code() const { return m_clientCode; }
  const platform::UString& machine_id() const { return m_machineId; }
  const platform::UString& app_id() const { return m_appId; }
  const platform::UString& app_key() const { return m_appKey; }
  const platform::UString& server() const { return m_server; }
  const platform::UString& base_path() const { return m_basePath; }

 protected:
  // One HTTP exchange (POST when post is true) with the server; true when an
  // HTTP answer arrived, the reply then holding the body of a 200 answer
  // (see HttpPost for a false one).
  // A program that carries requests its own way (or a fuzzer feeding
  // replies) overrides it.
  virtual bool Exchange(bool post, platform::UStringView path, const std::vector<RestQueryParam>& query,
                        const std::string& body, std::string& reply) const;
  // Fills a request for procedure proc with its parameters; rows chooses
  // the returntype.
  static JsonSql MakeProcRequest(platform::UStringView proc, const CSqlProcParamArray& params, bool rows);

 private:
  // The signed post behind the five endpoints.
  bool PostSigned(platform::UStringView path, JsonResult& result, JsonSql& request);
  bool CallDataset(platform::UStringView path, platform::UStringView proc, const CSqlProcParamArray& params,
                   Json::Value& rows, platform::UString* error);
  bool CallValue(platform::UStringView path, platform::UStringView proc, const CSqlProcParamArray& params,
                 platform::UString* error);
  bool GetTemplateInfo(const JsonSql& request, CJsonClassBase& record);
  RestCheck CheckReply(bool exchanged, const std::string& reply, JsonResult& result, bool relogin);

  JsonMember m_member;
  RestLoginFailure m_loginFailure = RestLoginFailure::kNone;
  int m_loginCode = 0;
  platform::UString m_loginInfo;
  platform::UString m_appId;
  platform::UString m_appKey;
  platform::UString m_server;
  platform::UString m_basePath;
  long m_connectTimeout = kRestConnectTimeoutSeconds;
  long m_totalTimeout = kRestDefaultTotalTimeoutSeconds;
  long m_stallTimeout = kRestDefaultStallTimeoutSeconds;
  platform::UString m_caFile;
  platform::UString m_loginTime;
  platform::UString m_clientCode;
  platform::UString m_machineId;
  platform::UString m_passwordCipher;  // enciphered under the setting-text key
  platform::UString m_account;
};

// The engine's client: its constructor presets our default application key;
// the settings object replaces it with the configured one when it
// initialises. It adds the login and logout logs.
class CMVHttpRest : public CMVHttpRestBase {
 public:
  CMVHttpRest();

  // Reports the member's login (or logout) to the service; true without a
  // request for the service's own accounts (user ids 1 and 2).
  virtual bool WriteLoginLog();
  virtual bool WriteLogoutLog();
};

// The query-value form of a text: its UTF-8 bytes, letters, digits and
// "-", "_", ".", "~" as they are, a space as "+", every other byte as "%"
// and two upper-case hex digits, so that reserved characters in an account,
// password or token arrive unchanged.
std::string UrlEncodeUtf8(platform::UStringView text);
// The MD5 of count bytes as 32 upper-case hex digits.
std::string Md5HexUpper(const void* bytes, size_t count);
// The local time now as "YYYY-MM-DD hh:mm:ss".
platform::UString FormatRestTimestamp();

// The application key used when the profile names none.
platform::UString DefaultAppKey();
// The application key in effect: the profile's "WebService" / "AppKey", or
// the default.
platform::UString ConfiguredAppKey();
// The web service's API address in effect: the profile's "WebService" /
// "Server", or our default.
platform::UString ConfiguredServerAddress();
// The domain name of the maker's own web service, which tells its logs from
// those of other servers: the profile's "WebService" / "OwnDomain", or the
// domain of our default server.
platform::UString OwnServiceDomain();
// The CA file the client trusts: the profile's "WebService" / "CAFile", or
// empty for the system's authorities.
platform::UString ConfiguredCaFile();
// Seconds a whole exchange may take: the profile's "WebService" /
// "TimeoutSeconds" when positive, or the default.
long ConfiguredTotalTimeout();
// Seconds an exchange may go without a byte arriving: the profile's
// "WebService" / "StallTimeoutSeconds" when positive, or the default.
long ConfiguredStallTimeout();

// REST base path of the web service.
inline constexpr char16_t kRestBasePath[] = u"/rest/qrb2c";
