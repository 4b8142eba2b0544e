#include <map>

#include "platform/callback.h"
#include "platform/task/waits.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

using Events = std::vector<std::string>;

// Records its callbacks, and runs a test's own action in any of them.
class Probe : public Component {
 public:
  explicit Probe(Events* events) : events_(events) {}

  std::map<std::string, std::function<void()>> actions;

  Routine Ticks() {
    while (true) {
      Note("tick");
      co_await Delay(1s);
    }
  }
  Routine DestroyFromACondition() {
    int tests = 0;
    co_await WaitUntil([&] {
      if (tests == 1) object().Destroy();
      return ++tests == 2;
    });
    Note("resumed");
  }
  // Completes `source` as it ends.
  Routine Guarding(TaskSource<> source) {
    const std::shared_ptr<void> guard(nullptr, [source](void*) { source.Resolve(); });
    co_await Delay(1h);
  }
  Routine Awaiting(TaskSource<> source) {
    co_await source.task();
    Note("resumed");
  }
  Task<> Late() {
    co_await Delay(1s);
    Note(destroyed() ? "late, destroyed" : "late");
  }

 private:
  void Note(const std::string& event) {
    events_->push_back(event);
    if (actions.contains(event)) actions[event]();
  }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstFrame() override { Note("first"); }
  void OnFrame() override { Note("frame"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
  void OnQuit() override { Note("quit"); }
  bool OnHostMessage(std::string_view method, const std::string& text) override {
    if (method == "Say") Note(text);
    return method == "Say";
  }

  Events* events_;
};

class Components : public EngineTest {
 protected:
  ~Components() override { Shutdown(); }
  Handle<Probe> Add() { return scene().CreateObject("probe")->AddComponent<Probe>(&events); }

  Events events;
};

TEST_F(Components, GetTheirCallbacksInOrder) {
  const Handle<Probe> probe = Add();
  Frame();
  probe->object().SetActive(false);
  Frame();
  probe->object().SetActive(true);
  Frame();
  Shutdown();
  EXPECT_THAT(events, ElementsAre("create", "enable", "first", "frame", "disable", "enable", "frame", "quit", "disable",
                                  "destroy"));
  EXPECT_FALSE(probe);
  EXPECT_THROW(probe->Destroy(), std::logic_error);
}

TEST_F(Components, AnErrorInOneCallbackDoesNotStopTheOthers) {
  Add()->actions["frame"] = [] { throw std::runtime_error("broken"); };
  Add();
  Frame();
  EXPECT_THAT(events, Contains("frame").Times(2));
  EXPECT_THAT(log->exceptions(), ElementsAre("broken"));
}

TEST_F(Components, ACallbackMayChangeTheScene) {
  int loads = 0;
  Scene::Subscription subscription = scene().OnLoaded([&] { ++loads; });
  const Handle<Probe> first = Add();
  const Handle<Probe> second = Add();
  Handle<Probe> next;
  first->actions["frame"] = [&] { scene().Load([&](Scene&) { next = Add(); }); };
  second->actions["destroy"] = [&] { first->object().Destroy(); };
  Frame();
  EXPECT_THAT(events, Contains("frame").Times(1));
  EXPECT_THAT(events, Contains("destroy").Times(2));
  EXPECT_TRUE(!first && !second && next);

  subscription.reset();
  scene().Load();
  EXPECT_EQ(loads, 1);
}

TEST_F(Components, DestructionEndsRoutinesButATaskFinishesSafely) {
  const Handle<Probe> probe = Add();
  const std::weak_ptr<Component> memory = probe->weak_from_this();
  const RoutineHandle ticks = probe->StartRoutine(probe->Ticks());
  probe->Late().Forget();
  probe->object().DestroyAtEndOfFrame();
  EXPECT_TRUE(probe && ticks);
  Frame();
  EXPECT_FALSE(probe || ticks);

  events.clear();
  Advance(2s);
  EXPECT_THAT(events, ElementsAre("late, destroyed"));
  EXPECT_TRUE(memory.expired());
}

TEST_F(Components, ARoutineMayStopItselfOrDestroyItsComponent) {
  for (const bool destroy : {false, true}) {
    events.clear();
    const Handle<Probe> probe = Add();
    RoutineHandle ticks;
    probe->actions["tick"] = [&] { destroy ? probe->Destroy() : ticks.Stop(); };
    probe->StartRoutine(probe->Ticks(), ticks);
    EXPECT_TRUE(ticks.Ended().done());
    Advance(3s);
    EXPECT_THAT(events, Contains("tick").Times(1));
  }
}

TEST_F(Components, AWaitsConditionMayEndTheRoutineWhoseLocalsItUses) {
  const Handle<Probe> probe = Add();
  probe->StartRoutine(probe->DestroyFromACondition());
  Advance(1s);
  EXPECT_EQ(events.back(), "destroy");
}

TEST_F(Components, OfRoutinesThatEndTogetherNoneCanResumeAnother) {
  const auto link = [](const Handle<Probe>& first, const Handle<Probe>& second) {
    const TaskSource<> source;
    first->StartRoutine(first->Guarding(source));
    second->StartRoutine(second->Awaiting(source));
    return first;
  };
  const Handle<Probe> alone = Add();
  link(alone, alone)->Destroy();
  const Handle<Probe> sibling = Add();
  link(sibling, sibling->object().AddComponent<Probe>(&events))->object().Destroy();
  const Handle<Probe> older = Add();
  link(older, Add());
  scene().Load();
  EXPECT_THAT(events, Not(Contains("resumed")));
}

// Runs a test's actions in its constructor and in its destructor.
struct Shop : Component {
  using Action = std::function<void(Shop&)>;

  explicit Shop(const Action& first, Action last = {}) : last_(std::move(last)) {
    if (first) first(*this);
  }
  ~Shop() override {
    if (last_) last_(*this);
  }

  void Sell() { ++sales; }
  Task<> SellLater() {
    co_await Delay(1s);
    Sell();
  }
  Routine KeepSelling() {
    while (true) co_await SellLater();
  }

  int sales = 0;
  Action last_;
};

TEST_F(Components, AConstructorCannotHandItsComponentOut) {
  for (const Shop::Action& action : std::vector<Shop::Action>{
           [](Shop& shop) { const Callback<> listener(&shop, &Shop::Sell); },
           [](Shop& shop) { shop.SellLater().Forget(); },
           [](Shop& shop) { shop.StartRoutine(shop.KeepSelling()); },
           [](Shop& shop) { const Handle<Shop> handle(&shop); },
       }) {
    EXPECT_THAT(ErrorOf([&] { scene().CreateObject("shop")->AddComponent<Shop>(action); }), HasSubstr("OnCreate"));
  }
}

TEST_F(Components, WhatADestructorHandsOutNeverReachesItsComponent) {
  Callback<> early;
  Callback<> late;
  const Handle<Shop> shop = scene().CreateObject("shop")->AddComponent<Shop>(nullptr, [&](Shop& dying) {
    late = {&dying, &Shop::Sell};
    dying.SellLater().Forget();
    EXPECT_FALSE(Handle(&dying));
  });
  early = {shop.get(), &Shop::Sell};
  shop->Destroy();
  Advance(2s);
  late();
  EXPECT_TRUE(late == early) << "a destructor can remove its listener";
  EXPECT_THAT(log->errors(), ElementsAre(HasSubstr("OnDestroy")));
}

TEST_F(Components, OnlyANewOneCanBeAdded) {
  const auto destroyed = std::make_shared<Probe>(&events);
  destroyed->Destroy();
  const Handle<Probe> added = Add();
  EXPECT_THROW(added->object().AddComponent(destroyed), std::logic_error);
  EXPECT_THROW(added->object().AddComponent(added->shared_from_this()), std::logic_error);
}

TEST_F(Components, HostMessagesGoByObjectAndMethodName) {
  Add()->actions["bad"] = [] { throw std::runtime_error("refused"); };
  scene().DeliverHostMessage("probe", "Say", "hello");
  scene().DeliverHostMessage("probe", "Say", "bad");
  scene().DeliverHostMessage("probe", "Shout", "hello");
  scene().DeliverHostMessage("nobody", "Say", "hello");
  EXPECT_THAT(events, Contains("hello").Times(1));
  EXPECT_THAT(log->exceptions(), ElementsAre("refused"));
  EXPECT_THAT(log->errors(), ElementsAre(HasSubstr("Shout"), HasSubstr("nobody")));
}

TEST_F(Components, WhatALastCallbackStartsEndsWithTheEngine) {
  std::weak_ptr<Component> latecomer;
  Add()->actions["destroy"] = [&] {
    const Handle<Probe> probe = Engine::Current().scene().CreateObject("late")->AddComponent<Probe>(&events);
    probe->StartRoutine(probe->Ticks());
    probe->Late().Forget();
    latecomer = probe->weak_from_this();
  };
  Shutdown();
  EXPECT_THAT(events, Contains("tick"));
  EXPECT_TRUE(latecomer.expired());
}

}  // namespace
}  // namespace storyshell
