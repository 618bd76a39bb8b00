// What the client tests share: a global state whose machine, folders and
// profile are the test's own, and the stand-in web service set up as the
// client's service (the user profile's service settings name it for the
// test's lifetime).
#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/global_info.h"
#include "platform/profile/profile.h"
#include "tests/support/rest_stand_in.h"
#include "tests/support/test_env.h"

namespace kvztest {

// The application key the stand-in checks signatures with.
inline constexpr char kClientAppKey[] = "ClientTestKey";
inline constexpr char16_t kClientMachineUuid[] = u"4C4C4544-0042-3510-8044-B4C04F4E4D32";
inline constexpr char16_t kClientComputerName[] = u"LABEL-PC";
inline constexpr char16_t kClientOsText[] = u"Debian GNU/Linux 12, 64-bit Linux 6.1.0 (build 1) 2052";

// Identity sources of a made-up machine with its own profile file and
// application-data folder inside folder.
struct ClientMachine {
  explicit ClientMachine(const std::string& folder, std::u16string uuid = kClientMachineUuid,
                         std::u16string machine_wide_id = u"");

  // Sources for a new global state (the profile object stays this one's).
  CTqzIdentitySources Sources();

  std::string folder;
  std::u16string uuid;
  std::u16string machine_wide_id;
  platform::Profile profile;
};

// The limit on each exchange with the stand-in service, unless a test sets
// its own: the stand-in answers at once, but a machine busy with other work
// can hold an answer for seconds, and a call that ran out of time would
// fail a test that is about something else.
constexpr int kClientTimeoutSeconds = 30;

// The stand-in service as the client's service for the fixture's lifetime.
class ClientService {
 public:
  // own: whether the service counts as the maker's own (its domain is the
  // own-service domain). timeout_seconds bounds every exchange.
  explicit ClientService(const std::string& script, bool own = true, int timeout_seconds = kClientTimeoutSeconds);

  bool running() const { return m_service.running(); }
  RestStandIn& stand_in() { return m_service; }
  // The procedure calls the service saw, in order (entries with "proc").
  std::vector<Json::Value> Calls() const;
  // Every request the service saw, parsed.
  std::vector<Json::Value> Requests() const;
  // The calls of one procedure.
  std::vector<Json::Value> CallsOf(const std::string& proc) const;
  // The service's template store (seeded by the script's "template_store"),
  // parsed; null before the first template procedure.
  Json::Value TemplateStore() const;

 private:
  RestStandIn m_service;
  std::vector<std::unique_ptr<ScopedProfileValue>> m_settings;
};

// A script with one account ("张三|x" with password "p|w\\d") answering
// userid and the given procedures (a JSON object text).
std::string ClientScript(int userid = 7, const std::string& procs = "{}");
// The script with more members, given as their text (`"down":true`).
std::string ScriptWith(const std::string& script, const std::string& members);

inline constexpr char16_t kClientAccount[] = u"张三|x";
inline constexpr char16_t kClientPassword[] = u"p|w\\d";

// A fixture whose tests talk to the stand-in service through a global state
// of a made-up machine inside a folder of their own.
class ClientServiceTest : public ::testing::Test {
 protected:
  explicit ClientServiceTest(const std::string& folder_tag) : m_machine(MakeTempDir(folder_tag)) {}

  // Fails (or skips, outside the test command) without python3, which runs
  // the stand-in service.
  void SetUp() override;

  // Starts the service with script and a global state talking to it; the
  // state gets its providers when create_providers says so. A service and
  // state started before go first, their settings with them.
  void StartClient(const std::string& script, bool own = true, int timeout_seconds = kClientTimeoutSeconds,
                   bool create_providers = true);

  // Declared in this order so that the state (and its log threads) goes
  // before the service it talks to.
  ClientMachine m_machine;
  std::unique_ptr<ClientService> m_service;
  std::unique_ptr<CTqzGlobalInfo> m_info;
};

}  // namespace kvztest
