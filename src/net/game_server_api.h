#pragma once

#include <functional>
#include <string>
#include <utility>

#include "net/endpoints.h"
#include "platform/json/json_ref.h"
#include "platform/task/task.h"
#include "platform/text/text.h"

namespace storyshell {

// The server's answer as text, not parsed. Null (over HTTP) or empty (over the WebSocket) when none came.
using Reply = NullableText;

using TextMap = OrderedMap<std::string, std::string>;

// Many operations accept one; only GameServerSdk::GetNewMessage calls it.
using HttpCallBack = std::function<void(int code, const std::string& jsonData)>;

// The endpoint methods that both transports have. Each sends the request as it is at the moment of the call; a null
// request fails the task. Main thread only.
class GameServerApi {
 public:
  virtual ~GameServerApi() = default;

  // WebsocketManager or HttpManager.
  static GameServerApi& Transport(bool use_websocket);

  // The transport's one request routine.
  virtual Task<Reply> Call(Endpoint endpoint, JsonRef json) = 0;

  Task<Reply> GetAllDataAsyncApi(JsonRef json) { return Call(endpoint::kGetAllData, std::move(json)); }
  Task<Reply> GetSdkPlayerListAsyncApi(JsonRef json) { return Call(endpoint::kGetSdkPlayerList, std::move(json)); }
  Task<Reply> GetRoleParamAsyncApi(JsonRef json) { return Call(endpoint::kGetRoleParam, std::move(json)); }
  Task<Reply> GetGlobalParamAsyncApi(JsonRef json) { return Call(endpoint::kGetGlobalParam, std::move(json)); }
  Task<Reply> SendNotifyAsyncApi(JsonRef json) { return Call(endpoint::kSendNotify, std::move(json)); }
  Task<Reply> InitGlobalDataAsyncApi(JsonRef json) { return Call(endpoint::kInitGlobalData, std::move(json)); }
  Task<Reply> InitRoleDataAsyncApi(JsonRef json) { return Call(endpoint::kInitRoleData, std::move(json)); }
  Task<Reply> UpdateGlobalAsyncApi(JsonRef json) { return Call(endpoint::kUpdateGlobal, std::move(json)); }
  Task<Reply> UpdateGlobalWithDataVersionAsyncApi(JsonRef json) {
    return Call(endpoint::kUpdateGlobalWithDataVersion, std::move(json));
  }
  Task<Reply> UpdateGlobalIntAsyncApi(JsonRef json) { return Call(endpoint::kUpdateGlobalInt, std::move(json)); }
  Task<Reply> UpdateRoleNoDataVersionAsyncApi(JsonRef json) {
    return Call(endpoint::kUpdateRoleNoDataVersion, std::move(json));
  }
  Task<Reply> UpdateRoleWithDataVersionAsyncApi(JsonRef json) {
    return Call(endpoint::kUpdateRoleWithDataVersion, std::move(json));
  }
  Task<Reply> UpdateRoleIntAsyncApi(JsonRef json) { return Call(endpoint::kUpdateRoleInt, std::move(json)); }
  Task<Reply> BatchUpdateGlobalAsyncApi(JsonRef json) { return Call(endpoint::kBatchUpdateGlobal, std::move(json)); }
  Task<Reply> BatchInitGlobalAsyncApi(JsonRef json) { return Call(endpoint::kBatchInitGlobal, std::move(json)); }
  Task<Reply> BatchUpdateRoleAsyncApi(JsonRef json) { return Call(endpoint::kBatchUpdateRole, std::move(json)); }
  Task<Reply> BatchInitRoleAsyncApi(JsonRef json) { return Call(endpoint::kBatchInitRole, std::move(json)); }
  Task<Reply> GetStoreInfoAsyncApi(JsonRef json) { return Call(endpoint::kGetStoreInfo, std::move(json)); }
  Task<Reply> GetGenerateIdAsyncApi(JsonRef json) { return Call(endpoint::kGetGenerateId, std::move(json)); }
  Task<Reply> GetDataVersionAsyncApi(JsonRef json) { return Call(endpoint::kGetDataVersion, std::move(json)); }
  Task<Reply> GetMessageAsyncApi(JsonRef json) { return Call(endpoint::kGetMessage, std::move(json)); }
  Task<Reply> GetServerTimeAsyncApi(JsonRef json) { return Call(endpoint::kGetServerTime, std::move(json)); }
  Task<Reply> GetRoleListTokentApiAsync(JsonRef json) { return Call(endpoint::kGetRoleListToken, std::move(json)); }
  Task<Reply> GetAliYunToken(JsonRef json) { return Call(endpoint::kGetAliYunToken, std::move(json)); }
  Task<Reply> GetAliyun(JsonRef json) { return Call(endpoint::kGetAliyun, std::move(json)); }
  Task<Reply> BatchGetGlobalAsyncApi(JsonRef json) { return Call(endpoint::kBatchGetGlobal, std::move(json)); }
  Task<Reply> BatchUpdateGlobalIntegerParamAsyncApi(JsonRef json) {
    return Call(endpoint::kBatchUpdateGlobalIntegerParam, std::move(json));
  }
  Task<Reply> GetJsSdkConfig(JsonRef json) { return Call(endpoint::kGetJsSdkConfig, std::move(json)); }
  Task<Reply> getSdkTokenAsync(JsonRef json) { return Call(endpoint::kGetSdkToken, std::move(json)); }
  Task<Reply> DeductGoldCoinAsync(JsonRef json) { return Call(endpoint::kDeductGoldCoin, std::move(json)); }
  Task<Reply> GetGoldCoinAsync(JsonRef json) { return Call(endpoint::kGetGoldCoin, std::move(json)); }
  // What the transport adds to a request is in the map when this returns.
  Task<Reply> ClearAllAsync(TextMap& json);
};

}  // namespace storyshell
