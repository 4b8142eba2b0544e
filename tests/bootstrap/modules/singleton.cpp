// A story whose entry component is a singleton.

#include "bootstrap/singleton_mono.h"
#include "platform/modules/module.h"

struct NativeCall : storyshell::SingletonMono<NativeCall> {
  void GamePlay(bool first) { storyshell::EngineLog::Console("plays ", first); }
};

STORYSHELL_MODULE(Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
