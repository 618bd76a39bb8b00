// The stored-procedure calls of the web-service client: the five signed
// endpoints, the ten calls the data providers use, the template information
// and the login and logout logs.
#include "engine/service/http_rest.h"

using platform::UString;
using platform::UStringView;

namespace {

// PostSqlHelperNot and PostSqlHelperNotUip refuse any request whose executetype is not this text.
constexpr char16_t kExecuteProcedure[] = u"1";
// MakeProcRequest picks this return type when rows is true and kReturnNothing otherwise.
constexpr char16_t kReturnRows[] = u"2";
constexpr char16_t kReturnNothing[] = u"0";

// Each pair of Execute calls (dataset and value) goes to exactly one of these paths through
// CallDataset or CallValue.
constexpr char16_t kSqlHelperPath[] = u"/sqlhelper/";
constexpr char16_t kSqlHelperIdPath[] = u"/sqlhelperid/";
constexpr char16_t kSqlHelperUidPath[] = u"/sqlhelperuid/";
constexpr char16_t kSqlHelperNotPath[] = u"/sqlhelpernot/";
constexpr char16_t kSqlHelperNotUipPath[] = u"/sqlhelpernotuip/";

// The service's own accounts, whose logins are not logged.
constexpr std::int32_t kServiceUserA = 1;
constexpr std::int32_t kServiceUserB = 2;

}  // namespace

// Only the execute type, return type, procedure and parameter text are set; token, time, sql and
// sign are left empty.
JsonSql CMVHttpRestBase::MakeProcRequest(UStringView proc, const CSqlProcParamArray& params, bool rows) {
  JsonSql request;
  request.m_executetype = kExecuteProcedure;
  request.m_returntype = rows ? kReturnRows : kReturnNothing;
  request.m_proc = UString(proc);
  request.m_procparams = SqlProcParamsToJsonText(params);
  return request;
}

// The request is taken by non-const reference because PostSigned takes it that way.
bool CMVHttpRestBase::PostSqlHelper(JsonResult& result, JsonSql& request) {
  return PostSigned(kSqlHelperPath, result, request);
}

bool CMVHttpRestBase::PostSqlHelperId(JsonResult& result, JsonSql& request) {
  return PostSigned(kSqlHelperIdPath, result, request);
}

bool CMVHttpRestBase::PostSqlHelperUid(JsonResult& result, JsonSql& request) {
  return PostSigned(kSqlHelperUidPath, result, request);
}

bool CMVHttpRestBase::PostSqlHelperNot(JsonResult& result, JsonSql& request) {
  // This check happens before anything is sent, so a non-procedure request fails with result
  // untouched. Requests from MakeProcRequest always pass it.
  if (request.m_executetype != kExecuteProcedure) return false;
  return PostSigned(kSqlHelperNotPath, result, request);
}

bool CMVHttpRestBase::PostSqlHelperNotUip(JsonResult& result, JsonSql& request) {
  if (request.m_executetype != kExecuteProcedure) return false;
  return PostSigned(kSqlHelperNotUipPath, result, request);
}

bool CMVHttpRestBase::CallDataset(UStringView path, UStringView proc, const CSqlProcParamArray& params,
                                  Json::Value& rows, UString* error) {
  JsonSql request = MakeProcRequest(proc, params, true);
  JsonResult result;
  // The rows are resultdata as the reply gives it; a reader of rows takes
  // only an array's elements as rows.
  if (!PostSigned(path, result, request)) {
    // The error is whatever PostSigned left in m_resultinfo, which stays empty if nothing set it.
    if (error != nullptr) *error = result.m_resultinfo;
    return false;
  }
  // Rows are assigned only on success, so on failure the caller's value is untouched. The move is
  // safe because result is local.
  rows = std::move(result.m_resultdata);
  return true;
}

bool CMVHttpRestBase::CallValue(UStringView path, UStringView proc, const CSqlProcParamArray& params,
                                UString* error) {
  // Return type "0": any resultdata in the reply is dropped with the local result.
  JsonSql request = MakeProcRequest(proc, params, false);
  JsonResult result;
  if (!PostSigned(path, result, request)) {
    if (error != nullptr) *error = result.m_resultinfo;
    return false;
  }
  return true;
}

bool CMVHttpRestBase::ExecuteDataset(UStringView proc, const CSqlProcParamArray& params, Json::Value& rows,
                                     UString* error) {
  return CallDataset(kSqlHelperPath, proc, params, rows, error);
}

bool CMVHttpRestBase::ExecuteValue(UStringView proc, const CSqlProcParamArray& params, UString* error) {
  return CallValue(kSqlHelperPath, proc, params, error);
}

