/*
 * Connects libFuzzer to the target's Run and turns a broken invariant into an abort, which the
 * fuzzer records as a crash together with the input.
 */
#include "fuzz/harness.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace storyshell::fuzz {

void Check(bool holds, std::string_view invariant) {
  if (holds) return;
  std::cerr << "Broken invariant: " << invariant << '\n';
  std::abort();
}

void CheckLoggedErrors(const RecordingLog& log, std::string_view input) {
  constexpr std::string_view kLibraryError = "json.exception";
  // If the input holds the marker itself, finding it in the log proves nothing.
  Check(log.text().find(kLibraryError) == std::string::npos || input.find(kLibraryError) != std::string_view::npos,
        "no error of the JSON library is logged");
}

}  // namespace storyshell::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  storyshell::fuzz::Run(storyshell::AsText({data, size}));
  return 0;
}
