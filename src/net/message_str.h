#pragma once

namespace storyshell {

// The ids of the game server's messages, compared as texts. Some equal a chat command id, with another meaning.
struct MessageStr {
  static constexpr const char* GetSdkPlayerList = "getSdkPlayerList";
  static constexpr const char* GetAllRoleParam = "getallroleparam";
  static constexpr const char* InitSDK = "initsdk";
  static constexpr const char* UpdatePlayerProperty = "UpdatePlayerProperty";
  static constexpr const char* UpdateGlobalProperty = "1879179402";
  static constexpr const char* HeartBeatResp = "268468224";
  static constexpr const char* SystemCurrentTimeMillisResp = "268468226";
  static constexpr const char* CustomNotification = "1879216127";
  static constexpr const char* CustomMessage = "1879179411";
};

}  // namespace storyshell
