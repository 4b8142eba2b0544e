#pragma once

// The names of the messages between the story and the host app.
namespace storyshell::JSToU3DConst {

inline constexpr char GamePurchaseReq[] = "GamePurchaseReq";
inline constexpr char GamePurchaseRsp[] = "GamePurchaseRsp";
inline constexpr char GetUserInfoReq[] = "GetUserInfoReq";
inline constexpr char UpdateUserInfoNTF[] = "UpdateUserInfoNTF";
inline constexpr char GetPaidBranchNodeIdReq[] = "GetPaidBranchNodeIdReq";
inline constexpr char GetPaidBranchNodeIdRsp[] = "GetPaidBranchNodeIdRsp";
inline constexpr char OpenStoreReq[] = "OpenStoreReq";
inline constexpr char GameProjectInfoRsp[] = "GameProjectInfoRsp";
inline constexpr char GameProjectInfoReq[] = "GameProjectInfoReq";
inline constexpr char SuccessfullyPurchasedCoinsRep[] = "SuccessfullyPurchasedCoinsRep";
inline constexpr char AppTrackReq[] = "AppTrackReq";
inline constexpr char GameChapterShare[] = "GameChapterShare";
inline constexpr char AppEnterForegroundEvent[] = "AppEnterForegroundEvent";
inline constexpr char AppViewAppear[] = "AppViewAppear";
inline constexpr char AppResourceUpdated[] = "AppResourceUpdated";
inline constexpr char AppDeviceData[] = "AppDeviceData";
inline constexpr char GameLoadFinished[] = "GameLoadFinished";
inline constexpr char HttpRequestReq[] = "HttpRequestReq";
inline constexpr char HttpRequestRsp[] = "HttpRequestRsp";
inline constexpr char AppUrlOpen[] = "AppUrlOpen";

}  // namespace storyshell::JSToU3DConst
