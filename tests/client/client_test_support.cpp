#include "tests/client/client_test_support.h"

#include "engine/service/json_records.h"
#include "tests/support/required_tool.h"

namespace kvztest {

ClientMachine::ClientMachine(const std::string& folder, std::u16string uuid, std::u16string machine_wide_id)
    : folder(folder),
      uuid(std::move(uuid)),
      machine_wide_id(std::move(machine_wide_id)),
      profile(folder + "/profile.ini") {}

CTqzIdentitySources ClientMachine::Sources() {
  CTqzIdentitySources sources;
  // The lambdas capture this and read the fields when they are called, so the ClientMachine must
  // outlive any sources object or client built from them.
  sources.machine_uuid = [this] { return uuid; };
  sources.machine_wide_id = [this] { return machine_wide_id; };
  sources.os_text = [] { return std::u16string(kClientOsText); };
  sources.computer_name = [] { return std::u16string(kClientComputerName); };
  sources.profile = &profile;
  sources.app_data_folder = folder + "/appdata";
  // The saved login goes into the key file beside the test's profile,
  // never into the keyring of a desktop the tests happen to run on.
  sources.use_keyring = false;
  return sources;
}

ClientService::ClientService(const std::string& script, bool own, int timeout_seconds)
    : m_service(script, kClientAppKey) {
  // Each setting is kept in m_settings, so it lasts exactly as long as this ClientService.
  auto set = [this](const char16_t* name, const std::u16string& value) {
    m_settings.push_back(std::make_unique<ScopedProfileValue>(u"WebService", name, value));
  };
  set(u"Server", platform::FromUtf8(m_service.url()));
  set(u"AppKey", platform::FromUtf8(kClientAppKey));
  set(u"OwnDomain", own ? u"127.0.0.1" : u"service.example.org");
  set(u"TimeoutSeconds", platform::Format(u"%d", timeout_seconds));
}

std::vector<Json::Value> ClientService::Requests() const {
  std::vector<Json::Value> out;
  for (const std::string& line : m_service.Requests()) {
    Json::Value value;
    JsonParseText(line, value);
    out.push_back(value);
  }
  return out;
}

std::vector<Json::Value> ClientService::Calls() const {
  std::vector<Json::Value> out;
  for (const Json::Value& r : Requests()) {
    // Only requests that carry a "proc" member count as procedure calls.
    if (r.isMember("proc")) out.push_back(r);
  }
  return out;
}

std::vector<Json::Value> ClientService::CallsOf(const std::string& proc) const {
  std::vector<Json::Value> out;
  for (const Json::Value& r : Calls()) {
    if (r["proc"].asString() == proc) out.push_back(r);
  }
  return out;
}

Json::Value ClientService::TemplateStore() const {
  Json::Value store;
  JsonParseText(m_service.TemplateStore(), store);
  return store;
}

std::string ClientScript(int userid, const std::string& procs) {
  return R"({"accounts":{"张三|x":"p|w\\d"},"username":"张三","userid":)" + std::to_string(userid) +
         R"(,"procs":)" + procs + "}";
}

std::string ScriptWith(const std::string& script, const std::string& members) {
  // Inserts the members before the script's last brace: {"a":1} with "b":2 becomes {"a":1,"b":2}.
  return script.substr(0, script.rfind('}')) + "," + members + "}";
}

void ClientServiceTest::SetUp() {
  KVZ_REQUIRE_TOOL(MissingCommand("python3", "-c 1"));
}

void ClientServiceTest::StartClient(const std::string& script, bool own, int timeout_seconds,
                                    bool create_providers) {
  // The old client state goes before the old service, so a client built on settings that point at
  // a stopped service is never left in place.
  m_info.reset();
  m_service.reset();
  m_service = std::make_unique<ClientService>(script, own, timeout_seconds);
  // In a void function a failed ASSERT only returns early, so callers check HasFatalFailure
  // afterwards.
  ASSERT_TRUE(m_service->running()) << m_service->stand_in().error();
  m_info = std::make_unique<CTqzGlobalInfo>(m_machine.Sources());
  // Runs after the service's settings are in the profile, so Init sees this service's address and
  // time-out.
  m_info->Init();
  if (create_providers) {
    m_info->CreateProviders();
    ASSERT_NE(m_info->m_activeProvider, nullptr);
  }
}

}  // namespace kvztest
