#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "demo/backend/certificate.h"
#include "demo/backend/loopback_server.h"
#include "demo/backend/story_files.h"
#include "demo/game_server/game_server.h"
#include "platform/crypto/ed25519.h"
#include "platform/json/json.h"

namespace storyshell::demo {

// A version service, an asset host and a game server on one loopback port, over TLS. Its certificate and its keys are
// thrown away with it. It serves from its own thread, and needs no engine.
class Backend {
 public:
  // May change, delay or break a reply before it is sent. Runs on the server's thread.
  using Tamper = std::function<void(const ServerRequest&, ServerReply&)>;

  // Keeps its files in `folder`.
  explicit Backend(std::filesystem::path folder);

  // As the next build of both environments, which the version service names from now on.
  void Publish(const StoryFiles& story);

  // Writes a settings file into `player_folder`, where that player's cache and data will also be, and returns its path.
  // The members of `changes` replace or add settings.
  std::filesystem::path WriteSettings(const std::filesystem::path& player_folder,
                                      const Json& changes = Json::object()) const;

  // A launch URL whose parameter "server" names this backend, followed by `query`.
  std::string LaunchUrl(std::string_view query) const;

  GameServer& game() { return game_; }
  void SetTamper(Tamper tamper);
  // How much asset content it has been asked for; version files and manifests do not count.
  std::size_t asset_bytes() const { return asset_bytes_; }
  std::string host() const { return server_.host(); }

 private:
  ServerHandlers Handlers();
  ServerReply Answer(const ServerRequest& request);
  ServerReply VersionReply() const;
  ServerReply FileReply(std::string_view path);

  const std::filesystem::path folder_;
  const Certificate certificate_ = Certificate::ForLoopback();
  const SigningKey signing_key_ = SigningKey::Generate();
  std::atomic<std::int32_t> build_ = 0;
  std::atomic<std::size_t> asset_bytes_ = 0;
  std::mutex tamper_mutex_;
  Tamper tamper_;
  GameServer game_{ThrowawayCipherPairs()};
  LoopbackServer server_;  // last, so that it stops before anything that it uses is destroyed
};

}  // namespace storyshell::demo
