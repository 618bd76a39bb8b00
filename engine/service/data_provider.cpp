#include "engine/service/data_provider.h"

namespace {

bool Unsupported(platform::UString* error) {
  if (error != nullptr) *error = kUnsupportedOperationText;
  return false;
}

}  // namespace

bool CMVDataProvider::ExecuteDataset(platform::UStringView, CSqlProcParamArray&, CMVDataResult&,
                                     platform::UString* error, CMVDataProviderContext*) {
  return Unsupported(error);
}

bool CMVDataProvider::ExecuteValue(platform::UStringView, CSqlProcParamArray&, platform::UString* error,
                                   CMVDataProviderContext*) {
  return Unsupported(error);
}

bool CMVDataProvider::ExecuteDatasetWithUid(platform::UStringView procedure, CSqlProcParamArray& params,
                                            CMVDataResult& result, platform::UString* error,
                                            CMVDataProviderContext* context) {
  params.AddInt(u"@UID", 0);
  return ExecuteDataset(procedure, params, result, error, context);
}

bool CMVDataProvider::ExecuteValueWithUid(platform::UStringView procedure, CSqlProcParamArray& params,
                                          platform::UString* error, CMVDataProviderContext* context) {
  params.AddInt(u"@UID", 0);
  return ExecuteValue(procedure, params, error, context);
}

bool CMVLocalProvider::ExecuteDataset(platform::UStringView procedure, CSqlProcParamArray& params,
                                      CMVDataResult& result, platform::UString* error,
                                      CMVDataProviderContext* context) {
  if (context == nullptr) return Unsupported(error);
  return context->ExecuteLocalDataset(procedure, params, result, error);
}

bool CMVLocalProvider::ExecuteValue(platform::UStringView procedure, CSqlProcParamArray& params,
                                    platform::UString* error, CMVDataProviderContext* context) {
  if (context == nullptr) return Unsupported(error);
  return context->ExecuteLocalValue(procedure, params, error);
}

CMVDataProviderContext::~CMVDataProviderContext() {
  if (owns_provider) delete provider;
}

bool CMVDataProviderContext::ExecuteLocalDataset(platform::UStringView, CSqlProcParamArray&, CMVDataResult&,
                                                 platform::UString* error) {
  return Unsupported(error);
}

bool CMVDataProviderContext::ExecuteLocalValue(platform::UStringView, CSqlProcParamArray&,
                                               platform::UString* error) {
  return Unsupported(error);
}
