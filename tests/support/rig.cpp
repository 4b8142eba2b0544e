/*
 * Starts an engine on the rig's own clock, log and folders and drives it frame by frame. A frame
 * moves the manual clock first and then steps the engine. Waiting either spends game time or holds
 * the clock and spends real time; both throw with the log's text when their limit has passed.
 */
#include "tests/support/rig.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

#include "bootstrap/url_manager.h"
#include "platform/crypto/base64.h"

namespace storyshell {

using namespace std::chrono_literals;

Rig::Rig(EngineOptions more) : options(std::move(more)) {
  options.clock = clock;
  options.log = log;
  options.settings.data_folder = folder / "data";
  options.settings.cache_folder = folder / "cache";
  options.settings.shipped_folder = folder / "shipped";
  std::string& public_key = options.settings.package_public_key;
  if (public_key.empty()) public_key = EncodeBase64(package_key.PublicKey());
  Restart();
}

// emplace destroys the old engine before it builds the new one, so the two never overlap.
void Rig::Restart() { engine_.emplace(options); }

void Rig::UseTestEnvironment() {
  UrlManager::instance().SetToken("https://story.example/?env=test");
  log->Clear();
}

void Rig::Frame(Duration elapsed) {
  clock->Advance(elapsed);
  engine().Step();
}

void Rig::Advance(Duration total, Duration step) {
  // The last frame is cut to what remains: 25 ms in steps of 10 gives frames of 10, 10 and 5.
  for (; total > 0s; total -= step) Frame(std::min(step, total));
}

void Rig::AdvanceUntil(const std::function<bool()>& condition) {
  for (Duration waited{}; !condition(); waited += kFrame) {
    if (waited > 5min) throw std::runtime_error("still waiting after five minutes of game time:\n" + log->text());
    Frame(kFrame);
  }
}

void Rig::SpinUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("still waiting:\n" + log->text());
    std::this_thread::yield();
    Frame();
  }
}

}  // namespace storyshell
