#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/network/network_options.h"
#include "platform/task/main_thread_queue.h"
#include "platform/websocket/websocket.h"

namespace storyshell {

// A longer incoming message fails its connection.
inline constexpr std::size_t kLongestWebSocketMessage = std::size_t{16} << 20;

// A host's numeric addresses, the most promising first. It may block and throw. Any thread.
using AddressLookUp = std::function<std::vector<std::string>(const std::string& host)>;
// Asks the system.
std::vector<std::string> LookUpAddresses(const std::string& host);

// The real WebSocket client. All its connections share one thread of its own. It always verifies certificate and host
// name, answers pings, and uses no proxy. An address that is slow to answer does not hold up the next for long. The
// connect time-out also bounds the closing handshake.
//
// `main_thread` must outlive the connector. Destroying the connector gives frames already sent and closing handshakes
// a tenth of a second to finish, and then drops every connection. A WebSocket may outlive it, and then stays silent.
std::unique_ptr<WebSocketConnector> MakeBeastWebSocketConnector(MainThreadQueue& main_thread,
                                                                const NetworkOptions& options,
                                                                AddressLookUp look_up = LookUpAddresses);

}  // namespace storyshell
