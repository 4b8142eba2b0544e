/*
 * Gives game tests their fixtures: an engine with a game server in reach, short ways to the SDK
 * and the cache, and an observer that tallies its callbacks. The parameterised fixture is signed
 * in over HTTP by its base and moves to the WebSocket if its parameter is true, so one test body
 * covers both transports.
 */
#pragma once

#include "datastore/data_manager.h"
#include "records/record.h"
#include "sdk/game_server_sdk.h"
#include "tests/support/engine_test.h"
#include "tests/support/game_rig.h"

namespace storyshell {

using enum demo::Mishap::Kind;

inline JsonRef Parsed(std::string_view json) { return JsonRef(ParseJson(json)); }
// Keeps null text apart from the JSON value null, which gives "null" without brackets.
inline std::string Compacted(const NullableText& json) { return json ? ToCompact(ParseJson(*json)) : "(null)"; }

// Counts what the cache and the SDK tell it.
struct Observer : RecordObserver {
  void onChange(JsonRef record) override { changes.push_back(std::move(record)); }
  void onError() override { ++errors; }

  std::vector<JsonRef> changes;
  int errors = 0;
};

class GameTest : public testing::Test, public GameRig {
 protected:
  static GameServerSdk& Sdk() { return GameServerSdk::instance(); }
  static DataManager& Store() { return DataManager::instance(); }

  static std::shared_ptr<Observer> Observe(const std::string& key) {
    auto observer = std::make_shared<Observer>();
    Records().AddBaseData(key, observer);
    return observer;
  }

  // The game time that `action` takes.
  Duration TimeOf(auto action) {
    const Duration start = engine().time().scaled();
    action();
    return engine().time().scaled() - start;
  }
};

// Runs over HTTP and over the WebSocket. Instantiate with testing::Bool().
class BothTransportsTest : public GameTest, public testing::WithParamInterface<bool> {
 protected:
  BothTransportsTest() {
    if (GetParam()) UseWebSocket();
  }
};

}  // namespace storyshell
