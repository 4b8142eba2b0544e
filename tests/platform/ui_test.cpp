/*
 * Drives graphics, text labels, colour rounding, easing curves and audio sources through an engine
 * whose clock the tests move by hand. The Graphics fixture owns one graphic and a string that its
 * scripted effects append to, so the string records which effects ran and in what order. A mesh is
 * looked at only after a frame has run, since marking a graphic or adding an effect builds nothing
 * by itself.
 */
#include <limits>

#include "platform/ease.h"
#include "platform/render/audio_source.h"
#include "platform/ui/shadow.h"
#include "platform/ui/text_label.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

class ScriptedEffect : public MeshEffect {
 public:
  explicit ScriptedEffect(std::function<void()> action) : action_(std::move(action)) {}
  void ModifyMesh(MeshBuilder& /*mesh*/) override { action_(); }

 private:
  std::function<void()> action_;
};

class Graphics : public EngineTest {
 protected:
  Handle<MeshEffect> AddEffect(std::function<void()> action) {
    return graphic->object().AddComponent<ScriptedEffect>(std::move(action));
  }

  Handle<Graphic> graphic = AddToNewObject<Graphic>();
  std::string calls;
};

TEST_F(Graphics, AreRebuiltThroughTheirEffectsInOrderOnlyWhenMarkedAndActive) {
  AddEffect([&] { calls += 'a'; });
  AddEffect([&] { calls += 'b'; });
  graphic->SetArea({{1, 2}, {3, 4}});
  // Three frames give one "ab": the first rebuild uses up the mark.
  Advance(3 * kFrame);
  EXPECT_EQ(calls, "ab");
  ASSERT_THAT(graphic->mesh(), SizeIs(6));
  // Vertex 1 takes its x from the corner (1, 2) and its y from (3, 4).
  EXPECT_EQ(graphic->mesh()[1].position, glm::vec3(1, 4, 0));

  graphic->MarkForRebuild();
  // The mark is kept while the object is inactive and is acted on in the first frame after it
  // returns.
  graphic->object().SetActive(false);
  Frame();
  EXPECT_EQ(calls, "ab");
  graphic->object().SetActive(true);
  Frame();
  EXPECT_EQ(calls, "abab");
}

TEST_F(Graphics, TakeACornerThatIsNotFiniteAsZero) {
  graphic->SetArea({{NAN, 2}, {3, INFINITY}});
  Frame();
  // Vertex 1 is made of exactly the two bad values, the left x and the top y.
  EXPECT_EQ(graphic->mesh().at(1).position, glm::vec3(0));
}

TEST_F(Graphics, MarkedByTheirOwnEffectAreRebuiltOnceAFrame) {
  AddEffect([&] {
    calls += 'a';
    // A mark set during the rebuild has to wait for the next frame, or this would never end.
    graphic->MarkForRebuild();
  });
  Advance(3 * kFrame);
  EXPECT_EQ(calls, "aaa");
}

TEST_F(Graphics, SurviveEffectsThatThrowOrDestroy) {
  const Handle<Graphic> next = AddToNewObject<Graphic>();
  AddEffect([] { throw std::runtime_error("broken"); });
  // Runs although the effect before it threw. The third effect must then not run, and the other
  // graphic is still built.
  AddEffect([&] { graphic->object().Destroy(); });
  AddEffect([&] { calls += 'c'; });
  Frame();
  EXPECT_THAT(log->exceptions(), ElementsAre("broken"));
  EXPECT_FALSE(graphic);
  EXPECT_EQ(calls, "");
  EXPECT_THAT(next->mesh(), SizeIs(6));
}

TEST_F(Graphics, AShadowLiesBeneathAtABoundedDistance) {
  const auto shadow = std::make_shared<Shadow>();
  shadow->SetDistance({1000, std::numeric_limits<float>::quiet_NaN()});
  graphic->object().AddComponent(shadow);
  Frame();
  const TriangleList& mesh = graphic->mesh();
  ASSERT_THAT(mesh, SizeIs(12));
  // The shadow's six vertices come first, so they are drawn beneath. The distance 1000 is cut to
  // 600 and NaN becomes 0.
  EXPECT_EQ(mesh[0].position - mesh[6].position, glm::vec3(600, 0, 0));
  EXPECT_EQ(mesh[0].color, ColorBytes(0, 0, 0, 128));
  EXPECT_EQ(mesh[6].color, ColorBytes(255));
}

TEST_F(Graphics, ALabelHasOneQuadForEachVisibleCharacter) {
  const Handle<TextLabel> label = AddToNewObject<TextLabel>();
  label->SetText(u"a 字\n😀");
  Frame();
  const TriangleList& mesh = label->mesh();
  // Three visible characters of six vertices each. The emoji is two UTF-16 units but one quad, and
  // the space only takes up width.
  ASSERT_THAT(mesh, SizeIs(18));
  EXPECT_EQ(mesh[6].position - mesh[0].position, glm::vec3(2 * TextLabel::kCharacterSize, 0, 0));
  EXPECT_EQ(mesh[12].position - mesh[0].position, glm::vec3(0, -TextLabel::kCharacterSize, 0));
}

TEST(Colors, RoundToBytesWithTiesToEven) {
  // 0.5 goes to 0, 1.5 and 2.5 both to 2, and 127.5 to 128.
  EXPECT_EQ(ToColorBytes({0.5F / 255, 1.5F / 255, 2.5F / 255, 0.5F}), ColorBytes(0, 2, 2, 128));
  EXPECT_EQ(ToColorBytes({-1, 2, std::numeric_limits<float>::quiet_NaN(), 1}), ColorBytes(0, 255, 0, 255));
}

TEST(EaseCurves, BendBetweenZeroAndOne) {
  EXPECT_FLOAT_EQ(Evaluate(Ease::kLinear, 0.25F), 0.25F);
  // 1 - cos(60°) and, below, sin(30°) are both one half.
  EXPECT_FLOAT_EQ(Evaluate(Ease::kSineIn, 2.0F / 3), 0.5F);
  EXPECT_FLOAT_EQ(Evaluate(Ease::kSineOut, 1.0F / 3), 0.5F);
  EXPECT_THROW(Evaluate(Ease{}, 0), std::invalid_argument);
}

class AudioSources : public EngineTest {};

TEST_F(AudioSources, PlayForTheClipsLengthInRealTimeOrUntilDisabled) {
  const Handle<AudioSource> source = AddToNewObject<AudioSource>();
  // Ten mono samples at 10 a second last one second, and a time scale of 0 must not stretch that.
  source->clip = std::make_shared<AudioClip>(Bytes(10 * sizeof(float)), /*channels=*/1, /*sample_rate=*/10);
  engine().time().scale = 0;
  source->Play();
  Frame(999ms);
  EXPECT_TRUE(source->playing());
  Frame(1ms);
  EXPECT_FALSE(source->playing());
  source->Play();
  source->SetEnabled(false);
  EXPECT_FALSE(source->playing());
}

}  // namespace
}  // namespace storyshell
