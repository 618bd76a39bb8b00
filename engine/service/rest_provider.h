// The web-service provider: runs every named procedure through the REST
// client at the endpoint of the same variant, and takes its login state
// from the client. Rows come back as the service's JSON array.
#pragma once

#include "engine/service/data_provider.h"
#include "engine/service/http_rest.h"

class CMVRestProvider : public CMVDataProvider {
 public:
  CMVRestProvider() = default;
  // Deletes the client when the provider owns it.
  ~CMVRestProvider() override;

  // Uses client (not owned; null detaches) for every call; a client the
  // provider owned is deleted first. A client without a server is given the
  // provider's server, base path, client texts and application key.
  void AttachRestClient(CMVHttpRestBase* client);
  CMVHttpRestBase* rest_client() const { return m_client; }

  bool ExecuteDataset(platform::UStringView procedure, CSqlProcParamArray& params, CMVDataResult& result,
                      platform::UString* error, CMVDataProviderContext* context) override;
  bool ExecuteValue(platform::UStringView procedure, CSqlProcParamArray& params, platform::UString* error,
                    CMVDataProviderContext* context) override;
  bool ExecuteDatasetWithUid(platform::UStringView procedure, CSqlProcParamArray& params,
                             CMVDataResult& result, platform::UString* error,
                             CMVDataProviderContext* context) override;
  bool ExecuteValueWithUid(platform::UStringView procedure, CSqlProcParamArray& params,
                           platform::UString* error, CMVDataProviderContext* context) override;
  bool ExecuteDatasetWithUidUip(platform::UStringView procedure, CSqlProcParamArray& params,
                                CMVDataResult& result, platform::UString* error,
                                CMVDataProviderContext* context) override;
  bool ExecuteValueWithUidUip(platform::UStringView procedure, CSqlProcParamArray& params,
                              platform::UString* error, CMVDataProviderContext* context) override;
  bool ExecuteDatasetDirect(platform::UStringView procedure, CSqlProcParamArray& params,
                            CMVDataResult& result, platform::UString* error,
                            CMVDataProviderContext* context) override;
  bool ExecuteValueDirect(platform::UStringView procedure, CSqlProcParamArray& params,
                          platform::UString* error, CMVDataProviderContext* context) override;
  bool ExecuteDatasetWithUip(platform::UStringView procedure, CSqlProcParamArray& params,
                             CMVDataResult& result, platform::UString* error,
                             CMVDataProviderContext* context) override;
  bool ExecuteValueWithUip(platform::UStringView procedure, CSqlProcParamArray& params,
                           platform::UString* error, CMVDataProviderContext* context) override;
  // The client's login; on success the user id and name follow its member
  // (the account when the member has no name), on failure the user id is 0.
  bool Login(platform::UStringView account, platform::UStringView password, bool again) override;
  // The client's logout; on success the user id becomes 0.
  bool Logout() override;
  // The client's login state; false without a client.
  bool IsLoggedIn() const override;

 private:
  using DatasetCall = bool (CMVHttpRestBase::*)(platform::UStringView, const CSqlProcParamArray&,
                                                Json::Value&, platform::UString*);
  using ValueCall = bool (CMVHttpRestBase::*)(platform::UStringView, const CSqlProcParamArray&,
                                              platform::UString*);
  bool Dataset(DatasetCall call, platform::UStringView procedure, const CSqlProcParamArray& params,
               CMVDataResult& result, platform::UString* error);
  bool Value(ValueCall call, platform::UStringView procedure, const CSqlProcParamArray& params,
             platform::UString* error);

  bool m_ownsClient = false;
  CMVHttpRestBase* m_client = nullptr;
};
