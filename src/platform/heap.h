#pragma once

namespace storyshell {

// Gives the heap's free pages back to the system. It walks the whole heap, so it can cost a frame. Any thread.
void ReleaseFreeHeap();

}  // namespace storyshell
