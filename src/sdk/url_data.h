#pragma once

#include <string>

#include "net/endpoints.h"

namespace storyshell {

// Paths to give to GameServerSdk::SendReq, which picks its handling by them. It compares texts, so it cannot tell
// fields with the same path apart.
struct UrlData {
  static inline const std::string UpdateGlobalDataWithDataVersionAsync{endpoint::kUpdateGlobalWithDataVersion.path};
  static inline const std::string UpdateGlobalDataWithDataVersionHttpAsync{endpoint::kUpdateGlobalWithDataVersion.path};
  static inline const std::string BatchUpdateGlobalDataWithDataVersionAsync{
      endpoint::kUpdateGlobalWithDataVersion.path};
  static inline const std::string DeleteGlobalDataWithDataVersionAsync{endpoint::kUpdateGlobalWithDataVersion.path};
  static inline const std::string UpdateGlobalDataWithoutDataVersionAsync{endpoint::kUpdateGlobal.path};
  static inline const std::string RefreshGlobalDataAsync{endpoint::kGetGlobalParam.path};
  static inline const std::string GetGlobalDataAsync{endpoint::kGetGlobalParam.path};
  static inline const std::string InitGlobalDataAsync{endpoint::kInitGlobalData.path};
  static inline const std::string GetGenerateIdAsync{endpoint::kGetGenerateId.path};
  static inline const std::string GetDataVersionAsync{endpoint::kGetDataVersion.path};
  static inline const std::string GetNewMessage{endpoint::kGetMessage.path};
  static inline const std::string SendNotifyAsync{endpoint::kSendNotify.path};

  // These are not the paths that the operations of the same names use.
  static inline const std::string BatchInitGlobalDataAsync{"/app/h5/sdk/brand/BatchInitGlobalDataAsync"};
  static inline const std::string AddArrayGlobalDataWithDataVersionAsync{
      "/app/h5/sdk/brand/AddArrayGlobalDataWithDataVersionAsync"};
  static inline const std::string RemoveArrayGlobalDataWithDataVersionAsync{
      "/app/h5/sdk/brand/RemoveArrayGlobalDataWithDataVersionAsync"};
  static inline const std::string ClearAllAsync{"/app/h5/sdk/brand/ClearAllAsync"};
  static inline const std::string BatchGetGlobalParamAsync{"/app/h5/sdk/brand/BatchGetGlobalParamAsync"};
  static inline const std::string BatchUpdateGlobalParamAsync{"/app/h5/sdk/brand/BatchUpdateGlobalParamAsync"};
  static inline const std::string BatchUpdateGlobalIntegerParamAsync{
      "/app/h5/sdk/brand/BatchUpdateGlobalIntegerParamAsync"};
  static inline const std::string DeductGoldCoinAsync{"/app/h5/sdk/brand/DeductGoldCoinAsync"};
  static inline const std::string GetGoldCoinAsync{"/app/h5/sdk/brand/GetGoldCoinAsync"};
};

}  // namespace storyshell
