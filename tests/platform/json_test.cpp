#include "platform/json/json_record.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

TEST(JsonText, KeepsOrderAndExactIntegers) {
  const std::string text = R"({"z":9223372036854775807,"a":-9223372036854775808,"m":[1.5,"汉",{}]})";
  EXPECT_EQ(ToCompact(ParseJson(text)), text);
}

TEST(JsonText, AWideObjectStillFindsErasesAndCopies) {
  Json object;
  for (int i = 99; i >= 0; --i) object[std::to_string(i)] = i;
  const Json& kept = object["98"];
  object.erase("99");
  object["99"] = "again";
  const Json copy = object;
  EXPECT_EQ(&kept, &object["98"]);
  object.clear();
  EXPECT_EQ(copy.size(), 100);
  EXPECT_EQ(copy.begin().key(), "98");
  EXPECT_EQ(copy.back(), "again");
  EXPECT_EQ(Member(copy, "42"), 42);
}

TEST(JsonText, HasATextFormForEveryKind) {
  for (const auto& [json, text] : {std::pair{R"("a\"b")", "a\"b"},
                                   {"null", ""},
                                   {"true", "True"},
                                   {"false", "False"},
                                   {"-7", "-7"},
                                   {R"({"a":[1]})", "{\n  \"a\": [\n    1\n  ]\n}"}}) {
    EXPECT_EQ(ToText(ParseJson(json)), text);
  }
  EXPECT_EQ(ToCompact(Json("a\xFF")), "\"a\uFFFD\"");
}

TEST(JsonText, RefusesBadInputWithoutQuotingIt) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_NO_THROW(ParseJson(nested(kMaxJsonDepth)));
  for (const std::string& text : std::vector<std::string>{
           "", nested(kMaxJsonDepth + 1), nested(200'000), "{} x", "1e999", {"{}\0x", 4}, "\"\xFF\""}) {
    EXPECT_THROW(ParseJson(text), JsonError) << text.substr(0, 20);
  }
  EXPECT_THAT(ErrorOf([] { ParseJson(R"({"a": "secret)"); }), Not(HasSubstr("secret")));
}

TEST(JsonText, ConvertsToIntegersOnlyWhatFits) {
  for (const auto& [json, number] : {std::pair{"\" +12 \"", 12}, {"true", 1}, {"2.5", 2}, {"-2147483648", INT32_MIN}}) {
    EXPECT_EQ(ToInt32(ParseJson(json)), number);
  }
  for (const char* json : {"null", "[]", "\"1x\"", "\"\"", "\"+-1\"", "9223372036854775808", "1e19"}) {
    EXPECT_THROW(ToInt64(ParseJson(json)), JsonError) << json;
  }
  EXPECT_THROW(ToInt32(Json(2147483648)), JsonError);
}

TEST(JsonRefs, ShareEditsAndNeverDangle) {
  const JsonRef root(ParseJson(R"({"a": [{"b": 1}]})"));
  const JsonRef inner = root.Inner(Json::json_pointer("/a/0"));
  inner["b"] = 2;
  EXPECT_EQ(ToCompact(*root), R"({"a":[{"b":2}]})");
  root["a"] = 0;
  EXPECT_THROW(*inner, JsonError);
  EXPECT_THROW(*JsonRef(), JsonError);
}

struct Item {
  std::int32_t count = 7;
  NullableText name = "unnamed";
  STORYSHELL_JSON_FIELDS(count, name)
};

struct Box {
  std::vector<Item> items;
  Bytes picture;
  bool open = false;
  float weight = 0.5;
  STORYSHELL_JSON_FIELDS(items, picture, open, weight)
};

TEST(JsonRecords, RoundTripWithDefaultsForWhatIsAbsent) {
  const auto box = FromJson<Box>(ParseJson(R"({"extra":1,"picture":"AQI=","items":[{"count":"3","name":null},{}]})"));
  EXPECT_EQ(ToCompact(ToJson(box)),
            R"({"items":[{"count":3,"name":null},{"count":7,"name":"unnamed"}],"picture":"AQI=","open":false,)"
            R"("weight":0.5})");
  for (const char* json :
       {"[]", R"({"items":{}})", R"({"items":[{"count":1e10}]})", R"({"items":[{"name":[]}]})",
        R"({"items":[{"count":"x"}]})", R"({"picture":"?"})", R"({"weight":[]})", R"({"weight":1e300})"}) {
    EXPECT_THROW(FromJson<Box>(ParseJson(json)), JsonError) << json;
  }
}

}  // namespace
}  // namespace storyshell
