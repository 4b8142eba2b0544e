#include "platform/crypto/base64.h"
#include "platform/packages/manifest.h"
#include "platform/storage/files.h"
#include "tests/apps/command.h"
#include "tests/support/engine_test.h"

namespace storyshell {
namespace {

namespace fs = std::filesystem;

class Pack : public testing::Test {
 protected:
  CommandResult Shell(std::string_view command) { return RunCommand(folder.path(), command); }

  const TempFolder folder;
  const std::string public_key = Shell("mkdir in && storyshell-pack new-key key.pem").output;
};

TEST_F(Pack, PublishesAFolderThatThePrintedKeyVerifies) {
  const CommandResult result = Shell(
      "mkdir in/lines in/.git && printf abc >in/lines/a.txt && touch in/empty in/.hidden in/.git/config && "
      "storyshell-pack publish in/ out --key key.pem --version 1.2");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(folder / "out/DefaultPackage.version"), ToBytes("1.2"));
  const Manifest manifest =
      OpenManifest(AsText(ReadFile(folder / "out/DefaultPackage_1.2.manifest")), DecodeBase64(public_key));
  EXPECT_THAT(manifest.assets, ElementsAre(testing::Key("empty"), testing::Key("lines/a.txt")));
  EXPECT_EQ(ReadFile(folder / "out/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.asset"),
            ToBytes("abc"));
}

TEST_F(Pack, KeepsAKeyPrivateAndNeverOverwritesIt) {
  const Bytes key = ReadFile(folder / "key.pem");
  EXPECT_EQ(fs::status(folder / "key.pem").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Shell("storyshell-pack new-key key.pem").status, 1);
  EXPECT_EQ(ReadFile(folder / "key.pem"), key);
}

TEST_F(Pack, LeavesNoKeyWhosePublicHalfWasNotPrinted) {
  for (const char* output : {">/dev/full", ">&-"}) {
    EXPECT_EQ(Shell(Concat("storyshell-pack new-key lost.pem ", output)).status, 1) << output;
    EXPECT_FALSE(exists(folder / "lost.pem"));
  }
}

TEST_F(Pack, RefusesWhatWouldNotLoadOrWouldLeakTheKey) {
  for (const auto& [preparation, arguments, error] : {
           std::tuple{"echo x >in/a.png", "in out --key key.pem --version 1", "a.png"},
           {R"(echo '{"textures":{"t":{"texture":"b.png"}}}' >in/a.material)", "in out --key key.pem --version 1",
            "b.png"},
           {"cp key.pem in/copy", "in out --key key.pem --version 1", R"("copy" holds the signing key)"},
           {"ln -s ../key.pem in", "in out --key in/key.pem --version 1", R"("key.pem" holds the signing key)"},
           {"(cat key.pem; echo) >in/longer", "in out --key key.pem --version 1", R"("longer" holds the signing)"},
           {"sed 's/$/\\r/' key.pem >in/crlf", "in out --key key.pem --version 1", R"("crlf" holds the signing)"},
           {"sed -n 2p key.pem >in/line", "in out --key key.pem --version 1", R"("line" holds the signing)"},
           {"sed -n 2p key.pem | base64 -d >in/der", "in out --key key.pem --version 1", R"("der" holds the signing)"},
           {"sed -n 2p key.pem | base64 -d | tail -c 32 >in/raw", "in out --key key.pem --version 1",
            R"("raw" holds the signing)"},
           {"iconv -f UTF-8 -t UTF-16 key.pem >in/utf16", "in out --key key.pem --version 1",
            R"("utf16" holds the signing)"},
           {"sed -n 2p key.pem | base64 -d | tail -c 32 | base64 >in/raw64", "in out --key key.pem --version 1",
            R"("raw64" holds the signing)"},
           {"sed -n 2p key.pem | base64 -d | tail -c 32 | od -An -tx1 | tr -d ' \\n' >in/hex",
            "in out --key key.pem --version 1", R"("hex" holds the signing)"},
           {R"(printf 'x\n-----BEGIN EC PRIVATE KEY-----\nMHcC\n' >in/other)", "in out --key key.pem --version 1",
            R"("other" holds a private key)"},
           {"mkfifo in/pipe", "in out --key key.pem --version 1", "in/pipe is not a regular file"},
           {"ln -s /dev/zero in/zero", "in out --key key.pem --version 1", "in/zero is not a regular file"},
           {"mkfifo pipe.pem", "in out --key pipe.pem --version 1", "pipe.pem is not a regular file"},
           {"true", "in in/out --key key.pem --version 1", "the output must lie outside"},
           {"ln -s ../out in/link", "in out --key key.pem --version 1",
            R"(the output must lie outside the source folder, and "link")"},
           {"true", "in out --key key.pem --version ../1", "the version must be"},
           {"echo x >bad.pem", "in out --key bad.pem --version 1", "not an Ed25519 private key"},
       }) {
    const CommandResult result =
        Shell(Concat("rm -rf in/* out pipe.pem; ", preparation, "; storyshell-pack publish ", arguments));
    EXPECT_EQ(result.status, 1) << arguments;
    EXPECT_THAT(result.output, HasSubstr(error));
    EXPECT_FALSE(exists(folder / "out/DefaultPackage.version"));
  }
}

}  // namespace
}  // namespace storyshell
