// The client's state used from two threads at once, as the window's
// background calls use it: a login and a logout running on a worker while
// the owning thread reads the member (start page, dialogs), and the local
// template cache written by two helpers on two threads. These run in the
// ThreadSanitizer build too (plain threads, no Qt), which reports any
// member field written on one thread while the other reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/global_info.h"
#include "client/templates/template_helper.h"
#include "tests/client/client_test_support.h"

namespace {

using kvztest::ClientScript;
using kvztest::kClientAccount;
using kvztest::kClientPassword;
using platform::UString;

constexpr int kMember = 7;
constexpr char kUserInfoRow[] =
    R"({"Mirovad_UserInfoEx_GetProc":{"rows":[{"Name":"昵称","Type":0,"strValue":"小张"}]}})";

class MemberThreadsTest : public kvztest::ClientServiceTest {
 protected:
  MemberThreadsTest() : ClientServiceTest("threads") {}

  // Runs work on a thread of its own while this thread reads what the
  // windows read of the state, until the work is done.
  void RunWhileReading(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::thread worker([&] {
      work();
      done = true;
    });
    std::size_t seen = 0;
    while (!done) {
      seen += m_info->m_account.size() + m_info->m_password.size() + m_info->m_loginTime.size() +
              m_info->m_userInfoList.size() + m_info->GetUserName().size();
      seen += static_cast<std::size_t>(m_info->m_userId + m_info->ProviderUserId() +
                                       (m_info->m_ownService ? 1 : 0));
      std::this_thread::yield();
    }
    worker.join();
    m_seen = seen;
  }

  // What the reading loop read, kept so that no read is left out.
  volatile std::size_t m_seen = 0;
};

// A login on a worker writes nothing the owning thread reads: it hands the
// member back, and the state has it once the owning thread takes it over.
// A logout likewise.
TEST_F(MemberThreadsTest, ALoginAndALogoutOnAWorkerHandTheirMemberBack) {
  ASSERT_NO_FATAL_FAILURE(StartClient(ClientScript(kMember, kUserInfoRow)));
  CTqzLoginOutcome outcome;
  RunWhileReading([&] { outcome = m_info->LoginOnService(kClientAccount, kClientPassword); });
  ASSERT_TRUE(outcome.ok);
  EXPECT_TRUE(outcome.fresh);
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser) << "the worker wrote the member itself";
  EXPECT_TRUE(m_info->m_account.empty());
  EXPECT_TRUE(m_info->m_userInfoList.empty());
  EXPECT_EQ(m_service->CallsOf("tqz_log_SoftLogin_LoginProc").size(), 1u);

  ASSERT_TRUE(m_info->TakeLogin(outcome));
  EXPECT_EQ(m_info->m_userId, kMember);
  EXPECT_EQ(m_info->m_account, kClientAccount);
  EXPECT_EQ(m_info->m_password, kClientPassword);
  EXPECT_EQ(m_info->m_loginTime, outcome.loginTime);
  ASSERT_EQ(m_info->m_userInfoList.size(), 1u);
  EXPECT_EQ(m_info->m_userInfoList[0]->m_strValue, u"小张");

  // A second login finds the member logged in: nothing new to take.
  CTqzLoginOutcome again;
  RunWhileReading([&] { again = m_info->LoginOnService(kClientAccount, kClientPassword); });
  EXPECT_TRUE(again.ok);
  EXPECT_FALSE(again.fresh);
  EXPECT_TRUE(m_info->TakeLogin(again));
  EXPECT_EQ(m_info->m_userId, kMember);

  m_info->m_autoLogin = 0;
  bool logged_out = false;
  const std::int32_t user_id = m_info->m_userId;
  const UString login_time = m_info->m_loginTime;
  RunWhileReading([&] { logged_out = m_info->LogoutOnService(user_id, login_time); });
  ASSERT_TRUE(logged_out);
  EXPECT_EQ(m_info->m_userId, kMember) << "the worker wrote the member itself";
  const auto logs = m_service->CallsOf("tqz_log_SoftLogin_LogoutProc");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["params"]["@UID"].asInt(), kMember);
  EXPECT_EQ(logs[0]["params"]["@TIME"].asString(), platform::ToUtf8(login_time));
  EXPECT_TRUE(m_info->TakeLogout(logged_out));
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser);
  EXPECT_TRUE(m_info->m_userInfoList.empty());
  EXPECT_TRUE(m_info->m_password.empty()) << "a login the user did not ask to keep";
}

// A failed login hands back nothing to keep.
TEST_F(MemberThreadsTest, AFailedLoginOnAWorkerLeavesTheStateAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StartClient(ClientScript(kMember)));
  CTqzLoginOutcome outcome;
  RunWhileReading([&] { outcome = m_info->LoginOnService(kClientAccount, u"wrong"); });
  EXPECT_FALSE(outcome.ok);
  EXPECT_FALSE(outcome.fresh);
  EXPECT_FALSE(m_info->TakeLogin(outcome));
  EXPECT_EQ(m_info->m_userId, CTqzGlobalInfo::kNoUser);
  EXPECT_TRUE(m_info->m_account.empty());
}

// The window and a worker fetching for it share the local template cache
// through the one local provider: two helpers on two threads, each on its
// own connection, write and read their rows of a cache file that does not
// exist yet, and every write and read succeeds.
TEST_F(MemberThreadsTest, TwoThreadsShareTheTemplateCache) {
  ASSERT_NO_FATAL_FAILURE(StartClient(ClientScript(kMember), true, kvztest::kClientTimeoutSeconds, true));
  m_info->m_templateCachePath = platform::FromUtf8(kvztest::MakeTempDir("cache") + "/fresh/TqzTemplate.db");
  constexpr int kRowsPerThread = 20;
  std::atomic<int> failures = 0;
  auto writer = [&](const std::string& prefix) {
    CQvkTemplateHelper helper;
    helper.OpenCache(*m_info);
    for (int row = 0; row < kRowsPerThread; ++row) {
      const UString id = platform::FromUtf8(prefix + std::to_string(row));
      if (!helper.CacheSave(kMember, id, id, u"", u"<xml/>", u"2026-01-01", u"2026-01-01")) ++failures;
      CTqzTemplateItem item;
      if (!helper.CacheGet(kMember, id, item) || item.Name != id) ++failures;
    }
  };
  std::thread first(writer, "a");
  std::thread second(writer, "b");
  first.join();
  second.join();
  EXPECT_EQ(failures, 0);
  // The member's cached templates, under their own ids; another member's
  // row (whose key also ends in "7") is not among them.
  CQvkTemplateHelper helper;
  helper.OpenCache(*m_info);
  ASSERT_TRUE(helper.CacheSave(17, u"other", u"other", u"", u"<xml/>", u"2026-01-01", u"2026-01-01"));
  ASSERT_TRUE(helper.CachedTemplates(kMember));
  ASSERT_EQ(helper.Templates().size(), 2u * kRowsPerThread);
  EXPECT_EQ(helper.Templates().front().ID, u"a0");
  EXPECT_EQ(helper.Templates().front().XML, u"<xml/>");
}

}  // namespace
