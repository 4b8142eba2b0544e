/*
 * Wraps glibc's malloc_trim, so callers need no <malloc.h>.
 */
#include "platform/heap.h"

#include <malloc.h>

namespace storyshell {

// A pad of 0 keeps no spare room at the heap's top.
void ReleaseFreeHeap() { malloc_trim(0); }

}  // namespace storyshell
