#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/text/concat.h"

namespace storyshell {

struct CommandResult {
  int status = 0;
  std::string output;  // with the errors
};

// Runs a shell command in `folder`, with the programs of this build on the path.
inline CommandResult RunCommand(const std::filesystem::path& folder, std::string_view command) {
  const std::string script =
      Concat("exec 2>&1 </dev/null; PATH='", PROGRAMS, "':$PATH; cd '", folder.string(), "' && ", command);
  FILE* pipe = popen(script.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start a shell");
  CommandResult result;
  for (int c = 0; (c = std::fgetc(pipe)) != EOF;) result.output += static_cast<char>(c);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace storyshell
