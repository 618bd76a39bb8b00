// The web-service client against the stand-in service: the service checks
// every request's form and signature with its own code, so a request it
// marks "ok" is one the real service accepts. Covers login and logout,
// every procedure endpoint, the failure modes of a reply, the bounded
// re-login and HTTPS with a trusted and an untrusted authority.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/service/http_rest.h"
#include "engine/service/rest_provider.h"
#include "tests/support/fixed_reply_client.h"
#include "tests/support/memory_limit.h"
#include "tests/support/required_tool.h"
#include "tests/support/rest_stand_in.h"
#include "tests/support/test_env.h"

using platform::UString;

namespace {

constexpr char kAppKey[] = "TestKey123";
constexpr char16_t kAccount[] = u"张 三&#+%";
constexpr char16_t kPassword[] = u"p&#+% 中";

// The script every test starts from: one account, rows for two procedures.
std::string Script(const std::string& extra = {}) {
  return R"({"accounts":{"张 三&#+%":"p&#+% 中"},"userid":7,"username":"zs",)"
         R"("procs":{"P_Rows":{"rows":[{"ID":"a","N":1},{"ID":"b","N":2}]},)"
         R"("P_Fail":{"resultcode":5,"resultinfo":"库存不足"}})" +
         extra + "}";
}

Json::Value Parse(const std::string& text) {
  Json::Value value;
  JsonParseText(text, value);
  return value;
}

class RestClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("python3", "-c 1"));
    m_service = std::make_unique<kvztest::RestStandIn>(Script(), kAppKey);
    ASSERT_TRUE(m_service->running()) << m_service->error();
    Configure(m_client, m_service->url());
  }

  static void Configure(CMVHttpRestBase& client, const std::string& url) {
    client.SetServer(platform::FromUtf8(url), kRestBasePath);
    client.SetAppKey(u"", platform::FromUtf8(kAppKey));
    client.SetClientIds(u"1", u"machine-1");
    // Calls that are not about time-outs allow a machine busy with other
    // work: a 60 MB reply read under the sanitizers may take a while.
    const long wait = kvztest::kLoadedMachineWait.count();
    client.SetTimeouts(wait, wait, wait);
  }

  // The requests the service saw, parsed.
  std::vector<Json::Value> Requests() const {
    std::vector<Json::Value> out;
    for (const std::string& line : m_service->Requests()) out.push_back(Parse(line));
    return out;
  }

  void ExpectAllRequestsAccepted() const {
    for (const Json::Value& r : Requests()) EXPECT_EQ(r["check"].asString(), "ok") << r["path"].asString();
  }

  std::unique_ptr<kvztest::RestStandIn> m_service;
  CMVHttpRest m_client;
};

TEST(RestSignature, SortsJoinsAndDigestsTheTexts) {
  CMVHttpRestBase client;
  client.SetAppKey(u"", platform::FromUtf8(kAppKey));
  std::vector<UString> list;
  client.AddSignParam(list, u"user", u"a b");
  client.AddSignParam(list, u"pwd", u"X");
  client.AddSignParam(list, u"time", u"2026-01-02 03:04:05");
  client.AddSignParam(list, u"sid", u"1");
  client.AddSignParam(list, u"mid", u"m");
  EXPECT_EQ(client.Sign(list), u"B4AB7DA3EF3CFC6BE258DB0A243E5376");
  EXPECT_EQ(list.front(), u"mid=m");
  EXPECT_EQ(list.back(), u"user=a b");

  std::vector<UString> empty;
  EXPECT_EQ(client.Sign(empty), u"FFE245F05306F1454C59268DCF4B3A5A");

  // Code-unit order: upper case before lower case before accented letters
  // before Chinese.
  std::vector<UString> mixed{u"中=4", u"é=3", u"a=2", u"B=1"};
  EXPECT_EQ(client.Sign(mixed), u"584E4F7A3BAE0DB815F271369955F423");
}

TEST(RestSignature, QueryValuesAreEncodedToArriveUnchanged) {
  EXPECT_EQ(UrlEncodeUtf8(u"a b&c#d+e%f=g?h/中"), "a+b%26c%23d%2Be%25f%3Dg%3Fh%2F%E4%B8%AD");
  EXPECT_EQ(UrlEncodeUtf8(u"AZaz09-_.~"), "AZaz09-_.~");
  std::string pw = "p&#+% 中";
  EXPECT_EQ(Md5HexUpper(pw.data(), pw.size()), "C26FFB9C99D2C8372E6491B6F5B9BB45");
}

