// The input is taken for the bytes of a code module, which are judged without being loaded.

#include "fuzz/harness.h"
#include "platform/modules/elf_image.h"

namespace storyshell {

void fuzz::Run(std::string_view input) {
  const ByteView image = AsBytes(input);
  const auto refusal = WhyNotCodeModule(image);
  Check(refusal || IsWholeSharedObject(image), "a code module that is not refused is whole");
  Check(refusal || !ForeignBuildOf(image), "a code module of another build is refused");
}

}  // namespace storyshell
