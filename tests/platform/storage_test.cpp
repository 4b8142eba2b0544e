#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

#include "bootstrap/resource_manager.h"
#include "platform/storage/files.h"
#include "platform/storage/line_reader.h"
#include "platform/storage/line_writer.h"
#include "platform/storage/preferences.h"
#include "platform/task/worker.h"
#include "tests/support/engine_test.h"
#include "tests/support/full_disk.h"
#include "tests/support/packages.h"

namespace storyshell {
namespace {

class Storage : public EngineTest {
 protected:
  // Waits, without a frame, for the jobs that the worker has been given.
  void AwaitWorker() {
    std::atomic<bool> done = false;
    engine().Service<Worker>().Run([&done] {
      done = true;
      done.notify_one();
    });
    done.wait(false);
  }
  std::string Saved(const char* key) const { return Preferences(folder / "data" / ".preferences.json").Get(key); }
};

// A failed write is tried again with the next change, and at quit.
TEST_F(Storage, PreferencesLastAcrossRunsAndSurviveAFailedWrite) {
  const std::string file = engine().DataFolder() / ".preferences.json";
  const std::string unsaved = "the preferences were not saved: " + file + ": ";
  engine().preferences().Set("seen", "old");
  Frame();
  AwaitWorker();
  const auto fail = [&](const std::string& value) {
    const FullDisk full;
    for (int i = 0; i < 10; ++i) engine().preferences().Set("seen", value + std::string(200 + i, 'x'));
    for (int frame = 0; frame < 2; ++frame) {
      Frame();
      AwaitWorker();
    }
  };
  fail("a");
  EXPECT_EQ(engine().preferences().Get("seen"), 'a' + std::string(209, 'x'));
  EXPECT_EQ(Saved("seen"), "old");
  // One write for the frame that changed them, none for the frame after it.
  EXPECT_THAT(log->errors(), ElementsAre(StartsWith(unsaved)));
  engine().preferences().Set("other", "1");
  Frame();
  AwaitWorker();
  EXPECT_EQ(Saved("seen"), 'a' + std::string(209, 'x'));

  fail("b");
  Restart();
  EXPECT_EQ(engine().preferences().Get("seen"), 'b' + std::string(209, 'x'));
  EXPECT_EQ(engine().preferences().Get("other"), "1");
  EXPECT_THAT(log->errors(), ElementsAre(StartsWith(unsaved), StartsWith(unsaved)));
  EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(engine().DataFolder())), 1);
}

TEST_F(Storage, PreferencesReachTheFileAfterTheFrameAtQuitAndAtShutdown) {
  Preferences& preferences = engine().preferences();
  preferences.Set("a", "1");
  preferences.Edit("a", [](std::string& text) { text += '0'; });
  EXPECT_EQ(preferences.Get("a"), "10");
  EXPECT_EQ(Saved("a"), "");
  Frame();
  AwaitWorker();
  EXPECT_EQ(Saved("a"), "10");

  preferences.Set("a", "2");
  engine().Quit();
  AwaitWorker();
  EXPECT_EQ(Saved("a"), "2");

  preferences.Set("a", "3");
  Shutdown();
  EXPECT_EQ(Saved("a"), "3");
}

TEST_F(Storage, CorruptPreferencesAreLoggedAndReadAsEmpty) {
  for (const char* content : {"{\"a\":", "[]", R"({"a":"1","b":2})"}) {
    WriteFileAtomically(folder / "preferences", AsBytes(content));
    EXPECT_EQ(Preferences(folder / "preferences").Get("a"), "");
  }
  EXPECT_THAT(log->errors(), SizeIs(3));
}

namespace fs = std::filesystem;

// Leaves in `folder` what writers leave: drafts of processes that have ended, one of a writer that still runs (the lock
// that the returned descriptor holds), and a file of the story's own that only looks like a draft.
int PlantDrafts(const fs::path& folder) {
  fs::create_directories(folder / "sub");
  for (const char* name : {".draft-1-2", "sub/.draft-3-4", ".draft-5-6", ".draft-notes"}) {
    WriteFileAtomically(folder / name, AsBytes("x"));
  }
  const int running = open((folder / ".draft-5-6").c_str(), O_RDONLY | O_CLOEXEC);
  flock(running, LOCK_EX);
  return running;
}

