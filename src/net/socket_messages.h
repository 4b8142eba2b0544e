#pragma once

#include <string_view>

namespace storyshell {

// Routes one text message of the game server. It may be the server time, a reply and a notification all at once.
// Throws at the first thing in it that is malformed; what came before has taken effect.
void DispatchSocketText(std::string_view text);

// Fetches the messages that wait on the server, without waiting for them. The SDK defines this.
void StartMessagePoll();

}  // namespace storyshell
