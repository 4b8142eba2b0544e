/*
 * Checks the life of singleton components, and when the logger evaluates its arguments. An
 * instance appears on first use and goes with its scene, and a second one gives way to the first.
 */
#include "bootstrap/story_holders.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

class Singletons : public EngineTest {};

TEST_F(Singletons, AreCreatedOnFirstUseAndAgainAfterASceneChange) {
  EXPECT_EQ(UserInfoManager::Existing(), nullptr);
  UserInfoManager::instance().Init(1, 2, 3);
  EXPECT_EQ(UserInfoManager::instance().sessionId, 3);
  EXPECT_EQ(UserInfoManager::instance().object().name, "UserInfoManager (Singleton)");
  scene().Load();
  EXPECT_EQ(UserInfoManager::instance().sessionId, 0);
}

TEST_F(Singletons, ASecondOneDestroysItselfButNotItsObject) {
  UseTestEnvironment();
  const Handle<RemoveDevConsole> first = AddToNewObject<RemoveDevConsole>();
  const Handle<SceneObject> other = scene().CreateObject("other");
  // The duplicate is gone when AddComponent returns, so the handle is empty, but "other" lives on.
  EXPECT_FALSE(other->AddComponent<RemoveDevConsole>());
  EXPECT_THAT(log->warnings(), ElementsAre("试图实例化第二个 RemoveDevConsole 单例, 将销毁当前实例!"));

  // Destroys the whole object of the first instance, which empties the handle to it.
  RemoveDevConsole::instance().DestroyDevConsole();
  EXPECT_FALSE(first);
  EXPECT_TRUE(other);
}

TEST_F(Singletons, TheLoggerBuildsNoTextOutsideTheTestEnvironment) {
  // Counts the calls of the text builders. It is still 0 after the first write_all, so the second
  // logs 1 and 2.
  int built = 0;
  const auto write_all = [&] {
    Logger::Log("info ", [&] { return ++built; });
    Logger::LogWarning("warning ", [&] { return ++built; });
    // Errors are written in either environment. The empty JsonRef and NullableText add nothing to
    // the text.
    Logger::LogError("error ", true, ' ', Json("text"), JsonRef(), NullableText());
  };
  write_all();
  EXPECT_EQ(log->text(), "error True text\n");
  UseTestEnvironment();
  write_all();
  EXPECT_EQ(log->text(), "info 1\nwarning 2\nerror True text\n");
}

}  // namespace
}  // namespace storyshell
