/*
 * Checks which observers the record cache tells of a change, and how its key values and role token
 * end when a scene loads.
 */
#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class Cache : public GameTest {};

TEST_F(Cache, TellsTheFirstRegisteredObjectOfTheVeryRecordStored) {
  const auto first = Observe("R");
  const auto second = Observe("R");
  const JsonRef record = MakeRecord("{}", 1);
  // Stored without telling anyone: the first observer's list holds only the record given to Add.
  Records().LocalDataAdd("R", MakeRecord("{}", 0));
  Records().Add("R", record);
  EXPECT_EQ(Records().Get("R"), record);
  EXPECT_THAT(first->changes, ElementsAre(record));
  EXPECT_THAT(second->changes, IsEmpty());

  Records().Remove("R");
  // Removing a name that is no longer there is allowed.
  Records().Remove("R");
  EXPECT_FALSE(Records().Get("R"));
}

TEST_F(Cache, KeyValuesTellNeverSetFromNullAndEndWithTheComponent) {
  Records().AddKeyValue("null", std::nullopt);
  // A value stored as null reads back as no value, a key never set as an empty text.
  EXPECT_EQ(Records().GetKeyValue("null"), std::nullopt);
  EXPECT_EQ(Records().GetKeyValue("never"), "");
  EXPECT_EQ(RoleToken(), kToken);
  scene().Load();
  EXPECT_EQ(RoleToken(), "");
}

}  // namespace
}  // namespace storyshell
