/*
 * Publishes each frame the unscaled time since startTime, which a scene load sets afresh: a load
 * at 100 s gives 3.5 at 103.5 s.
 */
#include "widgets/unscaled_time.h"

#include "platform/engine.h"
#include "platform/render/shaders.h"

namespace storyshell {
namespace {

float Now() { return ToSeconds(Engine::Current().time().unscaled()); }

}  // namespace

void UnscaledTime::OnCreate() {
  propertyID = Shaders::Current().PropertyId("UnscaledTime");
  // The callback captures this, so the subscription must not outlive the component; OnDestroy
  // drops it.
  scene_loaded_ = Engine::Current().scene().OnLoaded([this] { startTime = Now(); });
  startTime = Now();
}

void UnscaledTime::OnFrame() { Shaders::Current().SetGlobalFloat(propertyID, Now() - startTime); }

}  // namespace storyshell
