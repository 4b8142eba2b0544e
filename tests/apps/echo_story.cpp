// Answers each AppDeviceData message with one of the same name that holds its "mark" and as many bytes of fill as its
// "size" asks for, so that a test decides how much the host has to write.

#include "bootstrap/js_to_u3d_manager.h"
#include "platform/modules/module.h"

namespace JSToU3DConst = storyshell::JSToU3DConst;
using storyshell::JSToU3DManager;

struct NativeCall : storyshell::Component {
  void GamePlay(bool /*isFirstPlay*/) {
    JSToU3DManager::instance().AddListener(JSToU3DConst::AppDeviceData, &Echo);
    JSToU3DManager::instance().SendMsgToJs(JSToU3DConst::GameLoadFinished);
  }

  static void Echo(storyshell::JsonRef asked) {
    const std::string fill(storyshell::ParseInt32(storyshell::MemberText(*asked, "size")), 'x');
    JSToU3DManager::instance().SendMsgToJs(
        JSToU3DConst::AppDeviceData, storyshell::Json{{"mark", storyshell::Member(*asked, "mark")}, {"fill", fill}});
  }
};

STORYSHELL_MODULE(Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
