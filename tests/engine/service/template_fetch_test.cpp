// Public templates fetched from the stand-in web service through the local
// cache: the first fetch downloads and caches, a fetch while the service's
// copy is unchanged reads the XML from the cache, a newer copy refreshes
// it, and with the service gone the cached copy still opens, also through
// KVZOpenDocumentW and a template address.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/api/korvane.h"
#include "engine/env/global_info.h"
#include "engine/service/rest_provider.h"
#include "engine/service/user_template_helper.h"
#include "tests/support/required_tool.h"
#include "tests/support/rest_stand_in.h"
#include "tests/support/test_env.h"

using platform::UString;

namespace {

// The key the test web service checks on every request, given both to the fixture's client and to
// the engine's client.
constexpr char kAppKey[] = "FetchKey";

// The docid is what KVZGetDocumentIDW later reports, so each test can tell which copy of a
// template was opened.
std::string TemplateXml(const std::string& docid) {
  return "<mirovaddocument docid='" + docid + "'><labelform><labellayer/></labelform></mirovaddocument>";
}

// A script serving one template row.
std::string Script(const std::string& id, const std::string& name, const std::string& modified,
                   const std::string& docid) {
  // The script has the shape {"templates": {id: row}}, so the service can answer a fetch for that
  // id.
  Json::Value script;
  Json::Value row;
  row["ID"] = id;
  row["Name"] = name;
  row["ModifyTime"] = modified;
  row["XML"] = TemplateXml(docid);
  script["templates"][id] = row;
  return JsonWriteCompact(script);
}

// The "@TIME" of each template fetch the service saw.
std::vector<std::string> AskedTimes(const kvztest::RestStandIn& service) {
  // Each logged request is JSON holding the service's key verdict in "check" and the request text
  // in "body". Its "procparams" is itself JSON text, hence three separate parses.
  std::vector<std::string> times;
  for (const std::string& line : service.Requests()) {
    Json::Value request, body, params;
    JsonParseText(line, request);
    EXPECT_EQ(request["check"].asString(), "ok");
    JsonParseText(request["body"].asString(), body);
    JsonParseText(body["procparams"].asString(), params);
    // This is the modify time the client sent with the fetch: the default time before anything is
    // cached, then the cached time after that.
    times.push_back(params["@TIME"].asString());
  }
  return times;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Each test gets its own cache folder. m_client is shared by every helper that Fetch builds, and
// the service is started lazily by the first Serve.
class TemplateFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test web service needs python3; without it the test is skipped rather than run against
    // no service.
    KVZ_REQUIRE_TOOL(kvztest::MissingCommand("python3", "-c 1"));
    m_folder = kvztest::MakeTempDir("fetch");
    // Until Serve runs, the server is empty, so no fetch can reach a service.
    m_client.SetServer(u"", kRestBasePath);
    m_client.SetAppKey(u"", platform::FromUtf8(kAppKey));
  }

  void Serve(const std::string& script) {
    // The first call starts the service and points the client at it. Later calls only swap the
    // script, so the port and the request log that AskedTimes reads are kept.
    if (!m_service) {
      m_service = std::make_unique<kvztest::RestStandIn>(script, kAppKey);
      ASSERT_TRUE(m_service->running()) << m_service->error();
      m_client.SetServer(platform::FromUtf8(m_service->url()), kRestBasePath);
    } else {
      m_service->SetScript(script);
    }
  }

  // A fresh controller on the test's store, as the engine builds one.
  bool Fetch(const UString& id, CTemplatePublicItem& item) {
    // A new helper for every call means nothing is carried in memory between fetches; each fetch
    // has to find earlier results in the cache file.
    CUserTemplateHelper helper;
    helper.SetDatabasePath(platform::FromUtf8(m_folder));
    helper.provider = &m_local;
    auto remote = std::make_unique<CMVRestProvider>();
    remote->AttachRestClient(&m_client);
    helper.SetRemoteProvider(remote.release(), true);
    return helper.GetPublicTemplate(id, item);
  }

