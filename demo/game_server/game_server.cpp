#include "demo/game_server/game_server.h"

#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "net/message_str.h"
#include "net/websocket_client.h"
#include "platform/crypto/aes.h"
#include "platform/crypto/base64.h"
#include "platform/http/url.h"
#include "platform/random.h"

namespace storyshell::demo {
namespace {

using enum Mishap::Kind;

constexpr std::int32_t kUpdateFailed = 10008;

std::string Gunzip(ByteView compressed) {
  z_stream stream{.next_in = compressed.data(), .avail_in = static_cast<uInt>(compressed.size())};
  int status = inflateInit2(&stream, MAX_WBITS + 16);
  std::string text;
  std::array<Bytef, 16384> buffer{};
  while (status == Z_OK) {
    stream.next_out = buffer.data();
    stream.avail_out = buffer.size();
    status = inflate(&stream, Z_NO_FLUSH);
    text += AsText(ByteView(buffer).first(buffer.size() - stream.avail_out));
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::invalid_argument("the frame is not gzip");
  return text;
}

// A reply carries the "uri" and "seq" of its request, if it is an object at all.
std::string Addressed(const std::string& reply, const Json& request) {
  try {
    Json message = ParseJsonObject(reply);
    for (const char* name : {"uri", "seq"}) message[name] = Member(request, name);
    return ToCompact(message);
  } catch (const JsonError&) {
    return reply;
  }
}

}  // namespace

GameServer::GameServer(std::vector<CipherPair> cipher_pairs, std::shared_ptr<const Clock> clock)
    : cipher_pairs_(std::move(cipher_pairs)),
      model_(std::move(clock), [this](const std::string& token, const Json& message) { Push(token, message); }) {}

ServerReply GameServer::OnPost(const ServerRequest& post) {
  const std::scoped_lock lock(mutex_);
  const auto form = ParseForm(post.body);
  const CipherPair& pair = cipher_pairs_.at(ParseInt32(form.at("kIndex")));
  const AesCbc cipher(AsBytes(pair.key), AsBytes(pair.iv));
  const std::string text(AsText(cipher.Decrypt(DecodeBase64(form.at("request")))));

  Mishap outcome = Decide({post.target, text, ParseJsonObject(text)});
  if (outcome.kind == kAnswer) outcome.text = EncodeBase64(cipher.Encrypt(AsBytes(outcome.text)));
  return {.body = std::move(outcome.text),
          .delay = outcome.delay,
          .fault = outcome.kind == kIgnore ? ServerReply::Fault::kDrop : ServerReply::Fault::kNone};
}

void GameServer::OnMessage(const Peer& peer, const WebSocketMessage& message) {
  const std::scoped_lock lock(mutex_);
  if (players_[peer].closing) return;
  if (message.is_text) return OnControlFrame(peer, ParseJsonObject(message.data));

  const std::string text = Gunzip(AsBytes(message.data));
  const Json request = ParseJsonObject(text);
  const Mishap outcome = Decide({MemberText(request, "uri"), text, request, /*over_websocket=*/true});
  if (outcome.kind == kIgnore) return;
  peer->SendText(outcome.kind == kAnswer ? Addressed(outcome.text, request) : outcome.text, outcome.delay);
}

void GameServer::OnClose(const Peer& peer) {
  const std::scoped_lock lock(mutex_);
  players_.erase(peer);
}

ServerHandlers GameServer::Handlers() {
  return {.on_request = std::bind_front(&GameServer::OnPost, this),
          .on_message = std::bind_front(&GameServer::OnMessage, this),
          .on_close = std::bind_front(&GameServer::OnClose, this)};
}

void GameServer::SetTamper(Tamper tamper) {
  const std::scoped_lock lock(mutex_);
  tamper_ = std::move(tamper);
}

void GameServer::CloseSockets() {
  const std::scoped_lock lock(mutex_);
  for (auto& [peer, player] : players_) {
    player.closing = true;
    peer->Close();
  }
}

void GameServer::OnControlFrame(const Peer& peer, const Json& frame) {
  using Command = WebsocketClient::MessageType;
  players_[peer].token = MemberText(frame, "token");
  const std::int32_t command = ToInt32(Member(frame, "cmdId"));
  if (command == Command::HeartBeat) peer->SendText(ToCompact({{"constructor", MessageStr::HeartBeatResp}}));
  if (command == Command::GetServerTime) {
    peer->SendText(ToCompact(
        {{"constructor", MessageStr::SystemCurrentTimeMillisResp}, {"currentTimeMillis", {{"time", model_.NowMs()}}}}));
  }
}

Mishap GameServer::Decide(const Exchange& exchange) {
  Mishap mishap = tamper_ ? tamper_(exchange) : Mishap();
  switch (mishap.kind) {
    case kNone:
      return {kAnswer, ToCompact(model_.Answer(exchange.path, exchange.request)), mishap.delay};
    case kRefuse:
      return {kAnswer, ToCompact(model_.Refusal(kUpdateFailed, exchange.request)), mishap.delay};
    case kLoseReply:
      model_.Answer(exchange.path, exchange.request);
      return {kIgnore, "", mishap.delay};
    default:
      return mishap;
  }
}

void GameServer::Push(const std::string& token, const Json& message) {
  const std::scoped_lock lock(mutex_);
  for (const auto& [peer, player] : players_) {
    if (token.empty() || token == player.token) peer->SendText(ToCompact(message));
  }
}

std::vector<CipherPair> ThrowawayCipherPairs() {
  const auto letters = [] {
    std::string text(16, ' ');
    for (char& letter : text) letter = static_cast<char>(RandomInt('a', 'z'));
    return text;
  };
  std::vector<CipherPair> pairs(5);
  for (CipherPair& pair : pairs) pair = {letters(), letters()};
  return pairs;
}

std::map<std::string, std::string> ParseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  for (const std::string_view field : Split(body, '&')) {
    const std::vector<std::string_view> parts = Split(field, '=');
    fields[UnescapeUrl(parts.at(0))] = UnescapeUrl(parts.at(1));
  }
  return fields;
}

}  // namespace storyshell::demo
