/*
 * Writes settings as JSON to app.json in a temporary folder, loads them, and checks the values,
 * the defaults and the wording of errors.
 */
#include "platform/storage/files.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

class SettingsFile : public testing::Test {
 protected:
  Settings Load(std::string_view text) {
    WriteFileAtomically(folder / "app.json", AsBytes(text));
    return LoadSettings(folder / "app.json");
  }

  TempFolder folder;
};

TEST_F(SettingsFile, ResolvesFoldersAgainstItsOwn) {
  const Settings settings = Load(R"({"assetHost":"h:1","cacheFolder":"/c","cipherPairs":[{"key":"k","iv":"i"}]})");
  EXPECT_EQ(settings.asset_host, "h:1");
  EXPECT_EQ(settings.cipher_pairs.at(0).iv, "i");
  EXPECT_EQ(settings.cache_folder, "/c");
  // The text names no data folder, so it defaults to "data" beside app.json, while the absolute
  // "/c" stands as given and an absent CA file stays empty.
  EXPECT_EQ(settings.data_folder, folder / "data");
  EXPECT_EQ(settings.ca_file, "");
}

TEST_F(SettingsFile, NamesWhatIsWrong) {
  EXPECT_THAT(ErrorOf([&] { LoadSettings(folder / "absent.json"); }), HasSubstr("absent.json: No such file"));
  for (const auto& [text, fault] : {std::pair{"{", "malformed JSON"},
                                    {"[]", "not an object"},
                                    {R"({"asetHost":""})", "unknown key \"asetHost\""},
                                    {R"({"assetHost":1})", "\"assetHost\" must be a text"},
                                    {R"({"cipherPairs":[{"key":"k"}]})", "cipherPairs"}}) {
    // Every message must name the file as well as the fault; the last text fails for want of an
    // iv.
    EXPECT_THAT(ErrorOf([&] { Load(text); }), AllOf(HasSubstr("app.json"), HasSubstr(fault)));
  }
}

}  // namespace
}  // namespace storyshell
