/*
 * Adapts the REST client to the data-provider interface. Each Execute override passes a pointer to
 * the matching CMVHttpRestBase member into Dataset or Value, which check for a client and call
 * through it. A client is attached by AttachRestClient and takes the provider's server settings
 * only when it has none. Login and logout are delegated to the client, and the provider's user id
 * and name are copied from it afterward. Every override ignores the context argument.
 */
#include "engine/service/rest_provider.h"

using platform::UString;
using platform::UStringView;

CMVRestProvider::~CMVRestProvider() {
  if (m_ownsClient) delete m_client;
}

void CMVRestProvider::AttachRestClient(CMVHttpRestBase* client) {
  // A client the provider owns is deleted before the new pointer is stored; after this the
  // provider never owns a client.
  if (m_ownsClient) delete m_client;
  m_ownsClient = false;
  m_client = client;
  // A client that knows no server yet is configured from the provider's
  // own texts.
  if (m_client != nullptr && !m_client->HasServer()) {
    m_client->SetServer(server, base_path);
    m_client->SetClientIds(sid, mid);
    m_client->SetAppKey(app_id, app_key);
  }
}

bool CMVRestProvider::Dataset(DatasetCall call, UStringView procedure, const CSqlProcParamArray& params,
                              CMVDataResult& result, UString* error) {
  // The result is reset before the client check, so a failed or clientless call leaves a null JSON
  // value rather than earlier rows.
  result.kind = CMVDataResult::kJson;
  result.json = Json::Value();
  if (m_client == nullptr) return false;
  // For example, ExecuteDatasetWithUid passes &CMVHttpRestBase::ExecuteDatasetWithUid, which
  // reaches /sqlhelperid/. The rows are written straight into result.json.
  return (m_client->*call)(procedure, params, result.json, error);
}

bool CMVRestProvider::Value(ValueCall call, UStringView procedure, const CSqlProcParamArray& params,
                            UString* error) {
  // Without a client the call fails and error is left unchanged.
  if (m_client == nullptr) return false;
  return (m_client->*call)(procedure, params, error);
}

bool CMVRestProvider::ExecuteDataset(UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                                     UString* error, CMVDataProviderContext*) {
  return Dataset(&CMVHttpRestBase::ExecuteDataset, procedure, params, result, error);
}

bool CMVRestProvider::ExecuteValue(UStringView procedure, CSqlProcParamArray& params, UString* error,
                                   CMVDataProviderContext*) {
  return Value(&CMVHttpRestBase::ExecuteValue, procedure, params, error);
}

bool CMVRestProvider::ExecuteDatasetWithUid(UStringView procedure, CSqlProcParamArray& params,
                                            CMVDataResult& result, UString* error, CMVDataProviderContext*) {
  return Dataset(&CMVHttpRestBase::ExecuteDatasetWithUid, procedure, params, result, error);
}

bool CMVRestProvider::ExecuteValueWithUid(UStringView procedure, CSqlProcParamArray& params, UString* error,
                                          CMVDataProviderContext*) {
  return Value(&CMVHttpRestBase::ExecuteValueWithUid, procedure, params, error);
}

bool CMVRestProvider::ExecuteDatasetWithUidUip(UStringView procedure, CSqlProcParamArray& params,
                                               CMVDataResult& result, UString* error,
                                               CMVDataProviderContext*) {
  return Dataset(&CMVHttpRestBase::ExecuteDatasetWithUidUip, procedure, params, result, error);
}

bool CMVRestProvider::ExecuteValueWithUidUip(UStringView procedure, CSqlProcParamArray& params,
                                             UString* error, CMVDataProviderContext*) {
  return Value(&CMVHttpRestBase::ExecuteValueWithUidUip, procedure, params, error);
}

bool CMVRestProvider::ExecuteDatasetDirect(UStringView procedure, CSqlProcParamArray& params,
                                           CMVDataResult& result, UString* error, CMVDataProviderContext*) {
  return Dataset(&CMVHttpRestBase::ExecuteDatasetDirect, procedure, params, result, error);
}

bool CMVRestProvider::ExecuteValueDirect(UStringView procedure, CSqlProcParamArray& params, UString* error,
                                         CMVDataProviderContext*) {
  return Value(&CMVHttpRestBase::ExecuteValueDirect, procedure, params, error);
}

bool CMVRestProvider::ExecuteDatasetWithUip(UStringView procedure, CSqlProcParamArray& params,
                                            CMVDataResult& result, UString* error, CMVDataProviderContext*) {
  return Dataset(&CMVHttpRestBase::ExecuteDatasetWithUip, procedure, params, result, error);
}

bool CMVRestProvider::ExecuteValueWithUip(UStringView procedure, CSqlProcParamArray& params, UString* error,
                                          CMVDataProviderContext*) {
  return Value(&CMVHttpRestBase::ExecuteValueWithUip, procedure, params, error);
}

bool CMVRestProvider::Login(UStringView account, UStringView password, bool) {
  // The again flag is dropped, and the client is always asked with false. A failure sets user_id
  // to 0 rather than kNoUserId.
  if (m_client == nullptr || !m_client->Login(account, password, false)) {
    user_id = 0;
    return false;
  }
  user_id = m_client->member().m_userid;
  // When the member has no name, the account text the user typed is kept as the name.
  user_name = m_client->member().m_username.empty() ? UString(account) : m_client->member().m_username;
  return true;
}

bool CMVRestProvider::Logout() {
  // A failed logout keeps user_id, so the provider still reports the old user.
  if (m_client == nullptr || !m_client->Logout()) return false;
  user_id = 0;
  return true;
}

bool CMVRestProvider::IsLoggedIn() const {
  return m_client != nullptr && m_client->IsLoggedIn();
}
