/*
 * Tests how messages sent through a NetHandle are dispatched by number to the handlers of all
 * systems. The handlers of one message run in turn on one shared content, so a later one sees the
 * changes of an earlier one, and an exception ends the dispatch and reaches the sender.
 */
#include "bootstrap/game_messages.h"

#include "bootstrap/net_event_manager.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

class GameMessages : public EngineTest {
 protected:
  ~GameMessages() override {
    // The handlers refer to members of this fixture, so they are removed before those members are
    // gone.
    for (const NetHandle* system : {&first, &second}) system->RemoveLisenter(1);
  }

  const NetHandle first{"first"};
  const NetHandle second{"second"};
  std::string heard;
};

TEST_F(GameMessages, ReachEachSystemInOrderWithOneSharedContent) {
  first.AddLisenter(1, nullptr);
  second.AddLisenter(1, [&](JsonRef content) { heard += ToCompact(content.ValueOrNull()); });
  first.SendMsg(1, "null");
  // The second system finds this mark in its content, so the first one runs before it, although
  // this handler was added later.
  first.AddLisenter(1, [](JsonRef content) { content["seen"] = true; });
  scene().Load();
  first.SendMsg(1, R"({"a":1})");
  first.SendMsg(2, "{}");
  EXPECT_EQ(heard, R"(null{"a":1,"seen":true})");
}

TEST_F(GameMessages, ChangesDuringADispatchCountFromTheNextMessage) {
  // Both removals happen during the first dispatch, yet "second" is still heard once; the second
  // message reaches nobody.
  first.AddLisenter(1, [&](JsonRef) {
    first.RemoveLisenter(1);
    second.RemoveLisenter(1);
    heard += "first ";
  });
  second.AddLisenter(1, [&](JsonRef) { heard += "second"; });
  first.SendMsg(1, "{}");
  first.SendMsg(1, "{}");
  EXPECT_EQ(heard, "first second");
}

TEST_F(GameMessages, AHandlerKeepsItsStateAndAComponentsMethodEndsWithIt) {
  struct Failing : Component {
    void Handle(JsonRef /*content*/) { throw std::runtime_error("called too late"); }
  };
  first.AddLisenter(1, {AddToNewObject<Failing>().get(), &Failing::Handle});
  // The result "12" and not "11" shows that one stored handler is called each time, not a fresh
  // copy. The scene load ends the component, so its throwing method is skipped.
  second.AddLisenter(1, [this, calls = 0](JsonRef) mutable { heard += Concat(++calls); });
  scene().Load();
  first.SendMsg(1, "{}");
  first.SendMsg(1, "{}");
  EXPECT_EQ(heard, "12");
}

TEST_F(GameMessages, AMalformedOneOrAFailingHandlerIsTheCallersError) {
  first.AddLisenter(1, [](JsonRef) { throw std::runtime_error("broken"); });
  second.AddLisenter(1, [&](JsonRef) { heard = "second"; });
  for (const char* text : {"{", "[]", R"({"content":{}})", R"({"msgType":1})", R"({"msgType":1,"content":"{}"})"}) {
    EXPECT_THROW(NetEventManager::instance().TriggerMsg(text), JsonError) << text;
  }
  EXPECT_EQ(ErrorOf([&] { first.SendMsg(1, "{}"); }), "broken");
  EXPECT_EQ(heard, "");
}

TEST(JumpNodes, ReadTheirContent) {
  JumpNodeData jump;
  // goodId comes as the text "3" and is read as the number 3; the absent content stays null.
  jump.Deserialize(JsonRef(ParseJson(R"({"sendType":"gift","goodId":"3","sendId":4})")));
  EXPECT_EQ(std::tie(jump.sendType, jump.goodId, jump.sendId, jump.content), std::tuple("gift", 3, 4, NullableText()));
}

}  // namespace
}  // namespace storyshell