void ExpectOnlyLiveDrafts(const fs::path& folder) {
  EXPECT_FALSE(exists(folder / ".draft-1-2"));
  EXPECT_FALSE(exists(folder / "sub/.draft-3-4"));
  EXPECT_TRUE(exists(folder / ".draft-5-6"));
  EXPECT_TRUE(exists(folder / ".draft-notes"));
}

// Also a start that uses neither folder, nor the package whose part of the cache holds them.
TEST_F(Storage, AStartRemovesTheDraftsOfWritersThatAreGoneFromTheDataFolderAndTheCache) {
  const fs::path cache = folder / "cache" / "UiPackage";
  AwaitWorker();  // so that the drafts are left for the next start, and not for this one's
  const int running_data = PlantDrafts(folder / "data");
  const int running_cache = PlantDrafts(cache);
  Restart();
  AwaitThreads(RunOffThread([] {}));  // the worker's jobs run in order
  ExpectOnlyLiveDrafts(folder / "data");
  ExpectOnlyLiveDrafts(cache);
  close(running_data);
  close(running_cache);
}

TEST(Drafts, AreNeverTakenForAbandonedWhileTheyAreWritten) {
  const TempFolder folder;
  std::atomic<bool> done = false;
  std::string error;
  std::thread writer([&] {
    try {
      for (int i = 0; i < 500; ++i) WriteFileAtomically(folder / "f", AsBytes("content"), Durability::kSurvivesKill);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    done = true;
  });
  while (!done) RemoveAbandonedDrafts(folder.path());
  writer.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(std::ranges::distance(fs::directory_iterator(folder.path())), 1);
}

TEST(Files, AreReadOnlyWhenRegularAndSteadyOnlyWhenTheyHoldStill) {
  const TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const fs::path& path : {folder / "fifo", fs::path("/dev/zero"), folder.path()}) {
    EXPECT_THAT(ErrorOf([&] { ReadFile(path); }), HasSubstr("not a regular file")) << path;
  }

  // Written between two pieces of a read: in place, longer or shorter. An old time first, so that the write leaves a
  // new one whatever the file system's resolution.
  constexpr std::size_t kPiece = 1000;
  const fs::path file = folder / "file";
  const std::vector<std::function<void(int)>> writes = {
      [](int written) { EXPECT_EQ(pwrite(written, "b", 1, 0), 1); },
      [](int written) { EXPECT_EQ(pwrite(written, "b", 1, 4 * kPiece), 1); },
      [](int written) { EXPECT_EQ(ftruncate(written, 3 * kPiece), 0); },
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    WriteFileAtomically(file, Bytes(4 * kPiece, 'a'));
    fs::last_write_time(file, fs::last_write_time(file) - 1h);
    const int written = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    int pieces = 0;
    EXPECT_THAT(ErrorOf([&] {
                  ReadSteadyFileInPieces(file, kPiece, [&](ByteView /*piece*/) {
                    if (++pieces == 2) writes[i](written);
                  });
                }),
                HasSubstr("file changed while it was read"))
        << "write " << i;
    close(written);
  }

  // Left alone, it is read whole, in pieces or at once.
  WriteFileAtomically(file, Bytes(4 * kPiece, 'a'));
  Bytes read;
  ReadSteadyFileInPieces(file, kPiece, [&](ByteView piece) { read.insert(read.end(), piece.begin(), piece.end()); });
  EXPECT_EQ(read, Bytes(4 * kPiece, 'a'));
  EXPECT_EQ(ReadSteadyFile(file), read);
}

TEST(Lines, AreWaitedForNoLongerThanTheDeadlineWhileALongOneKeepsComing) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  const std::string line(std::size_t{16} << 20, 'x');
  std::thread writer([&] {
    WriteAll(ends[1], AsBytes(line + "\n"), "the pipe");
    close(ends[1]);
  });
  LineReader reader(ends[0], line.size());
  const auto past = std::chrono::steady_clock::now();
  EXPECT_EQ(reader.Next(past), std::nullopt);  // one read, not the whole line
  std::optional<std::string> taken;
  while (!taken && !reader.ended()) taken = reader.Next(std::chrono::steady_clock::now() + 1s);
  EXPECT_TRUE(taken == line);
  writer.join();
  close(ends[0]);
}

std::string AsItIs(std::string_view loss) { return std::string(loss); }

