/*
 * Checks a global shader value that counts seconds from the creation of its component, whatever
 * the time scale, and starts again with a new component.
 */
#include "widgets/unscaled_time.h"

#include "platform/render/shaders.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

class UnscaledShaderTime : public EngineTest {
 protected:
  float ValueAfter(Duration elapsed) {
    Frame(elapsed);
    return Shaders::Current().GlobalFloat(Shaders::Current().PropertyId("UnscaledTime"));
  }
};

TEST_F(UnscaledShaderTime, RisesDuringAPauseFromItsCreationOn) {
  Frame(5s);
  engine().time().scale = 0;
  AddToNewObject<UnscaledTime>();
  // The 5 s before creation do not count, and a scale of 0 does not stop the value.
  EXPECT_EQ(ValueAfter(2s), 2);
  scene().Load([this](Scene&) { AddToNewObject<UnscaledTime>(); });
  EXPECT_EQ(ValueAfter(250ms), 0.25F);
}

TEST_F(UnscaledShaderTime, NoSceneLoadReachesADestroyedOne) {
  AddToNewObject<UnscaledTime>();
  EXPECT_EQ(ValueAfter(1s), 1);
  scene().Load();
  Frame(1s);
  scene().Load();  // a listener that was left behind would write to freed memory here
  // Nothing writes the value any more, so it keeps the 1 from before.
  EXPECT_EQ(ValueAfter(1s), 1);
}

}  // namespace
}  // namespace storyshell
