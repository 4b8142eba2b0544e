/*
 * Drives JSToU3DManager from both ends: text coming in through OnAppResponse and text going out
 * through SendMsgToJs to a recording host. Listeners write to the console log, so the lines that
 * Heard returns show who was called, in which order and with what payload. The manager is a
 * singleton, so a test's listeners stay in place from one message to the next until they are
 * removed.
 */
#include "bootstrap/js_to_u3d_manager.h"
#include "bootstrap/load_dll.h"
#include "platform/host_bridge.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

using Listener = JSToU3DManager::Listener;

constexpr char kDeviceData[] = R"({"name":"AppDeviceData","data":{"n":1}})";

// Checks the address of each call and keeps the texts in order of arrival. With broken set it
// throws before it records anything.
struct RecordingHost : HostBridge {
  void Call(std::string_view class_name, std::string_view method, std::string_view text) override {
    if (broken) throw std::runtime_error("no such class");
    EXPECT_EQ(class_name, "com.qpw.avg.UnityBridge");
    EXPECT_EQ(method, "receiveUnityMessage");
    texts.emplace_back(text);
  }

  bool broken = false;
  std::vector<std::string> texts;
};

struct Screen : Component {
  void Show(JsonRef /*payload*/) { EngineLog::Console("show ", object().name); }
  void Hide(JsonRef /*payload*/) { EngineLog::Console("hide ", object().name); }
};

void Plain(JsonRef /*payload*/) { EngineLog::Console("plain"); }

Listener Saying(const std::string& word) {
  return [word](JsonRef payload) { EngineLog::Console(word, ToCompact(*payload)); };
}

class Bridge : public EngineTest {
 protected:
  Bridge() {
    // Members are set up before the constructor body runs, so host exists here although it is
    // declared last. Restart comes after the options are set.
    options.host = host;
    Restart();
  }

  static JSToU3DManager& bridge() { return JSToU3DManager::instance(); }
  static void Listen(const Listener& listener) { bridge().AddListener(JSToU3DConst::AppDeviceData, listener); }
  static void Unlisten(const Listener& listener) { bridge().RemoveListener(JSToU3DConst::AppDeviceData, listener); }
  RecordingLog::Lines Heard(const std::string& message = kDeviceData) {
    // Clearing first leaves just this message's lines. If a listener throws, the exception goes on
    // to the caller and the log can still be read.
    log->Clear();
    bridge().OnAppResponse(message);
    return log->console();
  }

  const std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
};

TEST_F(Bridge, AResponseReachesTheListenersOfItsRequest) {
  // Pairs of the name that comes in and the name whose listeners get it. More than the ending can
  // differ: UpdateUserInfoNTF goes to GetUserInfoReq.
  for (const auto& [incoming, listened] : {std::pair{"GamePurchaseRsp", "GamePurchaseReq"},
                                           {"UpdateUserInfoNTF", "GetUserInfoReq"},
                                           {"GetPaidBranchNodeIdRsp", "GetPaidBranchNodeIdReq"},
                                           {"SuccessfullyPurchasedCoinsRep", "SuccessfullyPurchasedCoinsRep"},
                                           {"GameProjectInfoRsp", "GameProjectInfoReq"},
                                           {"AppEnterForegroundEvent", "AppEnterForegroundEvent"},
                                           {"AppViewAppear", "AppViewAppear"},
                                           {"AppDeviceData", "AppDeviceData"},
                                           {"HttpRequestRsp", "HttpRequestReq"}}) {
    bridge().AddListener(listened, Saying(listened));
    // The payload may be an object or a text that holds one; the listener gets the parsed object
    // in both cases.
    for (const Json& data : {Json{{"n", 1}}, Json(R"({"n": 1})")}) {
      EXPECT_THAT(Heard(ToCompact({{"name", incoming}, {"data", data}})), ElementsAre(Concat(listened, R"({"n":1})")));
    }
  }
  bridge().AddListener(JSToU3DConst::AppUrlOpen, &Plain);
  EXPECT_THAT(Heard(R"({"name":"AppUrlOpen","data":{}})"), IsEmpty());
  // GamePurchaseReq still has its listener from the loop, but a message bearing the request's own
  // name reaches nobody, and its missing data is no error either.
  EXPECT_THAT(Heard(R"({"name":"GamePurchaseReq"})"), IsEmpty());
}

TEST_F(Bridge, HostMessagesArriveBeforeAnyLaunchAndTheirErrorsAreLogged) {
  LoadDll::AddToScene(scene());
  Listen(&Plain);
  for (const char* method : {"AndroidToUnity", "IOSToUnity"}) {
    scene().DeliverHostMessage(LoadDll::kObjectName, method, "{");
    scene().DeliverHostMessage(LoadDll::kObjectName, method, kDeviceData);
  }
  EXPECT_THAT(log->exceptions(), SizeIs(2));
  EXPECT_THAT(log->console(), ElementsAre("plain", "plain"));
}