// The `n`th line of the writer `name`, from a few bytes to many pieces of a write.
std::string NumberedLine(char name, int n) {
  constexpr std::array<std::size_t, 4> kLengths{10, 4000, 5000, 300000};
  return Concat(name, n, ':', std::string(kLengths.at(n % kLengths.size()), name));
}

TEST(LineWriters, OfOnePipeKeepEachLineWholeForAReaderWhoComesOnlyAtTheirEnd) {
  const TempFolder folder;
  const int log = open((folder / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  const int other_end = dup(ends[1]);  // as standard error is, after 2>&1
  constexpr int kLines = 40;
  auto told = std::make_unique<LineWriter>(log, 1 << 20, "log", AsItIs);
  std::array writers{std::make_unique<LineWriter>(ends[1], 64 << 20, "a", AsItIs, told.get()),
                     std::make_unique<LineWriter>(other_end, 64 << 20, "b", AsItIs, told.get())};
  std::array<std::thread, 2> writing;
  for (std::size_t one = 0; one < writers.size(); ++one) {
    writing.at(one) = std::thread([&, one] {
      for (int n = 0; n < kLines; ++n) writers.at(one)->Write(NumberedLine(static_cast<char>('a' + one), n));
    });
  }
  for (std::thread& each : writing) each.join();

  std::string read;
  std::thread reader([&] {
    std::array<char, 4096> chunk{};
    for (ssize_t count = 0; (count = ::read(ends[0], chunk.data(), chunk.size())) > 0;)
      read.append(chunk.data(), count);
  });
  for (auto& writer : writers) writer.reset();  // each waits for the reader
  told.reset();
  close(ends[1]);
  close(other_end);
  reader.join();
  close(ends[0]);
  close(log);

  std::array<int, 2> next{};
  for (const std::string_view line : Split(read, '\n')) {
    if (line.empty()) continue;
    const char name = line.front();
    ASSERT_TRUE(name == 'a' || name == 'b') << line.substr(0, 40);
    ASSERT_EQ(line, NumberedLine(name, next.at(name - 'a')++)) << line.substr(0, 40);
  }
  EXPECT_EQ(next, (std::array{kLines, kLines}));
  EXPECT_EQ(AsText(ReadFile(folder / "log")), "");
}

TEST(LineWriters, DropWholeLinesPastTheirBoundAndAtTheEndAndTellIt) {
  const TempFolder folder;
  const int log = open((folder / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  WriteAll(ends[1], AsBytes(std::string(fcntl(ends[1], F_GETPIPE_SZ), '-')), "the pipe");  // full, and nobody reads it
  {
    LineWriter told(log, 1 << 20, "log", AsItIs);
    LineWriter output(ends[1], 10000, "the pipe", AsItIs, &told);
    for (int n = 0; n < 5; ++n) output.Write(std::string(4000, 'x'));  // at most PIPE_BUF: whole or not at all
  }
  close(ends[0]);  // the write that still waits fails, and raises no SIGPIPE; the other end stays open for it
  close(log);
  EXPECT_EQ(AsText(ReadFile(folder / "log")),
            "the pipe: a message is dropped, since more than 10000 bytes would wait for the reader\n"
            "the pipe: 2 lines were dropped at the end, since the reader took nothing for 5 s\n");
}

TEST(LineWriters, TellALoneLineDroppedForWantOfRoomInTheirOwnOutput) {
  const TempFolder folder;
  const int file = open((folder / "log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  {
    LineWriter log(file, 100, "the log", AsItIs);
    log.Write(std::string(200, 'x'));  // nothing waits before it or after it
  }
  close(file);
  EXPECT_EQ(AsText(ReadFile(folder / "log")),
            "the log: 1 line was dropped, since more than 100 bytes would wait for the reader\n");
}

TEST(LineWriters, WaitAtTheEndForAReaderWhoTakesALittleEveryHalfSecond) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  std::size_t read = 0;
  std::thread reader([&] {
    std::array<char, 4096> chunk{};
    for (ssize_t count = 0; (count = ::read(ends[0], chunk.data(), chunk.size())) > 0;) {
      read += static_cast<std::size_t>(count);
      std::this_thread::sleep_for(500ms);  // far more often than every 5 s
    }
  });
  {
    LineWriter output(ends[1], 1 << 20, "the pipe", AsItIs);
    for (int n = 0; n < 3; ++n) output.Write(std::string(60000, 'x'));
  }
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(read, 3 * 60001);
}

}  // namespace
}  // namespace storyshell
