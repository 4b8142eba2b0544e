#include "platform/storage/files.h"
#include "platform/storage/preferences.h"
#include "tests/support/engine_test.h"
#include "tests/support/full_disk.h"

namespace storyshell {
namespace {

class Storage : public EngineTest {};

TEST_F(Storage, PreferencesLastAcrossRunsAndSurviveAFailedWrite) {
  engine().preferences().Set("seen", "old");
  {
    const FullDisk full;
    engine().preferences().Set("seen", std::string(1000, 'x'));
  }
  EXPECT_THAT(log->errors(), ElementsAre(StartsWith("the preferences were not saved")));
  Restart();
  EXPECT_EQ(engine().preferences().Get("seen"), "old");
  EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(engine().DataFolder())), 1);
}

TEST_F(Storage, CorruptPreferencesAreLoggedAndReadAsEmpty) {
  for (const char* content : {"{\"a\":", "[]", R"({"a":"1","b":2})"}) {
    WriteFileAtomically(folder / "preferences", AsBytes(content));
    EXPECT_EQ(Preferences(folder / "preferences").Get("a"), "");
  }
  EXPECT_THAT(log->errors(), SizeIs(3));
}

}  // namespace
}  // namespace storyshell
