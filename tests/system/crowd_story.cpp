// One of several players who write to one record and then send each other notices. Each "AppViewAppear" from the host
// starts the next stage, and each stage ends with a report.

#include <story.h>

namespace crowd {

using namespace storyshell;
using namespace std::chrono_literals;

constexpr int kRounds = 12;
constexpr std::int32_t kGreeting = 1;

std::string Parameter(std::string_view name) { return UrlManager::instance().GetToken(name).value(); }
void Report(const std::string& name, const Json& data) { JSToU3DManager::instance().SendMsgToJs(name, data); }

// The record that all players write to. Both handlers only note a verdict in one shared field, so
// a board can serve one Append at a time.
class Board : public BaseData {
 public:
  static std::string MakeKey(const std::string& id) { return "Board" + id; }
  JsonRef BuildDefaultValue() override { return JsonRef::Object({{"list", Json::array()}, {"count", 0}}); }
  void onChange(JsonRef /*record*/) override { verdict_ = "confirmed"; }
  void onError() override { verdict_ = "failed"; }

  // Yields which handler ran.
  Task<std::string> Append(std::string id) {
    // Reset for each append, so that a call that runs neither handler reports this and not the
    // verdict of the round before.
    verdict_ = "untold";
    co_await ArrayPush(key + ".list", JsonRef::Object({{"id", id}}));
    // Copied first, so that a handler that runs during the refresh below can't change what this
    // append reports.
    const std::string verdict = verdict_;
    if (verdict == "failed") {
      while (!co_await refresh()) continue;
    }
    co_return verdict;
  }
  Task<bool> Count() { co_return (co_await incProperty(key + ".count", 1, 1'000'000)).has_value(); }

 private:
  std::string verdict_;
};

class NativeCall : public Component {
 public:
  Task<> GamePlay(bool /*isFirstPlay*/) {
    co_await Connect();
    std::shared_ptr<Board> board;
    while (!board) board = co_await BaseData::GetBaseDataByKey<Board>("1");
    co_await EndStage("Ready", nullptr);

    Json outcome = {{"appends", Json::object()}, {"counted", 0}};
    for (int round = 0; round < kRounds; ++round) {
      // Role 3 in round 0 gives "3/0". No two appends share an id, which lets the test find lost
      // and repeated ones.
      const std::string id = Concat(role_, '/', round);
      const std::string verdict = co_await board->Append(id);
      outcome["appends"][id] = verdict;
      // Only increments that yielded a value are counted; the test compares the sum over all
      // players with the record.
      if (co_await board->Count()) outcome["counted"] = ToInt32(outcome["counted"]) + 1;
    }
    // The server may have closed the socket during the rounds. Over the WebSocket this holds the
    // report back until the connection is open again; over HTTP the condition is true from the
    // start.
    co_await WaitUntil(Reachable);
    co_await EndStage("Written", outcome);

    for (std::int32_t other = 0; other < ParseInt32(Parameter("players")); ++other) {
      if (other == role_) continue;
      co_await NotifyUtils::SendNotify(other, ToCompact({{"msgType", kGreeting}, {"content", {{"from", role_}}}}));
    }
    // Returns only at the next signal from the host, so the report after it holds all notices that
    // came in until then.
    co_await EndStage("Sent", nullptr);
    Report("Heard", heard_);
  }

 private:
  static bool Reachable() { return !GameServerSdk::UseWebSocket || WebsocketClient::instance().IsOpen(); }

  Task<> Connect() {
    // Both listeners are in place before signing in and connecting, so that no early signal or
    // notice is missed.
    JSToU3DManager::instance().AddListener(JSToU3DConst::AppViewAppear, [this](JsonRef) { go_on_ = true; });
    NetHandle("crowd").AddLisenter(kGreeting, [this](JsonRef content) {
      heard_.push_back(content["from"]);
      // The test waits for this line with the final count. The full stop keeps a wait for "1."
      // from being met by "14.".
      EngineLog::Info("notices heard: ", heard_.size(), '.');
    });
    GameServerSdk::instance().initSdk(Parameter("token"), "test");
    if (Parameter("transport") == "websocket") {
      GameServerSdk::UseWebSocket = DataManager::UseWebSocket = true;
      WebsocketClient::instance().param = Parameter("token");
      WebsocketClient::instance().ConnecToServer("wss://" + Parameter("server"));
    } else {
      HttpManager::instance().UrlAddress = "https://" + Parameter("server");
    }
    co_await WaitUntil(Reachable);
    StartRoutine(KeepPolling());
  }

  // Also over the WebSocket, where a poll that a push has started may be refused.
  static Routine KeepPolling() {
    while (true) {
      GameServerSdk::instance().GetNewMessage(JsonRef::Object());
      co_await Delay(500ms);
    }
  }

  Task<> EndStage(std::string name, Json outcome) {
    Report(name, outcome);
    // Reading the flag also clears it, so one signal ends one stage. A signal that arrives before
    // this wait begins isn't lost, because the flag stays set until it is read.
    co_await WaitUntil([this] { return std::exchange(go_on_, false); });
  }

  const std::int32_t role_ = ParseInt32(Parameter("role"));
  Json heard_ = Json::array();
  bool go_on_ = false;
};

}  // namespace crowd

STORYSHELL_MODULE(Export<crowd::NativeCall>().Method("GamePlay", &crowd::NativeCall::GamePlay))
