// Fuzz target for replies of the web service: any bytes become the body of
// every reply the client reads (login, procedure calls with their re-login,
// template information, the public template fetch through the cache), and
// are read into every JSON record. Nothing may crash, leak, hang or read
// out of bounds, whatever the service answers. The run keeps its template
// store in a private temporary folder that it removes at exit.
//
// Build and run with clang (scripts/test runs it for 200 inputs in its fuzz
// smoke stage, see README.md here):
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKVZ_FUZZ=ON -DKVZ_SANITIZE=ON \
//     -DKVZ_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target rest_reply_fuzz
//   build-fuzz/tests/rest_reply_fuzz -max_total_time=600 -dict=tests/fuzz/json.dict \
//     tests/fuzz/rest_reply_corpus
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/service/http_rest.h"
#include "engine/service/rest_provider.h"
#include "engine/service/template_items.h"
#include "engine/service/user_template_helper.h"
#include "tests/fuzz/fuzz_private_folder.h"
#include "tests/support/fixed_reply_client.h"

namespace {

const kvzfuzz::PrivateFolder& Folder() {
  static kvzfuzz::PrivateFolder folder("kvz-rest-reply-fuzz");
  return folder;
}

void ReadRecords(const std::string& body) {
  Json::Value value;
  if (!JsonParseText(body, value)) return;
  JsonSql sql;
  sql.FromJson(value);
  JsonResult result;
  result.FromJson(value);
  LoginResult login;
  login.FromJson(value);
  LabelTemplate tpl;
  tpl.FromJson(value);
  CTemplatePublicItem item;
  item.FromJson(value);
  CMVDataResult rows;
  rows.kind = CMVDataResult::kJson;
  rows.json = value;
  item.FromResultRow(rows, 0);
  item.FromResultRow(rows, 3);
  Json::Value out;
  tpl.ToJson(out);
  login.ToJson(out);
  JsonWriteCompact(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t op = data[0];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  ReadRecords(body);

  kvztest::FixedReplyClient client(body);
  client.SetAppKey(u"", u"k");
  client.Login(u"user", u"password", false);
  CSqlProcParamArray params;
  params.AddString(u"@ID", u"t");
  switch (op % 4) {
    case 0: {
      CMVRestProvider provider;
      provider.AttachRestClient(&client);
      CMVDataResult result;
      provider.ExecuteDataset(u"P", params, result, nullptr, nullptr);
      provider.ExecuteValueWithUip(u"P", params, nullptr, nullptr);
      result.GetInt();
      result.GetString();
      break;
    }
    case 1: {
      LabelTemplate tpl;
      client.GetPrivateTemplateInfo(u"t", tpl);
      client.GetSharedTemplateInfo(u"t", tpl);
      break;
    }
    case 2: {
      CUserTemplateHelper helper;
      helper.SetDatabasePath(platform::FromUtf8(Folder().path()));
      CMVLocalProvider local;
      helper.provider = &local;
      auto remote = std::make_unique<CMVRestProvider>();
      remote->AttachRestClient(&client);
      helper.SetRemoteProvider(remote.release(), true);
      CTemplatePublicItem item;
      helper.GetPublicTemplate(u"t", item);
      break;
    }
    default:
      client.Logout();
      client.WriteLoginLog();
      break;
  }
  return 0;
}
