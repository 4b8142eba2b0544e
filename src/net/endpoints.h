#pragma once

#include <string_view>

namespace storyshell {

// One operation of the game server, and how each transport asks for it.
struct Endpoint {
  enum class PostRoutine { kRetry, kPost };

  std::string_view path;

  // Over HTTP. The WebSocket always sends indented text.
  PostRoutine routine = PostRoutine::kRetry;
  bool indented = false;

  // Over the WebSocket.
  std::string_view socket_path = path;
  bool logs_send = true;
};

namespace endpoint {

using enum Endpoint::PostRoutine;

inline constexpr Endpoint kGetAllData{"/app/h5/sdk/brand/getallroleparamidc"};
inline constexpr Endpoint kGetSdkPlayerList{"/app/h5/sdk/brand/getSdkPlayerListidc"};
inline constexpr Endpoint kGetRoleParam{"/app/h5/sdk/brand/getroleparamidc"};
inline constexpr Endpoint kGetGlobalParam{"/app/h5/sdk/brand/getglobalparamidc"};
inline constexpr Endpoint kSendNotify{"/app/h5/sdk/brand/sendNotifyidc"};
inline constexpr Endpoint kInitGlobalData{.path = "/app/h5/sdk/brand/initGlobalParamDataidc", .logs_send = false};
inline constexpr Endpoint kInitRoleData{"/app/h5/sdk/brand/initRoleParamDataidc"};
inline constexpr Endpoint kUpdateGlobal{"/app/h5/sdk/brand/updateGlobalParamWithoutDataVersionidc"};
inline constexpr Endpoint kUpdateGlobalWithDataVersion{.path = "/app/h5/sdk/brand/updateGlobalParamWithDataVersionidc",
                                                       .logs_send = false};
inline constexpr Endpoint kUpdateGlobalInt{"/app/h5/sdk/brand/updateIntegerGlobalParamidc"};
inline constexpr Endpoint kUpdateRoleNoDataVersion{"/app/h5/sdk/brand/updateRoleParamWithoutDataVersionidc"};
inline constexpr Endpoint kUpdateRoleWithDataVersion{"/app/h5/sdk/brand/updateRoleParamWithDataVersionidc"};
inline constexpr Endpoint kUpdateRoleInt{"/app/h5/sdk/brand/updateIntegerRoleParamidc"};
inline constexpr Endpoint kBatchUpdateGlobal{"/app/h5/sdk/brand/batchUpdateGlobalParamWithoutDataVersionidc"};
inline constexpr Endpoint kBatchInitGlobal{"/app/h5/sdk/brand/batchInitGlobalParamWithoutDataVersionidc"};
inline constexpr Endpoint kBatchUpdateRole{"/app/h5/sdk/brand/batchUpdateRoleParamWithoutDataVersionidc"};
inline constexpr Endpoint kBatchInitRole{"/app/h5/sdk/brand/batchInitRoleParamWithoutDataVersionidc"};
inline constexpr Endpoint kGetStoreInfo{"/app/h5/sdk/brand/getRoomStoreInfoidc"};
inline constexpr Endpoint kGetGenerateId{"/app/h5/sdk/brand/generateIdidc"};
inline constexpr Endpoint kGetDataVersion{"/app/h5/sdk/brand/getDataVersionidc"};
inline constexpr Endpoint kGetMessage{"/app/h5/sdk/brand/getNewMessageByTokenidc"};
inline constexpr Endpoint kGetServerTime{"/app/h5/sdk/brand/getServerTimeidc"};
inline constexpr Endpoint kGetRoleListToken{.path = "/app/h5/sdk/brand/initidc", .routine = kPost, .indented = true};
inline constexpr Endpoint kGetAliYunToken{.path = "/app/h5/sdk/brand/getALiYunConfig", .routine = kPost};
inline constexpr Endpoint kGetAliyun{"/app/h5/sdk/brand/getALiYunConfig"};
inline constexpr Endpoint kBatchGetGlobal{"/app/h5/sdk/brand/batchGetGlobalParamidc"};
inline constexpr Endpoint kBatchUpdateGlobalIntegerParam{"/app/h5/sdk/brand/batchUpdateGlobalIntegerParamidc"};
inline constexpr Endpoint kGetJsSdkConfig{"/app/h5/sdk/brand/initJsSdk"};
inline constexpr Endpoint kClearAll{"/app/h5/sdk/clearGlobalAndRoleCustom"};
inline constexpr Endpoint kGetSdkToken{.path = "/app/h5/sdk/brand/getTokenidc", .routine = kPost, .indented = true};
inline constexpr Endpoint kJoinRoom{.path = "/roomUser/joinRoom", .routine = kPost, .indented = true};
inline constexpr Endpoint kDeductGoldCoin{
    .path = "/app/h5/sdk/brand/deductGoldCoin", .routine = kPost, .indented = true};
inline constexpr Endpoint kGetGoldCoin{.path = "/app/h5/sdk/brand/getGoldCoinAsync",
                                       .routine = kPost,
                                       .indented = true,
                                       .socket_path = "/app/h5/sdk/brand/getGoldCoin"};
inline constexpr Endpoint kAddErrorMsg{.path = "/errorUpload/insert", .routine = kPost, .indented = true};
inline constexpr Endpoint kParseSdkH5Token{"/app/h5/sdk/brand/parseSDKH5Token"};

}  // namespace endpoint
}  // namespace storyshell
