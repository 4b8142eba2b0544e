#pragma once

#include <string>

#include "platform/task/task.h"
#include "platform/text/text.h"

namespace storyshell {

// Whole text files in the persistent data folder; a rooted name stands for itself, and sub-folders must exist.
// Main thread only. Nothing throws: a failure is logged, and a read then gives null.
//
// The awaitable forms do the file work off the main thread, in the order of the calls.
struct AvgIoSystem {
  // UTF-8, without a byte-order mark. A failed or interrupted write leaves the old content. A symbolic link
  // stands for the file that it names; anything but a regular file is refused.
  static void WriteToFile(const std::string& fileName, const std::string& data);
  static Task<> WriteToFileAsync(std::string fileName, std::string data);

  // UTF-8, unless a byte-order mark says otherwise. Null when there is no such file.
  static NullableText ReadFromFile(const std::string& fileName);
  static Task<NullableText> ReadFromFileAsync(std::string fileName);
};

}  // namespace storyshell