// A reply just inside the value budget (a few bytes a value, a tree of a
// million values) is read into the caller's rows without copying the tree:
// the whole call stays within 300 MB. The child's memory is bounded; its
// time only stops a child that hangs.
TEST(RestBudgetReply, ReplyAtTheValueBudgetIsReadWithinItsMemoryBound) {
  constexpr std::size_t kMemory = std::size_t{300} << 20;
  // The reply object, "resultcode", its 0, "resultdata" and the array are
  // five values; the rows take the rest of the budget.
  constexpr std::size_t kRows = kJsonMaxValues - 5;
  std::string reply = R"({"resultcode":0,"resultdata":[)";
  reply.reserve(reply.size() + 3 * kRows + 2);
  for (std::size_t i = 0; i < kRows; ++i) reply += i == 0 ? "{}" : ",{}";
  reply += "]}";
  const kvztest::LimitedRun run = kvztest::RunUnderMemoryLimit(
      kMemory,
      [&] {
        kvztest::FixedReplyClient client(reply);
        Json::Value rows;
        if (!client.ExecuteDataset(u"P_Rows", CSqlProcParamArray(), rows, nullptr))
          return std::string("failed");
        return std::to_string(rows.size());
      },
      std::chrono::seconds(300));
  ASSERT_TRUE(run.completed) << run.failure;
  EXPECT_EQ(run.answer, std::to_string(kRows));
  EXPECT_LT(run.peak_growth, kMemory);

  // One value more is refused, with the reason.
  kvztest::FixedReplyClient over(reply.substr(0, reply.size() - 2) + ",{}]}");
  Json::Value rows;
  UString error;
  EXPECT_FALSE(over.ExecuteDataset(u"P_Rows", CSqlProcParamArray(), rows, &error));
  EXPECT_EQ(error, JsonParseErrorText(JsonParseError::kTooManyValues));
}

TEST_F(RestClientTest, LoginWithReservedCharactersAndChinese) {
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  EXPECT_TRUE(m_client.IsLoggedIn());
  EXPECT_EQ(m_client.member().m_userid, 7);
  EXPECT_EQ(m_client.member().m_username, u"zs");
  EXPECT_EQ(m_client.member().m_token, u"T1&#+% 令");
  EXPECT_FALSE(m_client.login_time().empty());
  std::vector<Json::Value> requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["check"].asString(), "ok");
  const std::string path = requests[0]["path"].asString();
  EXPECT_NE(path.find("user=%E5%BC%A0+%E4%B8%89%26%23%2B%25&"), std::string::npos) << path;
  EXPECT_NE(path.find("pwd=C26FFB9C99D2C8372E6491B6F5B9BB45&"), std::string::npos) << path;
  // The time travels with "+" for its space; the password never travels.
  EXPECT_NE(path.find("+"), std::string::npos);
  EXPECT_EQ(path.find("p%26%23"), std::string::npos) << path;
}

struct LoginFailureCase {
  const char* name;
  const char* login_mode;
  const char16_t* password;
  size_t requests;
};

TEST_F(RestClientTest, FailedLoginsLeaveNobodyLoggedIn) {
  const LoginFailureCase cases[] = {
      {"status 500", "status500", kPassword, 1}, {"not JSON", "not_json", kPassword, 1},
      {"result code 5", "code5", kPassword, 1},  {"wrong password", "ok", u"wrong", 1},
      {"empty password", "ok", u"", 0},
  };
  for (const LoginFailureCase& c : cases) {
    m_service->SetScript(Script(std::string(R"(,"login":")") + c.login_mode + "\""));
    const size_t before = m_service->Requests().size();
    CMVHttpRest client;
    Configure(client, m_service->url());
    EXPECT_FALSE(client.Login(kAccount, c.password, false)) << c.name;
    EXPECT_FALSE(client.IsLoggedIn()) << c.name;
    EXPECT_TRUE(client.member().m_token.empty()) << c.name;
    EXPECT_TRUE(client.account().empty()) << c.name;
    EXPECT_EQ(m_service->Requests().size() - before, c.requests) << c.name;
  }
  ExpectAllRequestsAccepted();
}

using DatasetCall = bool (CMVHttpRestBase::*)(platform::UStringView, const CSqlProcParamArray&, Json::Value&,
                                              UString*);
