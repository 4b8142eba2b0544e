#include "bootstrap/net_event_manager.h"

#include "bootstrap/game_messages.h"

namespace storyshell {

OrderedMap<std::int32_t, OrderedMap<std::string, NetEventManager::Handler>> NetEventManager::_events;

void NetEventManager::AddListener(const std::string& sysName, std::int32_t id, Handler action) {
  _events[id][sysName] = std::move(action);
}

void NetEventManager::RemoveListener(const std::string& sysName, std::int32_t id) {
  if (_events.contains(id)) _events.at(id).erase(sysName);
}

void NetEventManager::TriggerMsg(std::string_view msg) {
  MsgData message;
  message.Deserialize(JsonRef(ParseJsonObject(msg)));
  if (!_events.contains(message.msgType)) return;
  // A copy, since a handler may change the registrations.
  for (const auto& [system, handler] : OrderedMap(_events.at(message.msgType))) {
    if (handler) handler(message.content);
  }
}

void NetEventManager::SendMsg(std::int32_t msgType, std::int32_t receiveID, std::string_view msg) {
  SendNoticeToRole(receiveID, fmt::format(_msgFomat2, msgType, msg)).Forget();
}

void NetEventManager::SendMsg(std::int32_t msgType, std::string_view msg) {
  TriggerMsg(fmt::format(_msgFomat2, msgType, msg));
}

}  // namespace storyshell
