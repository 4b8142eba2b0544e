/*
 * Follows text as two components type it into a label, one from a single text and the other from a
 * list of lines. Watch runs 5 ms frames and records each change with its time, so an expected list
 * states both what is shown and when. Callbacks may stop the writer, start another run or destroy
 * the object. TearDown demands an empty log, so a test that provokes a message has to clear it.
 */
#include "tests/support/engine_test.h"
#include "widgets/typewriter/typewriter_text.h"
#include "widgets/typewriter/typewriter_text_list.h"

namespace storyshell {
namespace {

using Speed = AVG::TypeWriterSpeedType;
using Changes = std::vector<std::string>;

template <class Writer>
class TypewriterTest : public EngineTest {
 protected:
  void TearDown() override { EXPECT_EQ(log->text(), ""); }

  std::string Shown() const { return ToUtf8(label->text()); }

  // Runs frames for `span`, and gives "milliseconds:text" for the label as it is now and for each change.
  Changes Watch(Duration span) {
    Changes changes{"0:" + Shown()};
    for (Duration passed = 5ms; passed <= span; passed += 5ms) {
      const std::string before = Shown();
      Frame(5ms);
      if (Shown() != before) changes.push_back(Concat(passed / 1ms, ':', Shown()));
    }
    return changes;
  }

