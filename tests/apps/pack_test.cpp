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

// What a default package needs to launch.
const std::string kLaunchable =
    Concat(R"(echo '["AvgDefault.dll"]' >in/AotDllNameList && cp ')", ECHO_STORY, "' in/AvgDefault.dll");

TEST_F(Pack, PublishesAFolderThatThePrintedKeyVerifies) {
  const CommandResult result = Shell(
      Concat(kLaunchable,
             " && mkdir in/lines in/.git && printf abc >in/lines/a.txt && touch in/empty in/.hidden in/.git/config && "
             "storyshell-pack publish in/ out --key key.pem --version 1.2"));
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(folder / "out/DefaultPackage.version"), ToBytes("1.2"));
  const Manifest manifest =
      OpenManifest(AsText(ReadFile(folder / "out/DefaultPackage_1.2.manifest")), DecodeBase64(public_key));
  EXPECT_THAT(manifest.assets, ElementsAre(testing::Key("AotDllNameList"), testing::Key("AvgDefault.dll"),
                                           testing::Key("empty"), testing::Key("lines/a.txt")));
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
  for (
      const auto& [preparation, arguments, error] : {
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
          {"openssl ecparam -genkey -name prime256v1 -noout >in/ec", "in out --key key.pem --version 1",
           R"("ec" holds a private key)"},
          {"(printf 'ELF'; openssl genpkey -algorithm ed25519) >in/text.so", "in out --key key.pem --version 1",
           R"("text.so" holds a private key)"},
          {"(openssl genpkey -algorithm ed25519; printf '\\0') >in/nul", "in out --key key.pem --version 1",
           R"("nul" holds a private key)"},
          {"(openssl genpkey -algorithm ed25519; head -c 2000000 /dev/zero) >in/padded.bin",
           "in out --key key.pem --version 1", R"("padded.bin" holds a private key)"},
          {"(head -c 1048500 /dev/zero | tr '\\0' a; openssl genpkey -algorithm ed25519) >in/late.txt",
           "in out --key key.pem --version 1", R"("late.txt" holds a private key)"},
          {"openssl genpkey -algorithm ec -pkeyopt ec_paramgen_curve:P-256 | head -n -1 >in/no-end",
           "in out --key key.pem --version 1", R"("no-end" holds a private key)"},
          {"(printf '\\377\\376'; openssl genpkey -algorithm ed25519 | iconv -t UTF-16LE) >in/utf16.txt",
           "in out --key key.pem --version 1", R"("utf16.txt" holds a private key)"},
          {R"(openssl genpkey -algorithm rsa | sed 's/.*/"&\\n" +/' >in/key.js)", "in out --key key.pem --version 1",
           R"("key.js" holds a private key)"},
          {"openssl genpkey -algorithm ed25519 | openssl pkcs8 -topk8 -passout pass:x >in/sealed",
           "in out --key key.pem --version 1", R"("sealed" holds a private key)"},
          {"openssl ecparam -genkey -name prime256v1 | openssl ec -aes128 -passout pass:x >in/old-sealed",
           "in out --key key.pem --version 1", R"("old-sealed" holds a private key)"},
          {R"(storyshell-pack new-key other.pem && awk '{printf "%s\\n", $0}' other.pem | sed 's/^/{"key": "/;s/$/"}/' >in/a.json)",
           "in out --key key.pem --version 1", R"("a.json" holds a private key)"},
          {"echo x >in/a.wav && echo y >in/b.jpg", "in out --key key.pem --version 1",
           R"(2 of the files are refused:)"},
          {"ln -s nowhere in/dangling", "in out --key key.pem --version 1",
           "since 1 of the files is refused:\n  \"dangling\" is a link to \"nowhere\", which cannot be followed: No "
           "such"},
          {"ln -s loop in/loop", "in out --key key.pem --version 1",
           R"("loop" is a link to "loop", which cannot be followed: Too many levels of symbolic links)"},
          {"mkdir in/d && ln -s .. in/d/up", "in out --key key.pem --version 1",
           R"("d/up" is a link to a folder that holds it)"},
          {"mkfifo in/pipe", "in out --key key.pem --version 1", "in/pipe is not a regular file"},
          {"ln -s /dev/zero in/zero", "in out --key key.pem --version 1", "in/zero is not a regular file"},
          {"mkfifo pipe.pem", "in out --key pipe.pem --version 1", "pipe.pem is not a regular file"},
          {"true", "in in/out --key key.pem --version 1", "the output must lie outside"},
          {"ln -s ../out in/link", "in out --key key.pem --version 1",
           R"(the output must lie outside the source folder, and "link")"},
          {"true", "in out --key key.pem --version ../1", "the version must be"},
          {"echo x >bad.pem", "in out --key bad.pem --version 1", "not an Ed25519 private key"},
      }) {
    const CommandResult result = Shell(Concat("rm -rf in/* out pipe.pem other.pem; ", kLaunchable, "; ", preparation,
                                              "; storyshell-pack publish ", arguments));
    EXPECT_EQ(result.status, 1) << arguments;
    EXPECT_THAT(result.output, HasSubstr(error));
    EXPECT_FALSE(exists(folder / "out/DefaultPackage.version"));
  }
}