TEST_F(Bridge, AMalformedMessageIsAnErrorEvenWithoutListeners) {
  // A text payload is parsed and then held to the same rule as a plain one, so "[]" fails just as
  // [] does.
  for (const char* message :
       {"", "[]", R"({"data":{}})", R"({"name":"AppViewAppear"})", R"({"name":"AppViewAppear","data":null})",
        R"({"name":"AppViewAppear","data":[]})", R"({"name":"AppViewAppear","data":"[]"})"}) {
    EXPECT_THROW(Heard(message), JsonError) << message;
  }
}

TEST_F(Bridge, AListenerIsTheSameCallbackOnTheSameObject) {
  Screen* a = scene().CreateObject("a")->AddComponent<Screen>().get();
  Screen* b = scene().CreateObject("b")->AddComponent<Screen>().get();
  const Listener lambda = Saying("lambda");
  // Twelve calls leave five listeners: the second round adds nothing, and the one made from
  // nullptr is dropped. The order is that of the first adding, and the same method on a and on b
  // counts as two listeners.
  for (int round = 0; round < 2; ++round) {
    for (const Listener& listener :
         {Listener(a, &Screen::Show), {b, &Screen::Show}, {a, &Screen::Hide}, {&Plain}, lambda, {nullptr}}) {
      Listen(listener);
    }
  }
  EXPECT_THAT(Heard(), ElementsAre("show a", "show b", "hide a", "plain", R"(lambda{"n":1})"));

  Unlisten({a, &Screen::Show});
  Unlisten(lambda);
  // Destroy silences the listener of b at once; the frame that follows changes nothing more.
  b->Destroy();
  EXPECT_THAT(Heard(), ElementsAre("hide a", "plain"));
  Frame();
  EXPECT_THAT(Heard(), ElementsAre("hide a", "plain"));
  bridge().RemoveAllListener();
  EXPECT_THAT(Heard(), IsEmpty());
  // Heard cleared the log, so this covers the last message alone: after RemoveAllListener it is
  // dropped without the error that an emptied entry gives in the next test.
  EXPECT_THAT(log->errors(), IsEmpty());
}

TEST_F(Bridge, AnEmptiedEntryIsReportedOnce) {
  Listen(&Plain);
  Unlisten(&Plain);
  Heard();
  EXPECT_THAT(log->errors(), ElementsAre("AppDeviceData协议对应的方法为空"));
  Heard();
  EXPECT_THAT(log->errors(), IsEmpty());
}

TEST_F(Bridge, ChangesWaitForTheNextMessageAndAnErrorEndsThisOne) {
  // A dispatch keeps to the listeners present when the message came in: "second" still runs
  // although it has just been removed, and the two new ones wait. With the next message the
  // throwing one comes first, so Plain is not reached.
  Listen([](JsonRef /*payload*/) {
    bridge().RemoveAllListener();
    Listen([](JsonRef /*payload*/) { throw std::runtime_error("from a listener"); });
    Listen(&Plain);
  });
  Listen(Saying("second"));
  EXPECT_THAT(Heard(), ElementsAre(R"(second{"n":1})"));
  EXPECT_EQ(ErrorOf([&] { Heard(); }), "from a listener");
  EXPECT_THAT(log->console(), IsEmpty());
}

TEST_F(Bridge, SendsCompactJsonWithEveryMemberInOrder) {
  UseTestEnvironment();
  bridge().SendMsgToJs(JSToU3DConst::GameLoadFinished);
  EXPECT_THAT(log->infos(), ElementsAre(R"(SendMsg:GameLoadFinished_{"name":"GameLoadFinished","data":null})"));

  const JSMsgData& share = GameChapterShare(3, 2, "夜");
  bridge().SendMsgToJs(JSToU3DConst::GameChapterShare, share);
  DefaultReportedData report;
  // This is 2^53 + 1, the first whole number that a double cannot hold; passed through a double it
  // would end in 992.
  report.properties.project_id = 9'007'199'254'740'993;
  bridge().SendMsgToJs(JSToU3DConst::AppTrackReq, report);
  EXPECT_THAT(
      host->texts,
      ElementsAre(R"({"name":"GameLoadFinished","data":null})",
                  R"({"name":"GameChapterShare","data":{"chapter_id":3,"chapter_order_no":2,"chapter_name":"夜"}})",
                  R"({"name":"AppTrackReq","data":{"properties":{"is_gold_choice":0,"project_type":null,)"
                  R"("project_id":9007199254740993,"project_name":null,"edit_project_id":0,"chapter_id":0,)"
                  R"("chapter_order_no":0,"edit_branch_id":0,"edit_branch_name":null,"edit_option_id":0,)"
                  R"("edit_option_name":null,"amount":0},"event_name":null,"event_id":0}})"));

  host->broken = true;
  EXPECT_EQ(ErrorOf([] { bridge().SendMsgToJs(JSToU3DConst::OpenStoreReq); }), "no such class");
}

TEST_F(Bridge, AShareRecordIsOnlyLoggedWithItsActualPayload) {
  UseTestEnvironment();
  bridge().SendMessageToShareHtml({"web", std::make_shared<HttpRequestReqData>()});
  EXPECT_THAT(log->infos(), ElementsAre("SendMsg:JSToU3DManager (Singleton)_"
                                        R"({"type":"web","data":{"method":null,"parameters":null}})"));
  EXPECT_THAT(host->texts, IsEmpty());
}

}  // namespace
}  // namespace storyshell