  Handle<Writer> writer = AddToNewObject<Writer>();
  Handle<TextLabel> label = writer->object().template GetComponent<TextLabel>();
  int completions = 0;
  Typewriter::Callback count = [this] { ++completions; };
};

class OneText : public TypewriterTest<TypewriterText> {};

// The first character shows at once, each further one after the delay of the speed. Tags are left
// out while typing and return with the whole text. The emoji is two UTF-16 units typed one by one,
// so its first half shows as U+FFFD until 60 ms. With at most one character to type, the run
// completes within Play.
TEST_F(OneText, IsTypedWithoutTagsAndThenShownWhole) {
  const struct {
    NullableText text;
    std::string_view speed;
    Changes changes;
  } cases[] = {
      {"你好ab", Speed::VerySlow, {"0:你", "240:你好", "480:你好a", "720:你好ab"}},
      {"<b>Hi</b>", Speed::Slow, {"0:H", "120:<b>Hi</b>"}},
      {"😀ab", Speed::Moderation, {"0:\uFFFD", "60:😀", "120:😀a", "180:😀ab"}},
      {"ab", Speed::Fast, {"0:a", "30:ab"}},
      {"ab", Speed::VeryFast, {"0:a", "15:ab"}},
      {"a", Speed::Fast, {"0:a"}},
      {"<br>", Speed::Fast, {"0:<br>"}},
      {std::nullopt, Speed::Fast, {"0:"}},
  };
  for (const auto& [text, speed, changes] : cases) {
    SCOPED_TRACE(Concat(text));
    completions = 0;
    writer->Play(text, count, speed);
    EXPECT_EQ(writer->IsPlay(), changes.size() > 1);
    EXPECT_NE(writer->IsPlay(), completions == 1);
    EXPECT_EQ(Watch(1s), changes);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(writer->IsPlay());
  }
}

TEST_F(OneText, StopShowsTheLastRunsTextAndCallsBackWheneverAsked) {
  writer->Play("<i>abc</i>", [this, calls = 0]() mutable { completions = ++calls; }, Speed::Fast);
  writer->ShowText("x");
  EXPECT_THAT(Watch(1s), ElementsAre("0:x"));
  writer->Stop(false);
  EXPECT_EQ(Shown(), "<i>abc</i>");
  EXPECT_EQ(completions, 0);
  writer->Stop(true);
  writer->Stop(true);
  // The counter lives inside the callback, so 2 shows that both calls reached the same stored
  // object and not fresh copies.
  EXPECT_EQ(completions, 2);
}

TEST_F(OneText, ANewRunDropsTheOldOneButClearingTheLabelDoesNot) {
  writer->Play("abc", count, Speed::VeryFast);
  writer->Play("xyz", nullptr, Speed::Fast);
  writer->ClearText();
  // Typing appends to the label, so y stands alone after the clear; the last step sets the whole
  // text.
  EXPECT_THAT(Watch(1s), ElementsAre("0:", "30:y", "60:xyz"));
  EXPECT_EQ(completions, 0);
}

TEST_F(OneText, AnUnknownSpeedLeavesItIdleWithTheEarlierText) {
  writer->Play("abc", count, Speed::Fast);
  // The throw comes after the old run has ended and the label is cleared, but before the stored
  // text and callback are replaced.
  EXPECT_THROW(writer->Play("new", nullptr, "fast"), std::out_of_range);
  EXPECT_FALSE(writer->IsPlay());
  EXPECT_THAT(Watch(1s), ElementsAre("0:"));
  writer->Stop(true);
  EXPECT_EQ(Shown(), "abc");
  EXPECT_EQ(completions, 1);
}

TEST_F(OneText, ANaNSpeedCountsAsZeroAndAnInfiniteOneWaitsForEver) {
  Speed::_speedMap["odd"] = NAN;
  writer->Play("abc", count, "odd");
  EXPECT_THAT(Watch(1s), ElementsAre("0:a", "5:ab", "10:abc"));

  Speed::_speedMap["odd"] = INFINITY;
  writer->Play("abc", count, "odd");
  Advance(24h * 365 * 100, 24h);
  EXPECT_EQ(Shown(), "a");
  EXPECT_TRUE(writer->IsPlay());
  // The map is shared, so the entry must not stay behind for other tests.
  Speed::_speedMap.erase("odd");
}

TEST_F(OneText, TheCallbackMayStartARunThatCanThenBeStopped) {
  const auto play_next = [this] { writer->Play("wxyz", count, Speed::Slow); };
  writer->Play("ab", play_next, Speed::Fast);
  EXPECT_THAT(Watch(1s), ElementsAre("0:a", "30:w", "150:wx", "270:wxy", "390:wxyz"));

  writer->Play("a", play_next, Speed::Fast);
  // A single character completes inside Play, so the callback has already started wxyz. The next
  // Play drops that run and its callback, which is why completions stays at 1.
  EXPECT_EQ(Shown(), "w");
  writer->Play("123", nullptr, Speed::VerySlow);
  EXPECT_THAT(Watch(1s), ElementsAre("0:1", "240:12", "480:123"));
  EXPECT_EQ(completions, 1);
}

TEST_F(OneText, TheCallbackMayStopWithoutBeingCalledAgain) {
  int stops = 0;
  writer->Play(
      "a",
      [&] {
        ++stops;
        writer->Stop(true);
      },
      "快");
  EXPECT_EQ(stops, 1);
}

TEST_F(OneText, TheCallbackMayDestroyTheObject) {
  writer->Play("ab", [this] { writer->object().Destroy(); }, Speed::Fast);
  Advance(1s);
  EXPECT_FALSE(writer);
}

class ListOfLines : public TypewriterTest<TypewriterTextList> {
 protected:
  static auto Lines(TypewriterTextList::Lines lines) {
    return std::make_shared<TypewriterTextList::Lines>(std::move(lines));
  }
};

TEST_F(ListOfLines, IsTypedWithALeadInAndPausesIncludingLinesAddedLater) {
  const auto lines = Lines({"A", "", "<b>BC</b>", std::nullopt});
  std::string at_completion;
  writer->Play(lines, [&] { at_completion += Shown(); });
  lines->emplace_back("D");
  // The lead-in is 500 ms, each character takes 80 and each line is followed by 2000: A is done at
  // 580, the empty line starts at 2580 and B at 4580. The empty line leaves A in place, while the
  // null line clears the label at 6740.
  EXPECT_THAT(Watch(10'815ms), ElementsAre("0:", "500:A", "4580:B", "4660:BC", "6740:", "8740:D"));
  EXPECT_TRUE(writer->IsPlay());
  // The last pause ends at 8740 + 80 + 2000 = 10820, 5 ms after the first watch. The callback
  // still sees D, so it runs before the label is cleared.
  EXPECT_THAT(Watch(5s), ElementsAre("0:D", "5:"));
  EXPECT_EQ(at_completion, "D");
  EXPECT_FALSE(writer->IsPlay());
}

TEST_F(ListOfLines, ANullListEndsAfterTheLeadInEvenIfTheCallbackThrows) {
  writer->Play(nullptr, [] { throw std::runtime_error("broken"); });
  Advance(490ms);
  EXPECT_TRUE(writer->IsPlay());
  Advance(10ms);
  EXPECT_FALSE(writer->IsPlay());
  EXPECT_THAT(log->exceptions(), ElementsAre("broken"));
  log->Clear();
}

TEST_F(ListOfLines, NoPieceOfAnEndedRunReachesTheLabel) {
  writer->Play(Lines({"abcdef"}), count);
  Advance(600ms);
  writer->Play(Lines({"uvwxyz"}), count);
  EXPECT_THAT(Watch(600ms), ElementsAre("0:", "500:u", "580:uv"));
  writer->Stop();
  EXPECT_THAT(Watch(5s), ElementsAre("0:"));
  EXPECT_EQ(completions, 0);
}

TEST_F(ListOfLines, ARunThatTheCallbackStartsGoesOn) {
  writer->Play(Lines({"a"}), [this] { writer->Play(Lines({"b"}), count); });
  EXPECT_THAT(Watch(6s), ElementsAre("0:", "500:a", "2580:", "3080:b", "5160:"));
  EXPECT_EQ(completions, 1);
}

TEST_F(ListOfLines, TheCallbackMayStopOrDestroy) {
  writer->Play(nullptr, [this] {
    writer->Stop();
    label->SetText(u"mine");
  });
  Advance(1s);
  // The ending run must leave the label alone once its callback has stopped it, or this text would
  // be lost.
  EXPECT_EQ(Shown(), "mine");
  writer->Play(nullptr, [this] { writer->object().Destroy(); });
  Advance(1s);
  EXPECT_FALSE(writer);
}

}  // namespace
}  // namespace storyshell
