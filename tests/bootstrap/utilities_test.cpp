/*
 * Checks the text and date helpers, and the story files that AvgIoSystem reads and writes in the
 * engine's data folder. Each write replaces a file whole or leaves the old content, and its
 * failure is logged, not thrown. The asynchronous forms run off the main thread but keep their
 * order, and quitting waits for a write already started.
 */
#include <sys/stat.h>

#include "bootstrap/avg_io_system.h"
#include "bootstrap/common_utils.h"
#include "tests/support/engine_test.h"
#include "tests/support/full_disk.h"

namespace storyshell {
namespace {

TEST(Pattern, DropsTagsAndCutsIntoCodeUnits) {
  using Pieces = std::vector<std::u16string>;
  EXPECT_EQ(CommonUtils::Pattern(std::nullopt), std::nullopt);
  // A tag runs from a "<" to the next ">" on the same line. In "<a<b>><" that removes "<a<b>" and
  // leaves "><", while a line break keeps the first "<" of the fifth text. The emoji becomes its
  // two surrogates.
  for (const auto& [text, pieces] : std::vector<std::pair<std::string, Pieces>>{
           {"", {}},
           {"<b>H汉</b>!", {u"H", u"汉", u"!"}},
           {"<a<b>><", {u">", u"<"}},
           {"<\n<i>>", {u"<", u"\n", u">"}},
           {"😀", {{0xD83D}, {0xDE00}}},
       }) {
    EXPECT_EQ(CommonUtils::Pattern(text), pieces) << text;
  }
}

TEST_F(EngineTest, CommonUtilsGiveExtensionsAndLocalTime) {
  EXPECT_EQ(CommonUtils::GetFileExtension("archive.tar.gz"), ".gz");
  // A name without a dot has no extension to give, and throws.
  EXPECT_THROW(CommonUtils::GetFileExtension("archive"), std::out_of_range);
  clock->Advance(1h + 7min + 59s);
  // The format ends at the minute, and the 59 seconds must not round it up to 09:08.
  EXPECT_EQ(CommonUtils::DateConvert_YMDHM(), "2024-03-05 09:07");
}

class StoryFiles : public EngineTest {};

TEST_F(StoryFiles, AreReplacedWholeAndReadBack) {
  UseTestEnvironment();
  const std::string path = engine().DataFolder() / "save";
  EXPECT_EQ(AvgIoSystem::ReadFromFile("save"), std::nullopt);
  AvgIoSystem::WriteToFile("save", "a long first text");
  AvgIoSystem::WriteToFileAsync("save", "第二").Forget();
  // Neither the write nor its completion is awaited, so the read sees the new text only if it runs
  // after the write. The shorter text also shows that nothing of the longer one is left.
  EXPECT_EQ(AwaitThreads(AvgIoSystem::ReadFromFileAsync(path)), "第二");
  EXPECT_THAT(log->warnings(), ElementsAre("文件不存在: " + path));
  const std::string written = "成功写入文件（已覆盖）：" + path;
  EXPECT_THAT(log->infos(), ElementsAre(written, written, "成功读取文件: " + path));
}

TEST_F(StoryFiles, AFailedWriteIsLoggedWithTheFilesNameAndLeavesTheOldContent) {
  const std::string path = engine().DataFolder() / "save";
  AvgIoSystem::WriteToFile("save", "old");
  {
    const FullDisk full;
    AvgIoSystem::WriteToFile("save", std::string(1000, 'x'));
    // Awaited inside the block, so that the write happens while the disk is still full.
    AwaitThreads(AvgIoSystem::WriteToFileAsync("save", std::string(1000, 'x')));
  }
  EXPECT_EQ(AvgIoSystem::ReadFromFile("save"), "old");
  // A missing folder is not created, and the write fails.
  AvgIoSystem::WriteToFile("no such folder/save", "text");
  EXPECT_THAT(
      log->errors(),
      ElementsAre(StartsWith("写入文件失败: " + path + ": "), StartsWith("写入文件失败: " + path + ": "),
                  StartsWith("写入文件失败: " + (engine().DataFolder() / "no such folder/save").string() + ": ")));
}

TEST_F(StoryFiles, AWriteFollowsLinksButOnlyToARegularFile) {
  const std::filesystem::path data = engine().DataFolder();
  // "link" leads through "middle" to "elsewhere", which does not exist at first. The first write
  // creates it through both links, the second replaces it and must leave the links in place.
  create_symlink("../middle", data / "link");
  create_symlink("elsewhere", folder / "middle");
  for (const char* text : {"created", "replaced"}) {
    AvgIoSystem::WriteToFile("link", text);
    EXPECT_EQ(AvgIoSystem::ReadFromFile(folder / "elsewhere"), text);
  }

  // Opening a pipe for writing can block until somebody reads it, so the write has to refuse it,
  // directly or through a link. "loop" points to itself and never resolves.
  ASSERT_EQ(mkfifo((data / "pipe").c_str(), 0600), 0);
  create_symlink("pipe", data / "to pipe");
  create_symlink("loop", data / "loop");
  for (const char* name : {"pipe", "to pipe", "loop"}) AvgIoSystem::WriteToFile(name, "text");
  EXPECT_TRUE(is_fifo(data / "to pipe"));
  EXPECT_THAT(log->errors(), AllOf(SizeIs(3), Each(StartsWith("写入文件失败: "))));
}

TEST_F(StoryFiles, AWriteStartedBeforeQuittingIsKept) {
  AvgIoSystem::WriteToFileAsync("save", "last words").Forget();
  // Quits the engine with the write possibly still under way, and starts it again.
  Restart();
  EXPECT_EQ(AvgIoSystem::ReadFromFile("save"), "last words");
}

}  // namespace
}  // namespace storyshell
