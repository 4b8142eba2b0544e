/*
 * Reads and writes whole text files in the engine's data folder, with one coroutine for each
 * direction. The blocking and the awaitable methods share these coroutines and differ only in the
 * Where they pass, which decides whether Run does the file work on the spot or hands it to
 * RunOffThread. Failures of the file work end as log lines inside Write and Read.
 */
#include "bootstrap/avg_io_system.h"

#include <filesystem>
#include <utility>

#include "bootstrap/logger.h"
#include "platform/engine.h"
#include "platform/storage/files.h"
#include "platform/task/worker.h"

namespace storyshell {
namespace {

enum class Where { kHere, kOffThread };

// With Where::kHere nothing is awaited, so the task is done when this returns.
template <class Work, class Result = std::invoke_result_t<Work&>>
Task<Result> Run(Where where, Work work) {
  if (where == Where::kHere) co_return work();
  co_return co_await RunOffThread(std::move(work));
}

// The texts are taken by value because a suspended coroutine may outlive the caller's arguments.
Task<> Write(Where where, std::string file_name, std::string data) {
  const std::filesystem::path path = Engine::Current().DataFolder() / file_name;
  try {
    // The closure owns the data, so the view from AsBytes stays valid while the work runs
    // elsewhere.
    co_await Run(where, [path, data = std::move(data)] { WriteFileAtomically(path, AsBytes(data)); });
    Logger::Log("成功写入文件（已覆盖）：", path.string());
  } catch (const std::exception& error) {
    Logger::LogError("写入文件失败: ", error.what());
  }
}

Task<NullableText> Read(Where where, std::string file_name) {
  const std::filesystem::path path = Engine::Current().DataFolder() / file_name;
  try {
    NullableText text = co_await Run(where, [path]() -> NullableText {
      // A missing file is a null result and not an exception, so it is logged below as a warning
      // rather than an error.
      if (!std::filesystem::is_regular_file(path)) return std::nullopt;
      return DecodeText(ReadFile(path));
    });
    if (text) {
      Logger::Log("成功读取文件: ", path.string());
    } else {
      Logger::LogWarning("文件不存在: ", path.string());
    }
    co_return text;
  } catch (const std::exception& error) {
    Logger::LogError("读取文件失败: ", error.what());
    co_return std::nullopt;
  }
}

}  // namespace

void AvgIoSystem::WriteToFile(const std::string& fileName, const std::string& data) {
  // The task has already finished here, so Take has nothing to wait for.
  Write(Where::kHere, fileName, data).Take();
}

Task<> AvgIoSystem::WriteToFileAsync(std::string fileName, std::string data) {
  return Write(Where::kOffThread, std::move(fileName), std::move(data));
}

NullableText AvgIoSystem::ReadFromFile(const std::string& fileName) { return Read(Where::kHere, fileName).Take(); }

Task<NullableText> AvgIoSystem::ReadFromFileAsync(std::string fileName) {
  return Read(Where::kOffThread, std::move(fileName));
}

}  // namespace storyshell
