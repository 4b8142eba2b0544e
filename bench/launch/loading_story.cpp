// Reports at once, and again when it has loaded the asset that a message from the host names.

#include "bootstrap/js_to_u3d_manager.h"
#include "bootstrap/resource_manager.h"
#include "platform/modules/module.h"

using namespace storyshell;

struct NativeCall : Component {
  void GamePlay(bool /*isFirstPlay*/) {
    JSToU3DManager::instance().AddListener(JSToU3DConst::AppDeviceData, {this, &NativeCall::Load});
    JSToU3DManager::instance().SendMsgToJs(JSToU3DConst::GameLoadFinished);
  }

  Task<> Load(JsonRef request) {
    const auto asset = co_await ResourceManager::instance().LoadAsset<TextAsset>(MemberText(*request, "asset"));
    JSToU3DManager::instance().SendMsgToJs(JSToU3DConst::AppResourceUpdated, asset->bytes.size());
  }
};

STORYSHELL_MODULE(Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
