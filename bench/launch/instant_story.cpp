// Reports at once, so that a launch's time is the shell's alone.

#include "bootstrap/js_to_u3d_manager.h"
#include "platform/modules/module.h"

struct NativeCall : storyshell::Component {
  void GamePlay(bool /*isFirstPlay*/) {
    storyshell::JSToU3DManager::instance().SendMsgToJs(storyshell::JSToU3DConst::GameLoadFinished);
  }
};

STORYSHELL_MODULE(Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