using ValueCall = bool (CMVHttpRestBase::*)(platform::UStringView, const CSqlProcParamArray&, UString*);

struct EndpointCase {
  DatasetCall dataset;
  ValueCall value;
  const char* endpoint;
};

TEST_F(RestClientTest, EveryProcedureEndpointSendsASignedRequest) {
  const EndpointCase cases[] = {
      {&CMVHttpRestBase::ExecuteDataset, &CMVHttpRestBase::ExecuteValue, "/sqlhelper/"},
      {&CMVHttpRestBase::ExecuteDatasetWithUid, &CMVHttpRestBase::ExecuteValueWithUid, "/sqlhelperid/"},
      {&CMVHttpRestBase::ExecuteDatasetWithUidUip, &CMVHttpRestBase::ExecuteValueWithUidUip,
       "/sqlhelperuid/"},
      {&CMVHttpRestBase::ExecuteDatasetDirect, &CMVHttpRestBase::ExecuteValueDirect, "/sqlhelpernot/"},
      {&CMVHttpRestBase::ExecuteDatasetWithUip, &CMVHttpRestBase::ExecuteValueWithUip, "/sqlhelpernotuip/"},
  };
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  CSqlProcParamArray params;
  params.AddString(u"@Name", u"名 'x\" -- y");
  params.AddInt(u"@UID", 7);
  size_t seen = 1;
  for (const EndpointCase& c : cases) {
    Json::Value rows;
    UString error;
    EXPECT_TRUE((m_client.*c.dataset)(u"P_Rows", params, rows, &error)) << c.endpoint;
    ASSERT_EQ(rows.size(), 2u) << c.endpoint;
    EXPECT_EQ(rows[1u]["ID"].asString(), "b");
    EXPECT_TRUE((m_client.*c.value)(u"P_Rows", params, &error)) << c.endpoint;
    std::vector<Json::Value> requests = Requests();
    ASSERT_EQ(requests.size(), seen + 2);
    for (size_t i = seen; i < seen + 2; ++i) {
      const Json::Value& r = requests[i];
      EXPECT_EQ(r["check"].asString(), "ok") << c.endpoint;
      EXPECT_EQ(r["path"].asString().rfind(
                    std::string("/rest/qrb2c") + c.endpoint + "?token=T1%26%23%2B%25+%E4%BB%A4", 0),
                0u)
          << r["path"].asString();
      Json::Value body = Parse(r["body"].asString());
      EXPECT_EQ(body["returntype"].asString(), i == seen ? "2" : "0");
      EXPECT_EQ(body["procparams"].asString(), "{\"@Name\":\"名 'x\\\" -- y\",\"@UID\":7}\n");
    }
    seen += 2;
  }
}

struct ReplyFailureCase {
  const char* mode;
  bool value_call_fails;  // a value call wants no rows, so rows of the wrong kind do not matter
};

TEST_F(RestClientTest, DamagedRepliesFailTheCallAndKeepTheRows) {
  const ReplyFailureCase cases[] = {
      {"status500", true},
      {"not_json", true},
      {"empty", true},
      {"drop", true},
  };
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  for (const ReplyFailureCase& c : cases) {
    m_service->SetScript(Script(std::string(R"(,"mode":")") + c.mode + "\""));
    Json::Value rows = "kept";
    UString error = u"old";
    EXPECT_FALSE(m_client.ExecuteDataset(u"P_Rows", CSqlProcParamArray(), rows, &error)) << c.mode;
    EXPECT_EQ(rows.asString(), "kept") << c.mode;
    EXPECT_TRUE(error.empty()) << c.mode;
    EXPECT_NE(m_client.ExecuteValue(u"P_Rows", CSqlProcParamArray(), &error), c.value_call_fails) << c.mode;
  }
  m_service->SetScript(Script());
  Json::Value rows = "kept";
  UString error;
  EXPECT_FALSE(m_client.ExecuteDataset(u"P_Fail", CSqlProcParamArray(), rows, &error));
  EXPECT_EQ(error, u"库存不足");
  EXPECT_EQ(rows.asString(), "kept");
  ExpectAllRequestsAccepted();
}

