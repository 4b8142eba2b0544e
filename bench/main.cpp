// Prints "name value" for each figure, or for those whose name contains the argument. Fails if one is over its limit.

#include <cstdio>
#include <exception>

#include <fmt/core.h>

#include "bench/figure.h"

int main(int argc, char** argv) try {
  const std::string_view word = argc > 1 ? argv[1] : "";
  bool within_limits = true;
  for (const storyshell::bench::Figure* figure : storyshell::bench::Figure::All()) {
    if (figure->name.find(word) == std::string_view::npos) continue;
    const double value = figure->measure();
    fmt::print("{} {:.3g}\n", figure->name, value);
    std::fflush(stdout);
    if (value <= figure->limit) continue;
    fmt::print(stderr, "{} is over its limit of {}\n", figure->name, figure->limit);
    within_limits = false;
  }
  return within_limits ? 0 : 1;
} catch (const std::exception& error) {
  std::fprintf(stderr, "%s\n", error.what());
  return 1;
}
