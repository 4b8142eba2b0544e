// The input: an operation, then messages. Each is pushed unasked, handed to the built-in message handlers, and given as
// the reply to a request.

#include "fuzz/game.h"
#include "fuzz/harness.h"
#include "net/message_str.h"
#include "sdk/message_handler.h"

namespace storyshell {

void fuzz::Run(std::string_view input) {
  Game game(input);
  game.UseWebSocket();
  MessageHandler::CustonMessageHandler = [](const std::string& /*id*/, const std::string& content) {
    Check(Completes<JsonError>([&] { ParseJsonObject(content); }), "a custom message is an object");
  };
  for (const std::string& text : game.texts()) {
    game.connection().Send({.data = text}, {});
    for (const char* id : {MessageStr::UpdateGlobalProperty, MessageStr::CustomMessage}) {
      Completes<JsonError, std::invalid_argument>([&] { MessageHandler::OnMessage(id, text, 0); });
    }
    game.AnswerNext(text);
  }
  game.Frame();
  game.Play();
}

}  // namespace storyshell
