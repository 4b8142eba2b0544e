#pragma once

#include <string_view>
#include <vector>

namespace storyshell::bench {

// One line of output. Defining a Figure at namespace scope adds it to the run.
struct Figure {
  Figure(std::string_view figure_name, double figure_limit, double (*figure_measure)())
      : name(figure_name), limit(figure_limit), measure(figure_measure) {
    All().push_back(this);
  }

  static std::vector<const Figure*>& All() {
    static std::vector<const Figure*> figures;
    return figures;
  }

  std::string_view name;
  double limit;  // the most that is acceptable
  double (*measure)();
};

}  // namespace storyshell::bench
