// A story that needs a support library, which needs another.

#include "platform/log/log.h"
#include "platform/modules/module.h"

int UpperValue();

struct NativeCall : storyshell::Component {
  void GamePlay(bool /*first*/) const { storyshell::EngineLog::Console("value ", UpperValue()); }
};

STORYSHELL_MODULE(Export<NativeCall>().Method("GamePlay", &NativeCall::GamePlay))
