#pragma once

#include <cstddef>
#include <memory>

#include "platform/network/network_options.h"
#include "platform/task/main_thread_queue.h"
#include "platform/websocket/websocket.h"

namespace storyshell {

// A longer incoming message fails its connection.
inline constexpr std::size_t kLongestWebSocketMessage = std::size_t{16} << 20;

// The real WebSocket client. All its connections share one thread of its own. It always verifies certificate and host
// name, answers pings, and uses no proxy. The connect time-out also bounds the closing handshake.
//
// `main_thread` must outlive the connector. Destroying the connector gives frames already sent and closing handshakes
// a tenth of a second to finish, and then drops every connection. A WebSocket may outlive it, and then stays silent.
std::unique_ptr<WebSocketConnector> MakeBeastWebSocketConnector(MainThreadQueue& main_thread,
                                                                const NetworkOptions& options);

}  // namespace storyshell