// Replies that fit the byte limit but would make a tree of gigabytes, or
// nest deep enough to exhaust the reader's stack, fail the call with the
// reason as its error text.
TEST_F(RestClientTest, RepliesTooLargeAsATreeFailWithAReason) {
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  for (const char* mode : {"width_bomb", "depth_bomb"}) {
    m_service->SetScript(Script(std::string(R"(,"mode":")") + mode + "\""));
    Json::Value rows = "kept";
    UString error;
    EXPECT_FALSE(m_client.ExecuteDataset(u"P_Rows", CSqlProcParamArray(), rows, &error)) << mode;
    EXPECT_EQ(rows.asString(), "kept") << mode;
    EXPECT_NE(error.find(u"is not read"), UString::npos) << mode << ": " << platform::ToUtf8(error);
  }
  ExpectAllRequestsAccepted();
}

// Replies of every shape: a missing result code, a code written as 0.0 or
// "0" and rows that are no array are success as the service means them; a
// code other than 0 in any form is a failure. A reply that is no object
// has no code and is malformed, as is one with a comment: both fail with
// nothing to say.
TEST_F(RestClientTest, ReplyShapesGiveTheirAnswers) {
  struct Case {
    const char* reply;  // sent as it is
    bool ok;
    const char* rows;  // the rows a data-set call gives, as compact JSON
    const char16_t* error;
  } cases[] = {
      {R"({"resultinfo":"","resultdata":[{"a":1}]})", true, R"([{"a":1}])", nullptr},
      {R"({"resultcode":"0","resultdata":[]})", true, "[]", nullptr},
      {R"({"resultcode":0.0,"resultdata":[]})", true, "[]", nullptr},
      {R"({"resultcode":0,"resultdata":{"rows":1}})", true, R"({"rows":1})", nullptr},
      {R"({"resultcode":0})", true, "null", nullptr},
      {R"({"resultcode":5,"resultinfo":"库存不足"})", false, nullptr, u"库存不足"},
      {R"({"resultcode":"5","resultinfo":"库存不足"})", false, nullptr, u"库存不足"},
      {R"({"resultcode":5.0,"resultinfo":"库存不足"})", false, nullptr, u"库存不足"},
      {R"({"resultcode":3000000000,"resultinfo":"库存不足"})", false, nullptr, u"库存不足"},
      {R"([{"resultcode":0,"resultdata":[{"a":1}]}])", false, nullptr, u""},
      {R"([])", false, nullptr, u""},
      {R"(/*"*/{"resultcode":0,"resultdata":[{"a":1}]})", false, nullptr, u""},
      {"//\"\n{\"resultcode\":0,\"resultdata\":[{\"a\":1}]}", false, nullptr, u""},
  };
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Json::Value script;
    script["mode"] = "text";
    script["reply_text"] = c.reply;
    std::string member = JsonWriteCompact(script);
    m_service->SetScript(Script("," + member.substr(1, member.rfind('}') - 1)));
    Json::Value rows = "kept";
    UString error = u"old";
    EXPECT_EQ(m_client.ExecuteDataset(u"P_Rows", CSqlProcParamArray(), rows, &error), c.ok);
    EXPECT_EQ(JsonWriteCompact(rows), c.ok ? std::string(c.rows) + "\n" : "\"kept\"\n");
    EXPECT_EQ(m_client.ExecuteValue(u"P_Rows", CSqlProcParamArray(), &error), c.ok);
    if (!c.ok) {
      EXPECT_EQ(error, c.error);
    }
  }
  ExpectAllRequestsAccepted();
}

