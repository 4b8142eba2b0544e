/*
 * Checks what the download chain of version, manifest and asset refuses when FakeServices alters
 * one of the replies. Prepare runs the hot update up to an accepted manifest, and TextAt then
 * loads an asset, from the cache if it can. A manifest has to be signed and to name the package
 * and version asked for, and a file has to match its entry whether it comes from the network or
 * the cache. Refusals show as errors in the log or as the text of a PackageError.
 */
#include "platform/storage/files.h"
#include "tests/bootstrap/fake_services.h"

namespace storyshell {
namespace {

class DownloadSafety : public DownloadTest {
 protected:
  DownloadSafety() { Serve({{"a", "genuine"}}); }

  std::string ManifestOf(std::string package, std::string version, const SigningKey& key, std::string digest = "") {
    // The module list is "[]", two bytes long, which puts the "size":2 into the text that a test
    // alters after signing.
    Manifest manifest{std::move(package), std::move(version), {{kModuleListName, PackageFile::Of(AsBytes("[]"))}}};
    // The digest goes in as given, so a malformed one can carry a valid signature.
    if (!digest.empty()) manifest.assets["a"] = {1, std::move(digest)};
    return SignManifest(manifest, key);
  }

  // Cached files are named after their content, so the path is known before anything is
  // downloaded.
  const std::filesystem::path cached = folder / "cache" / kDefaultPackageName / FileNameOf("genuine");
};

TEST_F(DownloadSafety, OnlyTheSignedManifestOfThatPackageAndVersionIsAccepted) {
  const std::string good = ManifestOf(kDefaultPackageName, "v1", package_key);
  const auto prepare_with = [this](const std::string& manifest) {
    services->Tamper(".manifest", [manifest](HttpResponse& reply) { reply.body = manifest; });
    return Prepare();
  };
  // The first six have no valid signature over their text. The next two are properly signed but
  // belong to another package or version. The last is signed and named correctly, and its digest
  // has the usual 64 characters (3 + 61), so its length alone would not give it away.
  for (const auto& [manifest, reason] : std::vector<std::pair<std::string, std::string>>{
           {ManifestOf(kDefaultPackageName, "v1", SigningKey::Generate()), "not signed"},
           {ReplaceAll(good, R"("size":2)", R"("size":3)"), "not signed"},
           {good.substr(0, good.size() - 1), "not signed"},
           {good.substr(good.find('\n')), "not signed"},
           {"<html>\n</html>", "not signed"},
           {"", "not signed"},
           {ManifestOf(kUiPackageName, "v1", package_key), "that of UiPackage v1"},
           {ManifestOf(kDefaultPackageName, "v0", package_key), "that of DefaultPackage v0"},
           {ManifestOf(kDefaultPackageName, "v1", package_key, "../" + std::string(61, 'a')), "malformed"},
       }) {
    EXPECT_FALSE(prepare_with(manifest)) << manifest;
    EXPECT_THAT(log->errors(), ElementsAre(AllOf(StartsWith("项目资源包初始化失败："), HasSubstr(reason)),
                                           HasSubstr("has no manifest")));
  }
  EXPECT_EQ(services->CountOf(".asset"), 0);
  // Goes through the same replacement as the refused ones, so the refusals come from the content
  // and not from the tampering itself.
  EXPECT_TRUE(prepare_with(good));
}

TEST_F(DownloadSafety, NothingIsAcceptedWithoutAPublicKey) {
  options.settings.package_public_key.clear();
  Restart();
  EXPECT_FALSE(Prepare());
  EXPECT_THAT(log->errors(), ElementsAre(AllOf(StartsWith("资源包初始化失败："), HasSubstr("packagePublicKey")),
                                         "项目资源包初始化失败：为空"));
  EXPECT_THAT(services->requests, IsEmpty());
}

TEST_F(DownloadSafety, AVersionCannotSteerAnAddress) {
  for (const std::string& version : {std::string("../v1"), std::string("v1?"), std::string(65, 'v'), std::string()}) {
    services->Tamper(".version", [version](HttpResponse& reply) { reply.body = version; });
    EXPECT_FALSE(Prepare()) << version;
  }
  EXPECT_EQ(services->CountOf(".manifest"), 0);
  // A line end after the version is tolerated: "v1\r\n" still counts as v1.
  services->Tamper(".version", [](HttpResponse& reply) { reply.body += "\r\n"; });
  EXPECT_TRUE(Prepare());
}

TEST_F(DownloadSafety, AFileThatDoesNotMatchIsRefusedAndNotCached) {
  ASSERT_TRUE(Prepare());
  // The first body has the right length, so its content alone gives it away; the others are too
  // short, too long or empty.
  for (const char* body : {"Genuine", "genuin", "genuine!", ""}) {
    services->Tamper(".asset", [body](HttpResponse& reply) { reply.body = body; });
    EXPECT_THAT(TextAt("a"), HasSubstr("does not match")) << body;
    EXPECT_FALSE(exists(cached));
  }
  services->Tamper("", {});
  EXPECT_EQ(TextAt("a"), "genuine");
  EXPECT_TRUE(exists(cached));
}

TEST_F(DownloadSafety, ADamagedCacheEntryIsFetchedAgain) {
  std::filesystem::create_directories(cached.parent_path());
  // The download count adds up over the rounds: an intact entry needs none, and each damaged one
  // adds a single fetch. "Genuine" has the right size and is still found out.
  for (const auto& [entry, downloads] : {std::pair{"genuine", 0}, {"Genuine", 1}, {"gen", 2}}) {
    WriteFileAtomically(cached, AsBytes(entry));
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(TextAt("a"), "genuine");
    EXPECT_EQ(services->CountOf(FileNameOf("genuine")), downloads);
    EXPECT_EQ(ReadFile(cached), ToBytes("genuine"));
  }
}

TEST_F(DownloadSafety, ALinkInTheCacheCannotSteerAWrite) {
  ASSERT_TRUE(Prepare());
  // The link points to a file that does not exist, so a write that followed it would create
  // "elsewhere".
  create_symlink(folder / "elsewhere", cached);
  EXPECT_EQ(TextAt("a"), "genuine");
  EXPECT_FALSE(exists(folder / "elsewhere"));
}

TEST_F(DownloadSafety, ACacheThatCannotBeWrittenDoesNotStopTheStory) {
  WriteFileAtomically(folder / "cache", AsBytes("a file where the folder should be"));
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(TextAt("a"), "genuine");
  EXPECT_THAT(log->warnings().back(), StartsWith("cannot cache"));
}

TEST(ManifestText, IsRefusedUnlessWellFormed) {
  const std::string good = Concat(R"({"format":1,"package":"P","version":"1","assets":{"a":{"size":7,"sha256":")",
                                  std::string(64, 'c'), R"("}}})");
  EXPECT_EQ(ParseManifest(good).assets.at("a").size, 7);
  // Each pair breaks one rule in a text that is otherwise good. Changing cc" to c" shortens the
  // digest from 64 characters to 63, and dropping one brace leaves the JSON unclosed.
  for (const auto& [from, to] : {std::pair{R"("format":1)", R"("format":2)"},
                                 {R"("P")", R"("..")"},
                                 {R"("version")", R"("other")"},
                                 {R"("assets")", R"("other")"},
                                 {":7", ":-7"},
                                 {":7", R"(:"seven")"},
                                 {R"(cc")", R"(c")"},
                                 {"}}}", "}}"}}) {
    EXPECT_THROW(ParseManifest(ReplaceAll(good, from, to)), PackageError) << to;
  }
}

}  // namespace
}  // namespace storyshell
