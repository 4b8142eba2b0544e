#include "demo/backend/backend.h"

#include <utility>

#include "bootstrap/load_dll.h"
#include "platform/storage/files.h"
#include "platform/text/concat.h"

namespace storyshell::demo {
namespace {

namespace fs = std::filesystem;

fs::path ServedFile(const fs::path& folder, std::string_view path) { return folder / "served" / Trim(path, "/"); }

}  // namespace

Backend::Backend(fs::path folder) : folder_(std::move(folder)), server_(Handlers(), certificate_) {}

void Backend::Publish(const StoryFiles& story) {
  const std::int32_t build = build_ + 1;
  for (const char* environment : {"test", "prod"}) {
    story.Publish(Concat(build), ServedFile(folder_, LoadDll::AssetPath(environment, build)), signing_key_);
  }
  build_ = build;
}

fs::path Backend::WriteSettings(const fs::path& player_folder, const Json& changes) const {
  fs::create_directories(player_folder);
  Json settings = {{"versionHostTest", host()},
                   {"versionHostProd", host()},
                   {"assetHost", host()},
                   {"caFile", certificate_.WriteCaFile(player_folder / "ca.pem").filename().string()},
                   {"packagePublicKey", EncodeBase64(signing_key_.PublicKey())}};
  for (const auto& [key, iv] : game_.cipher_pairs()) settings["cipherPairs"].push_back(Json{{"key", key}, {"iv", iv}});
  for (const auto& [name, value] : changes.items()) settings[name] = value;
  fs::path file = player_folder / "settings.json";
  WriteFileAtomically(file, AsBytes(ToIndented(settings)), Durability::kSurvivesKill);
  return file;
}

std::string Backend::LaunchUrl(std::string_view query) const {
  return Concat("https://story.example/?server=", host(), '&', query);
}

void Backend::SetTamper(Tamper tamper) {
  const std::scoped_lock lock(tamper_mutex_);
  tamper_ = std::move(tamper);
}

ServerHandlers Backend::Handlers() {
  ServerHandlers handlers = game_.Handlers();
  handlers.on_request = [this](const ServerRequest& request) { return Answer(request); };
  return handlers;
}

ServerReply Backend::Answer(const ServerRequest& request) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  ServerReply reply;
  if (request.method != "POST") {
    reply = FileReply(path);
  } else {
    reply = path == LoadDll::kVersionPath ? VersionReply() : game_.OnPost(request);
  }
  const std::scoped_lock lock(tamper_mutex_);
  if (tamper_) tamper_(request, reply);
  return reply;
}

ServerReply Backend::VersionReply() const {
  return {.body = ToCompact(ToJson(ApiResponse{.response = Response{.dataVersion = build_}}))};
}

ServerReply Backend::FileReply(std::string_view path) {
  const fs::path file = ServedFile(folder_, path);
  if (path.find("..") != std::string_view::npos || !is_regular_file(file)) return {.status = 404};
  ServerReply reply{.body = std::string(AsText(ReadFile(file)))};
  if (file.extension() == ".asset") asset_bytes_ += reply.body.size();
  return reply;
}

}  // namespace storyshell::demo
