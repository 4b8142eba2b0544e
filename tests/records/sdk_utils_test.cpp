/*
 * Exercises the functions that edit a record's content by path, and the splitting of the paths
 * themselves. Each edit reads the content from a record, changes it and returns the new content as
 * text, leaving the record alone; the tests compact that text before comparing it. RunningContent
 * keeps the content between edits instead, and is held to the same results as the one-shot
 * functions called in a chain. Paths that lead nowhere are mostly reported in the log, while
 * malformed paths and unreadable contents throw.
 */
#include "records/sdk_utils.h"

#include "tests/support/game_test.h"

namespace storyshell {
namespace {

class ContentEdits : public EngineTest {
 protected:
  // The content is itself JSON kept as a string, so an edit has to parse it first.
  static Json Record(std::string_view content) { return {{"bizContent", content}}; }
};

TEST_F(ContentEdits, SetReplacesInPlaceOrMakesATopLevelKey) {
  // The first number is 2^53 + 1, which a double cannot hold, so it shows whether numbers that are
  // not edited survive.
  const Json record = Record(R"({"z":9007199254740993,"a":{"b":[1,{"名 $*":2}]},"m":0.1})");
  // In the last two rows the path is not found, and the whole path becomes one top-level key.
  // Index 2 of a two-element array is not an append.
  for (const auto& [path, edited] : {
           std::pair{"a.b[1].名 $*", R"({"z":9007199254740993,"a":{"b":[1,{"名 $*":7}]},"m":0.1})"},
           {"a", R"({"z":9007199254740993,"a":7,"m":0.1})"},
           {"a.b[2]", R"({"z":9007199254740993,"a":{"b":[1,{"名 $*":2}]},"m":0.1,"a.b[2]":7})"},
           {"m.x", R"({"z":9007199254740993,"a":{"b":[1,{"名 $*":2}]},"m":0.1,"m.x":7})"},
       }) {
    EXPECT_EQ(Compacted(SdkUtils::SetDeepObj(record, path, 7)), edited);
  }
  EXPECT_THAT(log->console(), ElementsAre("Path 'a.b[2]' not found in JSON.", "Path 'm.x' not found in JSON."));
  // The content may also be given as JSON rather than text, and its root may be an array. The
  // result is indented by two spaces.
  EXPECT_EQ(SdkUtils::SetDeepObj({{"bizContent", {{1, 2}}}}, "[0][1]", nullptr), "[\n  [\n    1,\n    null\n  ]\n]");
}

TEST_F(ContentEdits, OnlyTheTextFormOfSetDefaultLogs) {
  UseTestEnvironment();
  EXPECT_EQ(Compacted(SdkUtils::SetDeepObjDefault(R"({"a":1})", "a", Json(2))), R"({"a":2})");
  EXPECT_EQ(Compacted(SdkUtils::SetDeepObjDefault(R"({"a":1})", "a", nullptr)), R"({"a":null})");
  // A C string picks the text form, which stores "2" as a string and logs. The typed null below
  // picks that form too, while the bare nullptr above does not.
  const std::string edited = SdkUtils::SetDeepObjDefault(ParseJson(R"({"a":1})"), "a", "2");
  EXPECT_EQ(Compacted(edited), R"({"a":"2"})");
  const std::string nulled = SdkUtils::SetDeepObjDefault(R"({"a":1})", "a", static_cast<const char*>(nullptr));
  EXPECT_EQ(Compacted(nulled), R"({"a":null})");
  EXPECT_THAT(log->infos(), ElementsAre("current:" + edited, "current:" + nulled));
}

TEST_F(ContentEdits, MalformedPathsAndContentsAreErrors) {
  // The last index is too large for any integer type in use and must be refused, not wrapped
  // round.
  for (const char* path : {"", ".a", "a.", "a..b", "a[", "a[]", "a[-1]", "a[x]", "a[1", "a]", "a[0]b", "a.[0]", "['a']",
                           "a[99999999999999999999]"}) {
    EXPECT_THAT(ErrorOf([&] { SdkUtils::GetDeepObj(Record("{}"), path); }), StartsWith("malformed path")) << path;
  }
  // In turn: no content at all, broken text, empty text, an array that cannot take a key, and
  // null.
  for (const Json& record : {Json::object(), Record("{"), Record(""), Record("[]"), Record("null")}) {
    EXPECT_THROW(SdkUtils::SetDeepObj(record, "a", 1), JsonError) << ToCompact(record);
  }
}

TEST_F(ContentEdits, AnEditThatCouldNotBeReadAgainIsRefused) {
  // Builds arrays inside one another: two levels give [[]].
  const auto nested = [](int levels) { return ParseJson(std::string(levels, '[') + std::string(levels, ']')); };
  const Json record = Record(R"({"list":[]})");
  // The content object adds one level, so a value may have one less than the limit. Inside the
  // list, two lines on, there are two levels around it and the same value is too deep.
  EXPECT_NO_THROW(ParseJson(SdkUtils::SetDeepObj(record, "list", nested(kMaxJsonDepth - 1))));
  EXPECT_THROW(SdkUtils::SetDeepObj(record, "list", nested(kMaxJsonDepth)), JsonError);
  EXPECT_THROW(SdkUtils::AddValueAtIndex(record, "list", 0, nested(kMaxJsonDepth - 1)), JsonError);
}

TEST_F(ContentEdits, ARunningContentGivesWhatEachEditWouldGiveTheTextOfTheOneBefore) {
  const Json record = Record(R"({"a":{"b":[1,2]},"m":0.1})");
  RunningContent content(record);
  std::string expected;
  for (const auto& [path, value] : std::initializer_list<std::pair<const char*, Json>>{
           {"a.b[1]", 3}, {"c", {{"d", 1}}}, {"c.d", {1, "二"}}, {"c.d[1]", nullptr}, {"a", 0.5}}) {
    // Only the first edit starts from the record. Each later one starts from the text the previous
    // one returned.
    expected = expected.empty() ? SdkUtils::SetDeepObj(record, path, value)
                                : SdkUtils::SetDeepObjDefault(Json(expected), path, value);
    content.Set(path, value);
    EXPECT_EQ(content.text(), expected) << path;
  }
  // One missing path, logged twice: by the one-shot function and by the running content.
  EXPECT_THAT(log->console(), ElementsAre("Path 'c' not found in JSON.", "Path 'c' not found in JSON."));

  // Wherever an edit puts its value, the content stays readable.
  const auto nested = [](int levels) { return ParseJson(std::string(levels, '[') + std::string(levels, ']')); };
  for (const auto& [path, levels, readable] : {std::tuple{"list", kMaxJsonDepth - 1, true},
                                               {"list[0]", kMaxJsonDepth - 2, true},
                                               {"list[0]", kMaxJsonDepth - 1, false},
                                               {"x", kMaxJsonDepth - 1, true},
                                               {"x", kMaxJsonDepth, false}}) {
    RunningContent deep(Record(R"({"list":[]})"));
    // Fills the list to the greatest depth allowed, which also makes the element list[0] exist for
    // the rows that replace it.
    deep.Set("list", nested(kMaxJsonDepth - 1));
    if (readable) {
      deep.Set(path, nested(levels));
      EXPECT_NO_THROW(ParseJson(deep.text())) << path << levels;
    } else {
      EXPECT_THROW(deep.Set(path, nested(levels)), JsonError) << path << levels;
    }
  }
}

TEST_F(ContentEdits, RemovePropertyWalksSegmentsAndSaysWhereItStopped) {
  UseTestEnvironment();
  const std::string content = R"({"a":{"b":1},"b":2,"list":[{"n":1},{"n":2}]})";
  // Here array positions are plain segments between dots, and brackets or spaces around a number
  // are ignored.
  for (const auto& [path, edited] : {std::pair{"a.b", R"({"a":{},"b":2,"list":[{"n":1},{"n":2}]})"},
                                     {"list.1.n", R"({"a":{"b":1},"b":2,"list":[{"n":1},{}]})"},
                                     {"list.[[ 0 ]].n", R"({"a":{"b":1},"b":2,"list":[{},{"n":2}]})"}}) {
    EXPECT_EQ(Compacted(SdkUtils::RemoveProperty(Record(content), path)), edited);
  }
  // A bracket after a name is taken as part of the name, so list[1] is not found. The last segment
  // must name an object's property, so list.0 removes no element.
  for (const auto& [path, line] : {std::pair{"list[1].n", "Property 'list[1]' not found in JSON object."},
                                   {"list.2.n", "Invalid JSON format. Expected JSON object or array at '2'."},
                                   {"b.c.d", "Invalid JSON format. Expected JSON object or array."},
                                   {"list.0", "Property '0' not found in JSON object."}}) {
    EXPECT_EQ(Compacted(SdkUtils::RemoveProperty(Record(content), path)), content);
    EXPECT_THAT(log->infos(), Contains(line));
  }
  EXPECT_EQ(SdkUtils::RemoveProperty(Record("[]"), "a"), "[]");
  EXPECT_THAT(log->infos(), Contains("ERROR"));
}

TEST_F(ContentEdits, ArraysGrowAndShrinkOnlyWithinTheirBounds) {
  const Json record = Record(R"({"l":[1,2]})");
  // An index equal to the length appends. So does 999999, although 3 is refused below.
  for (const auto& [index, edited] :
       {std::pair{0, R"({"l":[9,1,2]})"}, {2, R"({"l":[1,2,9]})"}, {999999, R"({"l":[1,2,9]})"}}) {
    EXPECT_EQ(Compacted(SdkUtils::AddValueAtIndex(record, "l", index, 9)), edited);
  }
  // For a bad index adding throws, but removing only logs and returns the content as it was.
  for (const int index : {-1, 3}) {
    EXPECT_THROW(SdkUtils::AddValueAtIndex(record, "l", index, 9), std::out_of_range);
    EXPECT_EQ(Compacted(SdkUtils::RemoveValueAtIndex(record, "l", index)), R"({"l":[1,2]})");
  }
  EXPECT_EQ(Compacted(SdkUtils::RemoveValueAtIndex(record, "l", 0)), R"({"l":[2]})");
  // On a target that is not an array it is the other way round: removing throws and adding logs.
  EXPECT_THROW(SdkUtils::RemoveValueAtIndex(record, "l[0]", 0), JsonError);
  EXPECT_EQ(Compacted(SdkUtils::AddValueAtIndex(record, "l[0]", 0, 9)), R"({"l":[1,2]})");
  const std::string out_of_bounds = "Path 'l' not found or index out of bounds in JSON.";
  EXPECT_THAT(log->console(),
              ElementsAre(out_of_bounds, out_of_bounds, "Path 'l[0]' not found or not an array in JSON."));
}

TEST(RecordPaths, SplitAtTheFirstDot) {
  // Only the first dot separates, so "a..b" leaves ".b" as the second half. Without a dot the
  // second half is empty.
  for (const auto& [text, halves] : {std::pair{"a.b.c", "a|b.c"}, {"a", "a|"}, {".x", "|x"}, {"a..b", "a|.b"}}) {
    const RecordPath path = SdkUtils::AnalyzeStr(text);
    EXPECT_EQ(path.bizFields + "|" + path.bizContentKey, halves);
  }
  // A path that starts with a bracket yields an empty first segment.
  EXPECT_THAT(SdkUtils::BasePath("[0].b[2].c"), ElementsAre("", "0", "b", "2", "c"));
  EXPECT_THAT(SdkUtils::BasePath(""), IsEmpty());
}

}  // namespace
}  // namespace storyshell