// Login replies: result code 0 (also when the reply has none or Result is
// no object) logs in with the reply's member; without a member the call
// still succeeds and nobody is logged in. A reply that is no object fails.
TEST_F(RestClientTest, LoginReplyShapesGiveTheirAnswers) {
  struct Case {
    const char* reply;
    bool ok;
    int userid;
  } cases[] = {
      {R"({"Result":{"resultcode":0},"Member":{"token":"t","userid":7,"username":"zs"}})", true, 7},
      {R"({"Result":{"resultcode":0}})", true, kNoUserId},
      {R"({"Result":{"resultcode":0},"Member":"nobody"})", true, kNoUserId},
      {R"({"Result":[{"resultcode":5}],"Member":{"token":"t","userid":7}})", true, 7},
      {R"({"Member":{"token":"t","userid":7}})", true, 7},
      {R"({"Result":{"resultcode":"0"},"Member":{"token":"t","userid":7}})", true, 7},
      {R"({"Result":{"resultcode":5},"Member":{"token":"t","userid":7}})", false, kNoUserId},
      {R"({"Result":{"resultcode":"5"},"Member":{"token":"t","userid":7}})", false, kNoUserId},
      {R"({"Result":{"resultcode":1001},"Member":{"token":"t","userid":7}})", false, kNoUserId},
      // No object: nothing of a login.
      {R"([{"Result":{"resultcode":0},"Member":{"token":"t","userid":7}}])", false, kNoUserId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    m_service->SetScript(Script(std::string(R"(,"login":"raw","login_reply":)") + c.reply));
    CMVHttpRest client;
    Configure(client, m_service->url());
    EXPECT_EQ(client.Login(kAccount, kPassword, false), c.ok);
    EXPECT_EQ(client.IsLoggedIn(), c.userid != kNoUserId);
    EXPECT_EQ(client.member().m_userid, c.userid);
    EXPECT_EQ(client.account(), c.ok ? UString(kAccount) : UString());
  }
  ExpectAllRequestsAccepted();
}

TEST_F(RestClientTest, StalledServiceFailsAtTheTotalTimeout) {
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  m_service->SetScript(Script(R"(,"mode":"stall")"));
  m_client.SetTimeouts(5, 1);
  // The service would answer success after its stall; the time-out ends the
  // call first.
  EXPECT_FALSE(m_client.ExecuteValue(u"P_Rows", CSqlProcParamArray(), nullptr));
}

// A reply that announces 2 GB and then sends nothing is given up at the
// profile's stall limit, not held for the whole total time-out. libcurl
// judges the speed over its last five seconds, so the request's own bytes
// count as traffic for up to that long; the bound allows for that and is
// a margin against the total time-out (a minute), not a speed claim.
TEST_F(RestClientTest, ReplyThatStallsAfterItsHeadersFailsAtTheStallLimit) {
  constexpr int kStallSeconds = 2;
  constexpr char16_t kStallSetting[] = u"2";
  constexpr auto kMargin = std::chrono::seconds(10);
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  m_service->SetScript(Script(R"(,"mode":"stall_after_headers","stall_seconds":600)"));
  kvztest::ScopedProfileValue stall(u"WebService", u"StallTimeoutSeconds", kStallSetting);
  m_client.SetTimeouts(5, kRestDefaultTotalTimeoutSeconds, ConfiguredStallTimeout());
  const auto start = std::chrono::steady_clock::now();
  Json::Value rows;
  EXPECT_FALSE(m_client.ExecuteDataset(u"P_Rows", CSqlProcParamArray(), rows, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kStallSeconds) + kMargin);
}

TEST_F(RestClientTest, ServiceThatIsGoneFailsWithAnEmptyErrorText) {
  m_service->Stop();
  UString error = u"old";
  EXPECT_FALSE(m_client.ExecuteValue(u"P_Rows", CSqlProcParamArray(), &error));
  EXPECT_TRUE(error.empty());
  EXPECT_FALSE(m_client.Login(kAccount, kPassword, false));
}

TEST_F(RestClientTest, ExpiredTokenLogsInAgainOnceAndRepeatsFreshlySigned) {
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  const UString login_time = m_client.login_time();
  m_service->SetScript(Script(R"(,"expire_next":1)"));
  Json::Value rows;
  ASSERT_TRUE(m_client.ExecuteDataset(u"P_Rows", CSqlProcParamArray(), rows, nullptr));
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(m_client.member().m_token, u"T2&#+% 令");
  EXPECT_EQ(m_client.login_time(), login_time);
  std::vector<Json::Value> requests = Requests();
  ASSERT_EQ(requests.size(), 4u);  // login, expired post, login again, repeated post
  EXPECT_EQ(requests[2]["path"].asString().rfind("/rest/qrb2c/login/", 0), 0u);
  Json::Value first = Parse(requests[1]["body"].asString());
  Json::Value again = Parse(requests[3]["body"].asString());
  EXPECT_EQ(first["token"].asString(), "T1&#+% 令");
  EXPECT_EQ(again["token"].asString(), "T2&#+% 令");
  EXPECT_NE(first["sign"].asString(), again["sign"].asString());
  ExpectAllRequestsAccepted();
}

TEST_F(RestClientTest, TokenThatExpiresAgainAfterReloginFailsWithoutLooping) {
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  m_service->SetScript(Script(R"(,"mode":"expire_always")"));
  UString error;
  EXPECT_FALSE(m_client.ExecuteValue(u"P_Rows", CSqlProcParamArray(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Requests().size(), 4u);  // login, post, one re-login, one repeat
}

TEST_F(RestClientTest, ExpiredTokenWithoutStoredAccountFailsAtOnce) {
  m_service->SetScript(Script(R"(,"mode":"expire_always")"));
  EXPECT_FALSE(m_client.ExecuteValue(u"P_Rows", CSqlProcParamArray(), nullptr));
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(RestClientTest, LogoutForgetsTokenAndCredentials) {
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  ASSERT_TRUE(m_client.Logout());
  EXPECT_FALSE(m_client.IsLoggedIn());
  EXPECT_TRUE(m_client.member().m_token.empty());
  EXPECT_TRUE(m_client.account().empty());
  // A logged-out client is not logged in again behind the user's back.
  m_service->SetScript(Script(R"(,"mode":"expire_always")"));
  EXPECT_FALSE(m_client.ExecuteValue(u"P_Rows", CSqlProcParamArray(), nullptr));
  std::vector<Json::Value> requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1]["path"].asString().rfind("/rest/qrb2c/loginout/?token=T1%26%23%2B%25+%E4%BB%A4&", 0),
            0u);
  ExpectAllRequestsAccepted();
}

TEST_F(RestClientTest, RefusedExecuteTypeAndServiceAccountsSendNothing) {
  JsonSql request;
  request.m_executetype = u"0";
  JsonResult result;
  EXPECT_FALSE(m_client.PostSqlHelperNot(result, request));
  EXPECT_FALSE(m_client.PostSqlHelperNotUip(result, request));
  EXPECT_TRUE(Requests().empty());

  m_service->SetScript(R"({"accounts":{"svc":"pw"},"userid":2})");
  ASSERT_TRUE(m_client.Login(u"svc", u"pw", false));
  EXPECT_TRUE(m_client.WriteLoginLog());
  EXPECT_TRUE(m_client.WriteLogoutLog());
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(RestClientTest, LoginLogGoesThroughTheDirectEndpoint) {
  m_service->SetScript(Script(R"(,"procs":{"Mirovad_UserLoginLog_LoginProc":{}})"));
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  EXPECT_TRUE(m_client.WriteLoginLog());
  std::vector<Json::Value> requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1]["path"].asString().rfind("/rest/qrb2c/sqlhelpernot/", 0), 0u);
  Json::Value params = Parse(Parse(requests[1]["body"].asString())["procparams"].asString());
  EXPECT_EQ(params["@UID"].asInt(), 7);
  EXPECT_EQ(params["@MID"].asString(), "machine-1");
  EXPECT_EQ(params["@TIME"].asString(), platform::ToUtf8(m_client.login_time()));
  ExpectAllRequestsAccepted();
}

TEST_F(RestClientTest, TemplateInfoNeedsARow) {
  m_service->SetScript(
      Script(R"(,"procs":{"Mirovad_Base_Template_GetShareInfoProc":{"rows":[]},)"
             R"("Mirovad_Base_Template_GetPrivateInfoProc":{"rows":[{"ID":"t9","XML":"<x/>"}]}})"));
  ASSERT_TRUE(m_client.Login(kAccount, kPassword, false));
  LabelTemplate tpl;
  EXPECT_FALSE(m_client.GetSharedTemplateInfo(u"t9_1", tpl));
  EXPECT_TRUE(tpl.ID.empty());
  EXPECT_TRUE(m_client.GetPrivateTemplateInfo(u"t9_3", tpl));
  EXPECT_EQ(tpl.ID, u"t9");
  EXPECT_EQ(tpl.XML, u"<x/>");
  Json::Value params = Parse(Parse(Requests().back()["body"].asString())["procparams"].asString());
  EXPECT_EQ(params["@UID"].asInt(), 7);
  EXPECT_EQ(params["@TID"].asString(), "t9_3");
}

TEST_F(RestClientTest, ProviderFollowsTheClientsMemberAndReturnsJsonRows) {
  CMVRestProvider provider;
  CMVDataResult result;
  CSqlProcParamArray none;
  EXPECT_FALSE(provider.ExecuteDataset(u"P_Rows", none, result, nullptr, nullptr));
  EXPECT_FALSE(provider.IsLoggedIn());
  EXPECT_FALSE(provider.Login(kAccount, kPassword, false));
  EXPECT_TRUE(Requests().empty());

  provider.AttachRestClient(&m_client);
  EXPECT_FALSE(provider.Login(kAccount, u"wrong", false));
  EXPECT_EQ(provider.user_id, 0);
  ASSERT_TRUE(provider.Login(kAccount, kPassword, false));
  EXPECT_TRUE(provider.IsLoggedIn());
  EXPECT_EQ(provider.user_id, 7);
  EXPECT_EQ(provider.user_name, u"zs");
  CSqlProcParamArray params;
  ASSERT_TRUE(provider.ExecuteDatasetWithUidUip(u"P_Rows", params, result, nullptr, nullptr));
  EXPECT_EQ(result.kind, CMVDataResult::kJson);
  EXPECT_EQ(result.GetCount(), 2);
  // The service supplies the member's id and address: nothing is added.
  EXPECT_EQ(params.GetSize(), 0);
  EXPECT_EQ(Requests().back()["path"].asString().rfind("/rest/qrb2c/sqlhelperuid/", 0), 0u);
  ASSERT_TRUE(provider.Logout());
  EXPECT_EQ(provider.user_id, 0);
  EXPECT_FALSE(provider.IsLoggedIn());

  // A member without a name takes the account as its name.
  m_service->SetScript(R"({"accounts":{"acct":"pw"},"userid":9})");
  ASSERT_TRUE(provider.Login(u"acct", u"pw", false));
  EXPECT_EQ(provider.user_name, u"acct");
  ExpectAllRequestsAccepted();
}

using ProviderDatasetCall = bool (CMVDataProvider::*)(platform::UStringView, CSqlProcParamArray&,
                                                      CMVDataResult&, UString*, CMVDataProviderContext*);
using ProviderValueCall = bool (CMVDataProvider::*)(platform::UStringView, CSqlProcParamArray&, UString*,
                                                    CMVDataProviderContext*);

// Each of the provider's ten execute variants goes to its endpoint: the
// data-set form asks for rows and hands back the service's JSON rows, the
// value form asks for success only; a failure brings the service's text.
TEST_F(RestClientTest, ProviderVariantsGoToTheirEndpoints) {
  struct Case {
    const char* name;
    ProviderDatasetCall dataset;
    ProviderValueCall value;
    const char* endpoint;
  } cases[] = {
      {"plain", &CMVDataProvider::ExecuteDataset, &CMVDataProvider::ExecuteValue, "/sqlhelper/"},
      {"with uid", &CMVDataProvider::ExecuteDatasetWithUid, &CMVDataProvider::ExecuteValueWithUid,
       "/sqlhelperid/"},
      {"with uid and uip", &CMVDataProvider::ExecuteDatasetWithUidUip,
       &CMVDataProvider::ExecuteValueWithUidUip, "/sqlhelperuid/"},
      {"direct", &CMVDataProvider::ExecuteDatasetDirect, &CMVDataProvider::ExecuteValueDirect,
       "/sqlhelpernot/"},
      {"with uip", &CMVDataProvider::ExecuteDatasetWithUip, &CMVDataProvider::ExecuteValueWithUip,
       "/sqlhelpernotuip/"},
  };
  CMVRestProvider provider;
  provider.AttachRestClient(&m_client);
  ASSERT_TRUE(provider.Login(kAccount, kPassword, false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSqlProcParamArray params;
    params.AddString(u"@Name", u"名");
    CMVDataResult rows;
    UString error = u"old";
    ASSERT_TRUE((provider.*c.dataset)(u"P_Rows", params, rows, &error, nullptr));
    EXPECT_EQ(rows.kind, CMVDataResult::kJson);
    EXPECT_EQ(rows.GetCount(), 2);
    EXPECT_TRUE((provider.*c.value)(u"P_Rows", params, &error, nullptr));
    CMVDataResult none;
    EXPECT_FALSE((provider.*c.dataset)(u"P_Fail", params, none, &error, nullptr));
    EXPECT_EQ(error, u"库存不足");
    error.clear();
    EXPECT_FALSE((provider.*c.value)(u"P_Fail", params, &error, nullptr));
    EXPECT_EQ(error, u"库存不足");
    const std::vector<Json::Value> requests = Requests();
    ASSERT_GE(requests.size(), 4u);
    for (std::size_t i = requests.size() - 4; i < requests.size(); ++i) {
      const Json::Value& r = requests[i];
      EXPECT_EQ(r["path"].asString().rfind(std::string("/rest/qrb2c") + c.endpoint + "?token=", 0), 0u)
          << r["path"].asString();
      const Json::Value body = Parse(r["body"].asString());
      const bool rowsWanted = (i - (requests.size() - 4)) % 2 == 0;
      EXPECT_EQ(body["returntype"].asString(), rowsWanted ? "2" : "0") << r["path"].asString();
      EXPECT_EQ(body["procparams"].asString(), "{\"@Name\":\"名\"}\n");
    }
  }
  ExpectAllRequestsAccepted();
}

// A client that knows no server takes the provider's texts when attached;
// one that has a server keeps its own.
TEST(RestProviderTexts, AttachConfiguresOnlyAClientWithoutAServer) {
  CMVRestProvider provider;
  const platform::UString texts[4] = {u"https://svc.example", u"/rest/qrb2c", u"app7", u"key7"};
  ASSERT_TRUE(provider.SetConnectionTexts(texts));
  ASSERT_TRUE(provider.SetClientTexts(u"sid1", u"mid1"));
  CMVHttpRestBase bare;
  provider.AttachRestClient(&bare);
  EXPECT_EQ(bare.server(), u"https://svc.example");
  EXPECT_EQ(bare.base_path(), u"/rest/qrb2c");
  EXPECT_EQ(bare.client_code(), u"sid1");
  EXPECT_EQ(bare.machine_id(), u"mid1");
  EXPECT_EQ(bare.app_id(), u"app7");
  EXPECT_EQ(bare.app_key(), u"key7");

  CMVHttpRestBase configured;
  configured.SetServer(u"http://127.0.0.1:1", u"/rest/qrb2c");
  configured.SetAppKey(u"own", u"ownkey");
  provider.AttachRestClient(&configured);
  EXPECT_EQ(configured.server(), u"http://127.0.0.1:1");
  EXPECT_EQ(configured.app_key(), u"ownkey");
  provider.AttachRestClient(nullptr);
}

// The maker's own service: its domain and the REST path, each after the
// first character of its text, in any case.
TEST(RestProviderTexts, OwnServerNeedsTheDomainAndThePathInside) {
  const platform::UString domain = OwnServiceDomain();
  ASSERT_FALSE(domain.empty());
  struct Case {
    platform::UString server, path;
    bool own;
  } cases[] = {
      {u"https://api." + domain, u"/rest/qrb2c", true},
      {u"HTTPS://API." + platform::ToUpper(domain), u"/REST/QRB2C/", true},
      {domain, u"/rest/qrb2c", false},
      {u"https://api." + domain, u"rest/qrb2c", false},
      {u"https://other.example", u"/rest/qrb2c", false},
      {u"https://api." + domain, u"/rest/other", false},
  };
  for (const Case& c : cases) {
    CMVDataProvider provider;
    const platform::UString texts[4] = {c.server, c.path, u"", u""};
    provider.SetConnectionTexts(texts);
    EXPECT_EQ(provider.IsOwnServer(), c.own) << platform::ToUtf8(c.server) << " " << platform::ToUtf8(c.path);
    EXPECT_EQ(provider.server, platform::ToLower(c.server));
  }
}

TEST(RestClientTls, VerifiesTheServiceCertificate) {
  KVZ_REQUIRE_TOOL(kvztest::MissingCommand("openssl", "version"));
  const std::string folder = kvztest::MakeTempDir("tls");
  kvztest::TestCertificates certs(folder);
  ASSERT_TRUE(certs.ok());
  kvztest::RestStandIn service(Script(), kAppKey, &certs);
  ASSERT_TRUE(service.running());

  CMVHttpRest trusting;
  trusting.SetServer(platform::FromUtf8(service.url()), kRestBasePath);
  trusting.SetAppKey(u"", platform::FromUtf8(kAppKey));
  trusting.SetCaFile(platform::FromUtf8(certs.ca_file()));
  EXPECT_TRUE(trusting.Login(kAccount, kPassword, false));
  ASSERT_EQ(service.Requests().size(), 1u);

  struct Refused {
    const char* name;
    std::string ca_file;
  } const refused[] = {{"another authority", certs.other_ca_file()}, {"system authorities", ""}};
  for (const Refused& r : refused) {
    CMVHttpRest client;
    client.SetServer(platform::FromUtf8(service.url()), kRestBasePath);
    client.SetAppKey(u"", platform::FromUtf8(kAppKey));
    client.SetCaFile(platform::FromUtf8(r.ca_file));
    EXPECT_FALSE(client.Login(kAccount, kPassword, false)) << r.name;
    EXPECT_FALSE(client.IsLoggedIn()) << r.name;
  }
  EXPECT_EQ(service.Requests().size(), 1u);
}

}  // namespace
