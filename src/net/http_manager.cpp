#include "net/http_manager.h"

#include <algorithm>
#include <stdexcept>

#include "net/aes_cryptor.h"
#include "platform/crypto/base64.h"
#include "platform/http/url.h"
#include "platform/random.h"
#include "platform/task/waits.h"

namespace storyshell {
namespace {

constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kPauseAfterFailedExchange(1000);

}  // namespace

HttpManager::HttpManager() {
  for (const CipherPair& pair : Engine::Current().settings().cipher_pairs) {
    KeySeed.push_back(pair.key);
    IV.push_back(pair.iv);
  }
}

Task<Reply> HttpManager::Call(Endpoint endpoint, JsonRef json) {
  std::string url = Concat(UrlAddress, endpoint.path);
  std::string text = endpoint.indented ? ToIndented(*json) : ToCompact(*json);
  if (endpoint.routine == Endpoint::PostRoutine::kPost) co_return co_await PostAsync(std::move(url), std::move(text));
  co_return co_await PostWithRetryAsync(std::move(url), std::move(text), kAttempts);
}

Task<Reply> HttpManager::PostAsync(std::string url, std::string jsonData) {
  try {
    co_return co_await PostWithRetryAsync(std::move(url), std::move(jsonData), kAttempts);
  } catch (...) {
    EngineLog::Exception(std::current_exception());
    co_return std::nullopt;
  }
}

Task<Reply> HttpManager::PostWithRetryAsync(std::string url, std::string jsonData, int maxRetries) {
  for (int retryCount = 0; retryCount < maxRetries; ++retryCount) {
    try {
      const std::size_t pair = DrawPair();
      HttpRequest request = FormPost(url, {{"kIndex", std::to_string(pair)},
                                           {"osCode", "7"},
                                           {"protocolVersion", "2"},
                                           {"request", Seal(jsonData, pair)}});
      const HttpResponse response = co_await Engine::Current().http().Send(std::move(request));
      if (response.ok()) co_return Unseal(response.body, pair);

      Logger::Log("Error: ", response.error);
      if (retryCount == maxRetries - 1) break;
      Logger::Log("Retrying...");
      co_await Delay(kPauseAfterFailedExchange);
    } catch (const std::exception& error) {
      // The network is not at fault, so there is nothing to wait for.
      Logger::Log(error.what());
    }
  }
  co_return std::nullopt;
}

// The last pair of the table is never drawn, unless it is the only one: servers may keep it for something else.
std::size_t HttpManager::DrawPair() const {
  if (KeySeed.empty()) throw std::runtime_error("the settings have no \"cipherPairs\"");
  return RandomInt(0, std::max(static_cast<int>(KeySeed.size()) - 2, 0));
}

std::string HttpManager::Seal(std::string_view json, std::size_t pair) const {
  const auto ciphertext = AESCryptor::Encrypt(AsBytes(json), KeySeed[pair], IV[pair]);
  if (!ciphertext) throw std::runtime_error("the request could not be encrypted");
  return EncodeBase64(*ciphertext);
}

std::string HttpManager::Unseal(std::string_view body, std::size_t pair) const {
  const auto plaintext = AESCryptor::Decrypt(DecodeBase64(body), KeySeed[pair], IV[pair]);
  if (!plaintext) throw std::runtime_error("the reply could not be decrypted");
  return ToValidUtf8(AsText(*plaintext));
}

}  // namespace storyshell
