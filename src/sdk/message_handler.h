#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bootstrap/singleton_mono.h"
#include "platform/text/text_hash.h"

namespace storyshell {

using NetworkMessageDelegate =
    std::function<void(const std::string& msgId, const std::string& jsonData, std::int64_t msgSendTime)>;

// Handlers of server messages by id (see MessageStr). The table lasts for the process, and has the six built-in
// handlers from the start, with or without the component. A handler throws for a malformed message. Main thread only.
class MessageHandler : public SingletonMono<MessageHandler> {
 public:
  // Set by the story; receives the custom messages.
  static inline std::function<void(const std::string& messageId, const std::string& content)> CustonMessageHandler;

  // Leaves just the built-in handlers. Creating the component does this too.
  static void InitMessageHandler();
  // Replaces an earlier handler of that id, with a warning.
  static void RegisterMsgHandlers(const std::string& msg, NetworkMessageDelegate handler);
  static void OnMessage(const std::string& msgId, const std::string& jsonData, std::int64_t msgSendTime);

  static void OnGetSdkPlayerList(const std::string& msgId, const std::string& jsonData, std::int64_t msgSendTime);
  // Caches a pushed record, unless the cached one is as new.
  static void OnUpdateGlobalProperty(const std::string& msgId, const std::string& jsonData, std::int64_t msgSendTime);
  // Passes a message to CustonMessageHandler, unless one with the same or a later "timestamps" has been passed.
  static void OnReceiveCustomMessage(const std::string& msgId, const std::string& jsonData, std::int64_t msgSendTime);
  // Triggers the game message in a notice: once for each distinct notice, also across restarts, and only within 20
  // seconds of `msgSendTime`, which is in Unix milliseconds.
  static void OnUpdatePage(const std::string& msgId, const std::string& jsonData, std::int64_t msgSendTime);

 protected:
  void OnCreate() override;

 private:
  using Table = TextHashMap<NetworkMessageDelegate>;

  static void OnUpdatePlayerProperty(const std::string&, const std::string&, std::int64_t) {}
  static void OnGetAllRoleParam(const std::string&, const std::string&, std::int64_t) {}
  // Whether the notice with this identity is new. If so, it is noted as seen. A stored list that cannot be read counts
  // as empty, with an error line, and is replaced.
  static bool GetMsgIds(const std::string& msgId);
  static Table BuiltInHandlers();

  static Table m_messageHanlders;
};

}  // namespace storyshell
