#pragma once

#include <vector>

#include "platform/log/reading.h"

namespace storyshell {

// Marks, of the line that `reading` reads, the bytes of every value behind a secret name and of every URL's user part,
// as MaskSecrets tells them. Linear in the reading's length.
void MarkNamedSecrets(const Reading& reading, std::vector<bool>& is_secret);

}  // namespace storyshell
