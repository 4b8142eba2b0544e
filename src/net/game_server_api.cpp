#include "net/game_server_api.h"

#include "net/http_manager.h"
#include "net/websocket_manager.h"

namespace storyshell {

GameServerApi& GameServerApi::Transport(bool use_websocket) {
  if (use_websocket) return WebsocketManager::instance();
  return HttpManager::instance();
}

Task<Reply> GameServerApi::ClearAllAsync(TextMap& json) {
  const JsonRef request{Json(json)};
  Task<Reply> reply = Call(endpoint::kClearAll, request);
  for (const auto& [name, value] : request->items()) json[name] = ToText(value);
  return reply;
}

}  // namespace storyshell
