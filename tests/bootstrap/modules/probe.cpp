// A story with two of each entry type, which tells the console what happens to it.

#include "bootstrap/url_manager.h"
#include "platform/modules/module.h"

using namespace storyshell;

struct Probe : Component {
  void OnCreate() override { EngineLog::Console(FullTypeName(typeid(*this)), " on ", object().name); }
  void GamePlay(bool first) {
    if (UrlManager::instance().GetToken("throw")) throw std::runtime_error("as asked");
    EngineLog::Console(FullTypeName(typeid(*this)), " plays ", first);
  }
};

namespace one {
struct AppInit : Probe {};
struct NativeCall : Probe {};
}  // namespace one

namespace two {
struct AppInit : Probe {};
struct NativeCall : Probe {};
struct Door : Probe {};
}  // namespace two

STORYSHELL_MODULE(Export<one::AppInit>(), Export<one::NativeCall>().Method("GamePlay", &Probe::GamePlay),
                  Export<two::Door>(), Export<two::NativeCall>().Method("GamePlay", &Probe::GamePlay),
                  Export<two::AppInit>())
