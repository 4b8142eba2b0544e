// Plays a few rounds of what a story does, over the launch parameter "transport" ("http" or "websocket"), reports
// "Played", and changes the scene, so that the next round comes with a new launch. Each round writes, reads, sends a
// notice to the player "peer", polls, keeps a file, loads one of the assets "asset0" to "asset3", and adds to a journal
// file that grows over the whole session, as a story's save does. The launch holds its assets until its last round.

#include <story.h>

using namespace storyshell;

namespace {

constexpr int kRounds = 7;
constexpr int kReadsAtOnce = 4;
constexpr int kAssets = 4;
constexpr std::size_t kJournalEntryBytes = 4096;
constexpr std::int32_t kNoticeType = 1;

std::string Parameter(std::string_view name) { return UrlManager::instance().GetToken(name).value(); }

struct Board : BaseData {
  static std::string MakeKey(const std::string& id) { return "Board" + id; }
  JsonRef BuildDefaultValue() override { return JsonRef::Object({{"list", Json::array()}, {"count", 0}}); }

  Task<> Write(int round) {
    // A list that stays short, as a story's would.
    if (round == 0) co_await SetPropertyValue(key + ".list", Json::array());
    co_await ArrayPush(key + ".list", JsonRef::Object({{"round", round}}));
    co_await incProperty(key + ".count", 1, 1'000'000);
  }
};

}  // namespace

struct NativeCall : Component {
  Task<> GamePlay(bool /*isFirstPlay*/) {
    // Every failed post pauses for a second of game time.
    Engine::Current().time().scale = 50;
    GameServerSdk::instance().initSdk(Parameter("token"), "test");
    HttpManager::instance().UrlAddress = "https://" + Parameter("server");
    if (Parameter("transport") == "websocket") {
      GameServerSdk::UseWebSocket = DataManager::UseWebSocket = true;
      WebsocketClient::instance().param = Parameter("token");
      WebsocketClient::instance().ConnecToServer("wss://" + Parameter("server"));
      co_await WaitUntil([] { return WebsocketClient::instance().IsOpen(); });
    }
    NetHandle("soak").AddLisenter(kNoticeType, [](JsonRef) {});
    const std::int32_t peer = ParseInt32(Parameter("peer"));

    std::vector<std::shared_ptr<TextAsset>> screens;
    std::shared_ptr<Board> board;
    while (!board) board = co_await BaseData::GetBaseDataByKey<Board>("1");
    for (int round = 0; round < kRounds; ++round) {
      co_await board->Write(round);
      // Reads at once, as a story's screens would, over several connections.
      std::vector<Task<JsonRef>> reads;
      reads.reserve(kReadsAtOnce);
      for (int i = 0; i < kReadsAtOnce; ++i) reads.push_back(board->refresh());
      co_await WhenAll(std::move(reads));
      co_await NotifyUtils::SendNotify(peer, ToCompact({{"msgType", kNoticeType}, {"content", round}}));
      GameServerSdk::instance().GetNewMessage(JsonRef::Object());
      co_await AvgIoSystem::WriteToFileAsync("soak.json", ToCompact(*board->getData()));
      co_await AvgIoSystem::ReadFromFileAsync("soak.json");
      screens.push_back(co_await ResourceManager::instance().LoadAsset<TextAsset>(Concat("asset", round % kAssets)));
      if (!screens.back()) throw std::runtime_error("the package lacks an asset");
      std::string journal = (co_await AvgIoSystem::ReadFromFileAsync("journal.txt")).value_or("");
      journal.append(kJournalEntryBytes, static_cast<char>('a' + round));
      co_await AvgIoSystem::WriteToFileAsync("journal.txt", std::move(journal));
    }
    // The launch lets its assets go before it reports, so that the player's memory is looked at without them.
    screens.clear();
    PackageManager::instance().UnloadUnusedAssets();
    JSToU3DManager::instance().SendMsgToJs("Played", nullptr);
    CoroutineManager::instance().EnqueueAction([] { Engine::Current().scene().Load(); });
  }
};

STORYSHELL_MODULE(Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