// WithUid uses /sqlhelperid/ and WithUidUip uses /sqlhelperuid/. Check the path constant rather
// than the method name when changing an endpoint.
bool CMVHttpRestBase::ExecuteDatasetWithUid(UStringView proc, const CSqlProcParamArray& params,
                                            Json::Value& rows, UString* error) {
  return CallDataset(kSqlHelperIdPath, proc, params, rows, error);
}

bool CMVHttpRestBase::ExecuteValueWithUid(UStringView proc, const CSqlProcParamArray& params,
                                          UString* error) {
  return CallValue(kSqlHelperIdPath, proc, params, error);
}

bool CMVHttpRestBase::ExecuteDatasetWithUidUip(UStringView proc, const CSqlProcParamArray& params,
                                               Json::Value& rows, UString* error) {
  return CallDataset(kSqlHelperUidPath, proc, params, rows, error);
}

bool CMVHttpRestBase::ExecuteValueWithUidUip(UStringView proc, const CSqlProcParamArray& params,
                                             UString* error) {
  return CallValue(kSqlHelperUidPath, proc, params, error);
}

// Direct and WithUip reach the "not" paths through CallDataset and CallValue, which skip the
// executetype check. MakeProcRequest always sets kExecuteProcedure there anyway.
bool CMVHttpRestBase::ExecuteDatasetDirect(UStringView proc, const CSqlProcParamArray& params,
                                           Json::Value& rows, UString* error) {
  return CallDataset(kSqlHelperNotPath, proc, params, rows, error);
}

bool CMVHttpRestBase::ExecuteValueDirect(UStringView proc, const CSqlProcParamArray& params, UString* error) {
  return CallValue(kSqlHelperNotPath, proc, params, error);
}

bool CMVHttpRestBase::ExecuteDatasetWithUip(UStringView proc, const CSqlProcParamArray& params,
                                            Json::Value& rows, UString* error) {
  return CallDataset(kSqlHelperNotUipPath, proc, params, rows, error);
}

bool CMVHttpRestBase::ExecuteValueWithUip(UStringView proc, const CSqlProcParamArray& params,
                                          UString* error) {
  return CallValue(kSqlHelperNotUipPath, proc, params, error);
}

bool CMVHttpRestBase::GetTemplateInfo(const JsonSql& request, CJsonClassBase& record) {
  // The copy exists because PostSqlHelper needs a mutable request and this method takes a const
  // one.
  JsonSql sent = request;
  JsonResult result;
  if (!PostSqlHelper(result, sent)) return false;
  // A successful call still fails here when resultdata is null, an object or an empty array.
  if (!result.m_resultdata.isArray() || result.m_resultdata.empty()) return false;
  // Only the first row is read; FromJson is virtual, so the record chooses which members it takes.
  record.FromJson(result.m_resultdata[0u]);
  return true;
}

bool CMVHttpRestBase::GetPrivateTemplateInfo(UStringView template_id, CJsonClassBase& record) {
  CSqlProcParamArray params;
  params.AddInt(u"@UID", m_member.m_userid);
  params.AddString(u"@TID", template_id);
  // The private lookup sends the current member's user id with the template id; the shared lookup
  // below sends only the template id.
  return GetTemplateInfo(MakeProcRequest(u"Mirovad_Base_Template_GetPrivateInfoProc", params, true), record);
}

bool CMVHttpRestBase::GetSharedTemplateInfo(UStringView template_id, CJsonClassBase& record) {
  CSqlProcParamArray params;
  params.AddString(u"@TID", template_id);
  return GetTemplateInfo(MakeProcRequest(u"Mirovad_Base_Template_GetShareInfoProc", params, true), record);
}

bool CMVHttpRest::WriteLoginLog() {
  // For the two service accounts nothing is sent and true is returned, so callers can't tell the
  // log was skipped.
  if (member().m_userid == kServiceUserA || member().m_userid == kServiceUserB) return true;
  CSqlProcParamArray params;
  params.AddInt(u"@UID", member().m_userid);
  params.AddString(u"@MID", machine_id());
  params.AddString(u"@TIME", login_time());
  JsonSql request = MakeProcRequest(u"Mirovad_UserLoginLog_LoginProc", params, false);
  JsonResult result;
  return PostSqlHelperNot(result, request);
}

bool CMVHttpRest::WriteLogoutLog() {
  if (member().m_userid == kServiceUserA || member().m_userid == kServiceUserB) return true;
  CSqlProcParamArray params;
  params.AddInt(u"@UID", member().m_userid);
  params.AddString(u"@MID", machine_id());
  params.AddString(u"@TIME", login_time());
  // @TIME repeats the login time sent by WriteLoginLog, and @OUT adds the text from
  // FormatRestTimestamp.
  params.AddString(u"@OUT", FormatRestTimestamp());
  JsonSql request = MakeProcRequest(u"Mirovad_UserLoginLog_LogoutProc", params, false);
  JsonResult result;
  // The result is discarded; only whether the post succeeded is returned.
  return PostSqlHelperNot(result, request);
}
