#pragma once

namespace storyshell {

// A uniformly drawn integer from `least` to `most`, both included. Not fit for secrets. Any thread.
int RandomInt(int least, int most);

}  // namespace storyshell