  // The cached row of a template.
  CTemplateBaseItem Cached(const UString& id) {
    CUserTemplateHelper helper;
    helper.SetDatabasePath(platform::FromUtf8(m_folder));
    helper.provider = &m_local;
    CTemplateBaseItem item;
    EXPECT_TRUE(helper.LoadLocalPublicItem(id, item));
    return item;
  }

  std::string m_folder;
  CMVLocalProvider m_local;
  CMVHttpRest m_client;
  std::unique_ptr<kvztest::RestStandIn> m_service;
};

// A path ending in .db, in any letter case, is used as the file itself. Any other path, with or
// without a trailing slash and including .dbx, gets UserTemplate.db appended.
TEST(TemplateFetchPath, StoreFileGoesIntoTheFolderUnlessPathNamesADatabase) {
  const struct {
    const char16_t* given;
    const char16_t* path;
  } cases[] = {{u"/data/RecentFile", u"/data/RecentFile/UserTemplate.db"},
               {u"/data/RecentFile/", u"/data/RecentFile/UserTemplate.db"},
               {u"/data/Cache.DB", u"/data/Cache.DB"},
               {u"/data/x.dbx", u"/data/x.dbx/UserTemplate.db"}};
  for (const auto& c : cases) {
    CUserTemplateHelper helper;
    helper.SetDatabasePath(c.given);
    EXPECT_EQ(helper.GetDatabasePath(), c.path);
  }
}

// Without a remote provider the fetch fails before any cache file is created.
TEST_F(TemplateFetchTest, WithoutRemoteProviderNothingIsTouched) {
  CUserTemplateHelper helper;
  helper.SetDatabasePath(platform::FromUtf8(m_folder));
  helper.provider = &m_local;
  CTemplatePublicItem item;
  EXPECT_FALSE(helper.GetPublicTemplate(u"t1", item));
  EXPECT_FALSE(Exists(m_folder + "/UserTemplate.db"));
}

// The id and the name hold quotes and "--", so any statement built by pasting text together would
// break here.
TEST_F(TemplateFetchTest, DownloadsOnlyWhatIsNewerThanTheCache) {
  const UString id = u"t'1 \"--";
  Serve(Script("t'1 \"--", "名'称", "2026-05-01 10:00:00", "v1"));
  CTemplatePublicItem first;
  ASSERT_TRUE(Fetch(id, first));
  EXPECT_EQ(first.XML, platform::FromUtf8(TemplateXml("v1")));
  CTemplateBaseItem cached = Cached(id);
  // The script carries no create time, so the cache keeps the default.
  EXPECT_EQ(cached.CreateTime, u"2001-01-01");
  EXPECT_EQ(cached.ModifyTime, u"2026-05-01 10:00:00");
  EXPECT_EQ(cached.Name, u"名'称");
  EXPECT_EQ(cached.XML, first.XML);

  // Unchanged on the service: no XML travels, the cache fills the item.
  CTemplatePublicItem second;
  ASSERT_TRUE(Fetch(id, second));
  EXPECT_EQ(second.XML, first.XML);
  EXPECT_EQ(second.Name, u"名'称");

  // A newer copy replaces the cached XML and time; the cached name stays.
  Serve(Script("t'1 \"--", "renamed", "2026-06-01 10:00:00", "v2"));
  CTemplatePublicItem third;
  ASSERT_TRUE(Fetch(id, third));
  EXPECT_EQ(third.XML, platform::FromUtf8(TemplateXml("v2")));
  cached = Cached(id);
  EXPECT_EQ(cached.XML, third.XML);
  EXPECT_EQ(cached.ModifyTime, u"2026-06-01 10:00:00");
  EXPECT_EQ(cached.Name, u"名'称");
  // Three requests in all: the first sends the default time and the next two send the cached
  // modify time. The offline fetch never reaches the service.
  EXPECT_EQ(AskedTimes(*m_service),
            (std::vector<std::string>{"2001-01-01", "2026-05-01 10:00:00", "2026-05-01 10:00:00"}));

  // The service gone: the cached copy still answers.
  m_service->Stop();
  CTemplatePublicItem offline;
  ASSERT_TRUE(Fetch(id, offline));
  EXPECT_EQ(offline.XML, third.XML);
}

