#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "bootstrap/singleton_mono.h"
#include "platform/callback.h"
#include "platform/json/json_ref.h"
#include "platform/task/task.h"

namespace storyshell {

// Routes game messages, {"msgType": integer, "content": object or null}, to a story's own modules: locally, or to the
// players of another role. Registrations last for the process, whatever becomes of the component. Main thread only.
class NetEventManager : public SingletonMono<NetEventManager> {
 public:
  // Takes the content. Give a component's method as {this, &Type::Method}: that is not called once the component is
  // gone.
  using Handler = Callback<JsonRef>;

  // One handler per type and system name; a second one takes the place of the first. Changes made during a dispatch
  // take effect from the next message.
  void AddListener(const std::string& sysName, std::int32_t id, Handler action);
  void RemoveListener(const std::string& sysName, std::int32_t id);

  // Calls the handlers of the message's type in the order of their registration, all with the same content object.
  // Throws for a malformed message. A handler's error ends the dispatch and passes through.
  void TriggerMsg(std::string_view msg);

  // In both, `msg` is the text of the content object and goes into the message as it stands.
  // To the players of role `receiveID`. Returns at once; a failure only reaches the error log.
  void SendMsg(std::int32_t msgType, std::int32_t receiveID, std::string_view msg);
  // To this player's own handlers, before it returns.
  void SendMsg(std::int32_t msgType, std::string_view msg);

 private:
  static constexpr std::string_view _msgFomat2 = R"({{"msgType": {0},"content":{1}}})";
  static OrderedMap<std::int32_t, OrderedMap<std::string, Handler>> _events;
};

// The NetEventManager as one module of a story sees it.
class NetHandle {
 public:
  explicit NetHandle(std::string system_name) : systemName(std::move(system_name)) {}

  const std::string systemName;

  void AddLisenter(std::int32_t id, NetEventManager::Handler action) const {
    NetEventManager::instance().AddListener(systemName, id, std::move(action));
  }
  void RemoveLisenter(std::int32_t id) const { NetEventManager::instance().RemoveListener(systemName, id); }
  void SendMsg(std::int32_t msgType, std::int32_t receiveID, std::string_view msg) const {
    NetEventManager::instance().SendMsg(msgType, receiveID, msg);
  }
  void SendMsg(std::int32_t msgType, std::string_view msg) const { NetEventManager::instance().SendMsg(msgType, msg); }
};

// Sends `text` to every player of the role. The data store, which knows their tokens, defines this.
Task<> SendNoticeToRole(std::int32_t role_id, std::string text);

}  // namespace storyshell
