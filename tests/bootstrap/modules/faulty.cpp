// One unusable story for each of the macros below.

#include "platform/modules/module.h"

struct AppInit : storyshell::Component {};
struct NativeCall : storyshell::Component {
  // Takes a string, whereas GamePlay in the other stories takes a bool.
  void GamePlay(const std::string& /*text*/) {}
};

#if defined(NO_NATIVE_CALL)
// The first defined macro wins, so a build can show one fault at a time.
STORYSHELL_MODULE(Export<AppInit>())
#elif defined(NO_GAME_PLAY)
STORYSHELL_MODULE(Export<NativeCall>())
#elif defined(WRONG_PARAMETER)
STORYSHELL_MODULE(Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
#elif defined(OTHER_VERSION)
extern "C" const storyshell::ModuleEntry storyshell_module_entry{storyshell::kModuleInterfaceVersion + 1, nullptr};
#endif
