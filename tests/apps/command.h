#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/text/concat.h"
#include "platform/text/text.h"

namespace storyshell {

struct CommandResult {
  int status = 0;
  std::string output;  // with the errors
};

// Runs a shell command in `folder`, with the programs of this build on the path. A command that still runs after a
// minute is stopped, with all that it started, and its status is 124.
inline CommandResult RunCommand(const std::filesystem::path& folder, std::string_view command) {
  const std::string script = Concat("exec 2>&1 </dev/null; PATH='", PROGRAMS, "':$PATH; cd '", folder.string(),
                                    "' && exec timeout 60 sh -c '", ReplaceAll(command, "'", R"('\'')"), "'");
  FILE* pipe = popen(script.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start a shell");
  CommandResult result;
  for (int c = 0; (c = std::fgetc(pipe)) != EOF;) result.output += static_cast<char>(c);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace storyshell