TEST_F(Pack, PublishesWhatIsNoPrivateKeyToLeak) {
  const CommandResult result = Shell(Concat(kLaunchable, R"sh( &&
      echo "Paste the key after -----BEGIN PRIVATE KEY----- here." >in/note.txt &&
      printf 'const char* kBegin = "-----BEGIN RSA PRIVATE KEY-----";\n' >in/script.js &&
      printf '\0\1-----BEGIN PRIVATE KEY-----\0-----END PRIVATE KEY-----\0%%s\0' "$(head -c 300 key.pem)" >in/lib.so &&
      printf -- '-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n' >in/example.pem &&
      (printf '\177ELF\0'; openssl genpkey -algorithm ed25519) >in/embeds.so &&
      cp /usr/lib/*/libgnutls.so.30 in/ &&
      openssl genpkey -algorithm ed25519 -out other.pem && openssl pkey -in other.pem -pubout >in/public.pem &&
      openssl req -x509 -new -key other.pem -subj /CN=x -days 1 >in/certificate.pem &&
      storyshell-pack publish in out --key key.pem --version 1)sh"));
  EXPECT_EQ(result.status, 0) << result.output;
}

TEST_F(Pack, RefusesAPackageThatNoPlayerCouldLaunch) {
  // Byte 4 of an ELF file is its word size, 5 its byte order, and 18 and 19 its machine.
  const auto patched = [](int offset, std::string_view bytes) {
    return Concat(R"(printf ')", bytes, "' | dd of=in/AvgDefault.dll bs=1 seek=", offset, " conv=notrunc 2>/dev/null");
  };
  for (const auto& [preparation, error] : {
           std::pair<std::string, std::string>{"rm in/AotDllNameList",
                                               R"(the package has no text asset "AotDllNameList")"},
           {"echo '[' >in/AotDllNameList", R"("AotDllNameList" is not a JSON list of names)"},
           {R"(echo '["AvgDefault.dll", "a.dll"]' >in/AotDllNameList)", R"("a.dll")"},
           {R"(echo '["AvgDefault.dll", "a.png"]' >in/AotDllNameList)", R"("a.png")"},
           {R"(echo '["AvgDefault.dll", "Meta\u0000.dll"]' >in/AotDllNameList)", R"("Meta\u0000.dll")"},
           {R"(echo '[]' >in/AotDllNameList)", R"(does not name the code module "AvgDefault.dll")"},
           {"echo notelf >in/AvgDefault.dll",
            R"(the code module "AvgDefault.dll" would not load: the bytes are not a whole shared object)"},
           {patched(18, R"(\267\0)"), "it is built for AArch64, and this shell for x86-64"},
           {patched(4, R"(\1)"), "it is built for 32-bit code, and this shell for 64-bit code"},
           {patched(5, R"(\2)"), "it is built for big-endian code"},
           {"cp /usr/bin/true in/AvgDefault.dll", "it is a program, not a library"},
           {Concat("cp ", SHELL_LIBRARY, " in/AvgDefault.dll"), "it has no entry point: it lacks STORYSHELL_MODULE"},
       }) {
    const CommandResult result = Shell(Concat("rm -rf in/*; ", kLaunchable, "; ", preparation,
                                              "; storyshell-pack publish in out --key key.pem --version 1"));
    EXPECT_EQ(result.status, 1) << preparation;
    EXPECT_THAT(result.output, AllOf(HasSubstr("no player could launch the package"), HasSubstr(error)));
    EXPECT_FALSE(exists(folder / "out/DefaultPackage.version"));
  }
  EXPECT_EQ(Shell("storyshell-pack publish in out --package UiPackage --key key.pem --version 1").status, 0);
}

TEST_F(Pack, PublishesWhatAPlayerLaunches) {
  for (const std::string& preparation : {
           // A launch tells of each support library that does not load, and goes on.
           std::string(R"(echo '["AvgDefault.dll", "Meta.dll", "empty.so", "AotDllNameList"]' >in/AotDllNameList &&
               echo notelf >in/Meta.dll && touch in/empty.so)"),
           // Found through the older of the two tables by which a library's symbols are looked up.
           Concat("cp ", ECHO_STORY_SYSV_HASH, " in/AvgDefault.dll"),
       }) {
    const CommandResult result = Shell(Concat("rm -rf in/* out; ", kLaunchable, " && ", preparation,
                                              " && storyshell-pack publish in out --key key.pem --version 1"));
    EXPECT_EQ(result.status, 0) << preparation << '\n' << result.output;
  }
}

TEST_F(Pack, ReplacesADamagedContentFileOfTheRightSize) {
  const std::string content_file = Concat("out/", PackageFile::Of(AsBytes("[\"AvgDefault.dll\"]\n")).FileName());
  const std::string damage = Concat("echo '[\"AvgDefault.dlX\"]' >", content_file);
  // What a publish would have recorded, had the file been damaged in the tick in which the index was written.
  const std::string recorded_as_damaged =
      Concat("echo ", content_file.substr(4), " $(stat -c '%s %i %.9Y %.9Z' ", content_file,
             " | tr . ' ') >out/.publish-index && touch -d @$(stat -c %.9Z ", content_file, ") out/.publish-index");
  for (const std::string& preparation : {
           damage,
           Concat(damage, " && touch -d @946684800 ", content_file),  // the time that the publish gives it
           Concat(damage, " && ", recorded_as_damaged),
       }) {
    const CommandResult result =
        Shell(Concat("rm -rf out; ", kLaunchable, " && storyshell-pack publish in out --key key.pem --version 1 && ",
                     preparation, " && storyshell-pack publish in out --key key.pem --version 2"));
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(ReadFile(folder / content_file), ToBytes("[\"AvgDefault.dll\"]\n")) << preparation;
  }
}

TEST_F(Pack, RepublishesWithoutWritingWhatTheOutputHolds) {
  // The limit is in blocks of 512 bytes: a write past 1 MiB is refused, and ends the process.
  const CommandResult result = Shell(Concat(kLaunchable, R"sh( && head -c 3000000 /dev/urandom >in/large.bin &&
      cp in/large.bin in/copy.bin && storyshell-pack publish in out --key key.pem --version 1 &&
      (ulimit -f 2048 && storyshell-pack publish in out --key key.pem --version 2) &&
      printf x | dd of=in/large.bin bs=1 seek=1000 conv=notrunc 2>/dev/null &&
      storyshell-pack publish in out --key key.pem --version 3 && cmp in/large.bin out/$(sha256sum <in/large.bin | cut -c1-64).asset)sh"));
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_THAT(result.output, HasSubstr("Published DefaultPackage 3"));
}

TEST_F(Pack, TellsAFailureToWriteTheOutputOnceAndStops) {
  const std::string list_file = PackageFile::Of(AsBytes("[\"AvgDefault.dll\"]\n")).FileName();
  for (const auto& [preparation, error] : {
           std::pair{Concat("mkdir -p out/", list_file), Concat("cannot write out/", list_file, ": Is a directory\n")},
           // Past the limit, a write fails once the signal that it raises is ignored.
           {std::string(R"(for i in $(seq 100); do (echo $i; head -c 3000 /dev/zero) >in/$i.txt; done &&
                trap '' XFSZ && ulimit -f 1)"),
            ".asset: File too large\n"},
       }) {
    const CommandResult result = Shell(Concat("rm -rf in/* out; ", kLaunchable, " && ", preparation,
                                              " && storyshell-pack publish in out --key key.pem --version 1"));
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.output, AllOf(StartsWith("storyshell-pack: cannot write out/"), EndsWith(error)));
    EXPECT_EQ(std::ranges::count(result.output, '\n'), 1) << result.output;
    EXPECT_FALSE(exists(folder / "out/DefaultPackage.version"));
  }
}

TEST_F(Pack, ReplacesALinkAtTheVersionFileAndNotWhatItNames) {
  const CommandResult result =
      Shell(Concat(kLaunchable, R"sh( && mkdir out elsewhere && echo notes >elsewhere/notes.txt &&
      ln -s ../elsewhere/notes.txt out/DefaultPackage.version &&
      storyshell-pack publish in out --key key.pem --version 7)sh"));
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ReadFile(folder / "elsewhere/notes.txt"), ToBytes("notes\n"));
  EXPECT_FALSE(is_symlink(folder / "out/DefaultPackage.version"));
  EXPECT_EQ(ReadFile(folder / "out/DefaultPackage.version"), ToBytes("7"));
}

TEST_F(Pack, SaysThatItPublishedWhenItCannotPrintIt) {
  const CommandResult result =
      Shell(Concat(kLaunchable, " && storyshell-pack publish in out --key key.pem --version 1 >/dev/full"));
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.output, HasSubstr("published, but standard output: No space left on device"));
  EXPECT_EQ(ReadFile(folder / "out/DefaultPackage.version"), ToBytes("1"));
}

TEST_F(Pack, SaysNoMoreThanWhatHappenedToAFileRewrittenWhileItWasRead) {
  const CommandResult result = Shell(Concat(kLaunchable, R"sh( && head -c 64000000 /dev/zero >in/big.bin &&
      (while :; do printf x | dd of=in/big.bin bs=1 seek=5 conv=notrunc 2>/dev/null; done & echo $! >writer) &&
      storyshell-pack publish in out --key key.pem --version 1; status=$?; kill $(cat writer); exit $status)sh"));
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.output, HasSubstr("in/big.bin changed while it was read\n"));
}
}  // namespace
}  // namespace storyshell
