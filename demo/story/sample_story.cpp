// A very short story. It tells its opening, reports that it has loaded, and greets the player whom the host names.

#include <story.h>

namespace sample {

using namespace storyshell;

// Added before NativeCall: the place to set things up.
class AppInit : public Component {
  void OnCreate() override {
    JSToU3DManager::instance().AddListener(JSToU3DConst::GetUserInfoReq, {this, &AppInit::Greet});
  }

  void Greet(JsonRef user) {
    EngineLog::Info("Welcome to the lighthouse, ", MemberText(*user, "nickname"), '.');
    JSToU3DManager::instance().SendMsgToJs(JSToU3DConst::GameChapterShare, GameChapterShare(1, 1, "The Lighthouse"));
  }
};

class NativeCall : public Component {
 public:
  Task<> GamePlay(bool isFirstPlay) {
    const auto opening = co_await ResourceManager::instance().LoadAsset<TextAsset>("opening.txt");
    if (!opening) throw std::runtime_error("the package has no opening");
    EngineLog::Info(isFirstPlay ? "" : "Once more: ", Trim(opening->text()));
    JSToU3DManager::instance().SendMsgToJs(JSToU3DConst::GameLoadFinished);
  }
};

}  // namespace sample

STORYSHELL_MODULE(Export<sample::AppInit>(),
                  Export<sample::NativeCall>().Method("GamePlay", &sample::NativeCall::GamePlay))
