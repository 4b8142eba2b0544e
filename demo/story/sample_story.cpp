// A very short story. It types its opening for the player whom the host names. When the launch URL names a game server,
// the player also signs a logbook that all players share, and may knock at another player's door.
//
// Launch parameters: server (a host name), token, role, and knock (the role to send a notice to).

#include <story.h>
#include <widgets/typewriter/typewriter_text.h>

namespace sample {

using namespace storyshell;

constexpr std::int32_t kKnock = 1;  // a game message type of this story's own

std::string Parameter(std::string_view name) { return UrlManager::instance().GetToken(name).value_or(""); }

// A data object: one record on the server, mirrored here.
class Logbook : public BaseData {
 public:
  static std::string MakeKey(const std::string& id) { return "Logbook" + id; }
  JsonRef BuildDefaultValue() override { return JsonRef::Object({{"lastRole", 0}, {"visits", 0}}); }
  void onChange(JsonRef record) override {
    BaseData::onChange(record);
    page = ContentOf(*record);
  }

  Task<> Sign(std::int32_t role) {
    co_await SetPropertyValue(key + ".lastRole", role);  // a versioned write
    co_await incProperty(key + ".visits", 1, 9999);      // counted by the server
  }

  Json page;
};

// Added before NativeCall: the place to set things up.
class AppInit : public Component {
  void OnCreate() override {
    JSToU3DManager::instance().AddListener(JSToU3DConst::GetUserInfoReq, {this, &AppInit::OnUserInfo});
    NetHandle("door").AddLisenter(kKnock, [](JsonRef knock) {
      AppTrackReq report;
      report.event_name = Concat("Role ", knock["from"], " knocks at the door.");
      JSToU3DManager::instance().SendMsgToJs(JSToU3DConst::AppTrackReq, report);
    });
  }

  void OnUserInfo(JsonRef user) { TellOpening(MemberText(*user, "nickname")).Forget(); }

  Task<> TellOpening(std::string nickname) {
    const auto opening = co_await ResourceManager::instance().LoadAsset<TextAsset>("opening.txt");
    if (!opening) throw std::runtime_error("the package has no opening");

    const Handle<SceneObject> page = Engine::Current().scene().CreateObject("page");
    const auto finish = [page] {
      EngineLog::Info("Typed: ", ToUtf8(page->GetComponent<TextLabel>()->text()));
      JSToU3DManager::instance().SendMsgToJs(JSToU3DConst::GameChapterShare, GameChapterShare(1, 1, "The Lighthouse"));
    };
    page->AddComponent<TypewriterText>()->Play(Concat(nickname, ", ", Trim(opening->text())), finish,
                                               AVG::TypeWriterSpeedType::VeryFast);
  }
};

class NativeCall : public Component {
 public:
  Task<> GamePlay(bool isFirstPlay) {
    EngineLog::Info(isFirstPlay ? "Welcome to the lighthouse." : "Welcome back to the lighthouse.");
    if (!Parameter("server").empty()) co_await JoinTheOthers();
    JSToU3DManager::instance().SendMsgToJs(JSToU3DConst::GameLoadFinished);
  }

 private:
  static Task<> JoinTheOthers() {
    const std::string token = Parameter("token");
    const std::int32_t role = ParseInt32(Parameter("role"));
    GameServerSdk::instance().initSdk(token, Parameter("env"));
    HttpManager::instance().UrlAddress = "https://" + Parameter("server");
    // Requests go over HTTP. The server uses the WebSocket to say when a notice is waiting.
    WebsocketClient::instance().param = token;
    WebsocketClient::instance().ConnecToServer("wss://" + Parameter("server"));

    const auto logbook = co_await BaseData::GetBaseDataByKey<Logbook>("1");
    const auto players = co_await BaseData::GetBaseDataByKey<TokenInfoService>(AvgKeys::TokenInfo);
    if (!logbook || !players) throw std::runtime_error("the game server cannot be reached");
    co_await logbook->Sign(role);
    EngineLog::Info("The logbook reads ", ToCompact(logbook->page));

    co_await players->AddTokenInfoData({role, token});
    if (const auto other = TryParseInt32(Parameter("knock"))) {
      NetHandle("door").SendMsg(kKnock, *other, ToCompact({{"from", role}}));
    }
  }
};

}  // namespace sample

STORYSHELL_MODULE(Export<sample::AppInit>(),
                  Export<sample::NativeCall>().Method("GamePlay", &sample::NativeCall::GamePlay))