// An id the service does not know fails, leaves no cache row, and still fails once the service is
// gone.
TEST_F(TemplateFetchTest, UnknownTemplateOrNoXmlIsNoTemplate) {
  Serve(Script("known", "k", "2026-05-01 10:00:00", "v1"));
  CTemplatePublicItem item;
  item.Name = u"kept";
  EXPECT_FALSE(Fetch(u"unknown", item));
  CUserTemplateHelper store;
  store.SetDatabasePath(platform::FromUtf8(m_folder));
  store.provider = &m_local;
  int count = -1;
  // Returns true once the count has been read; the count is 0 when no row exists.
  ASSERT_TRUE(store.CountLocalPublicItem(u"unknown", count));
  EXPECT_EQ(count, 0);
  m_service->Stop();
  CTemplatePublicItem offline;
  EXPECT_FALSE(Fetch(u"unknown", offline));
}

// Points the engine's own web-service client at the stand-in while it
// lives, and removes the cache it filled.
class EngineClientOnStandIn {
 public:
  // Init runs before the server and key are saved, so the destructor restores the initialized
  // values rather than the ones that existed before Init.
  explicit EngineClientOnStandIn(const kvztest::RestStandIn& service) : m_info(GetGlobalInfo()) {
    m_info.Init();
    m_server = m_info.rest_client.server();
    m_key = m_info.rest_client.app_key();
    m_info.rest_client.SetServer(platform::FromUtf8(service.url()), kRestBasePath);
    m_info.rest_client.SetAppKey(u"", platform::FromUtf8(kAppKey));
  }
  // Restores the global client and deletes the RecentFile folder that the engine's fetches filled.
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~EngineClientOnStandIn() {
    m_info.rest_client.SetServer(m_server, kRestBasePath);
    m_info.rest_client.SetAppKey(u"", m_key);
    std::error_code ec;
    std::filesystem::remove_all(platform::ToUtf8(m_info.user_data_folder) + "/RecentFile", ec);
  }
  // Copies are deleted because each copy would restore the settings and remove the folder again.
  EngineClientOnStandIn(const EngineClientOnStandIn&) = delete;
  EngineClientOnStandIn& operator=(const EngineClientOnStandIn&) = delete;

 private:
  CGlobalInfo& m_info;
  UString m_server;
  UString m_key;
};

// The address names template pub7_2. The first open fetches it from the service; after Stop the
// second open reads it from the cache. An id that was never cached fails with KVZ_ERR_OPEN.
TEST_F(TemplateFetchTest, TemplateAddressOpensFromServiceThenFromCache) {
  Serve(Script("pub7_2", "Public", "2026-05-01 10:00:00", "served-doc"));
  EngineClientOnStandIn engine(*m_service);
  int h = 0;
  // The escaped literal holds two real backslashes after the colon.
  ASSERT_EQ(KVZOpenDocumentW(u"mirovad:\\\\pub7_2.mvdx", &h), KVZ_OK);
  std::u16string id;
  EXPECT_EQ(KVZGetDocumentIDW(h, id), KVZ_TRUE);
  EXPECT_EQ(id, u"served-doc");
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);

  m_service->Stop();
  ASSERT_EQ(KVZOpenDocumentW(u"mirovad:\\\\pub7_2.mvdx", &h), KVZ_OK);
  EXPECT_EQ(KVZGetDocumentIDW(h, id), KVZ_TRUE);
  EXPECT_EQ(id, u"served-doc");
  EXPECT_EQ(KVZCloseDocument(h), KVZ_OK);
  EXPECT_EQ(KVZOpenDocumentW(u"mirovad:\\\\other_2.mvdx", &h), KVZ_ERR_OPEN);
}

}  // namespace
