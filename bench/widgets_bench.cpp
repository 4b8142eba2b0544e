#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/figure.h"
#include "bench/measure.h"
#include "platform/assets/text_asset.h"
#include "platform/render/shaders.h"
#include "platform/ui/text_label.h"
#include "tests/support/rig.h"
#include "widgets/effects/blend_color.h"
#include "widgets/effects/box_info_outline.h"
#include "widgets/effects/circle_info_outline.h"
#include "widgets/effects/gradient_alpha.h"
#include "widgets/effects/gradient_color.h"
#include "widgets/effects/image_solid_color_outline.h"
#include "widgets/screen_click_detector.h"

namespace storyshell::bench {
namespace {

using namespace OrlwinWorkSpace;

constexpr std::size_t kCharacters = 200;

Handle<TextLabel> BuiltLabel(Rig& rig) {
  const Handle<TextLabel> label = rig.AddToNewObject<TextLabel>();
  label->SetText(std::u16string(kCharacters, u'字'));
  rig.Frame();
  return label;
}

// Of a whole frame in which the label is rebuilt.
template <class Effect>
std::size_t RebuildAllocations() {
  Rig rig({.settings{.outline_shader = "outline"}});
  Shaders::Current().Register("outline");
  const Handle<TextLabel> label = BuiltLabel(rig);
  label->object().AddComponent<Effect>();
  rig.Frame();
  const std::size_t allocations = AllocationsIn([&] {
    label->SetColor({1, 0, 0, 1});
    rig.Frame();
  });
  if (label->mesh().back().color.g != 0) throw std::logic_error("the label was not rebuilt");
  return allocations;
}

const Figure kMeshRebuild("mesh_rebuild_allocations", 0, [] {
  return static_cast<double>(std::max({RebuildAllocations<BoxInfoOutline>(), RebuildAllocations<CircleInfoOutline>(),
                                       RebuildAllocations<ImageSolidColorOutline>(), RebuildAllocations<BlendColor>(),
                                       RebuildAllocations<GradientAlpha>(), RebuildAllocations<GradientColor>()}));
});

const Figure kBoxOutline("box_outline_ratio", 3, [] {
  Rig rig;
  const Handle<TextLabel> label = BuiltLabel(rig);
  BoxInfoOutline& outline = *label->object().AddComponent<BoxInfoOutline>();
  const TriangleList& plain = label->mesh();

  TriangleList outlined = plain;
  outline.ModifyVertices(outlined);
  TriangleList target = outlined;
  return ReportedTimeRatio(
      [&] {
        target = plain;
        return TimeOf([&] { outline.ModifyVertices(target); });
      },
      [&] {
        return TimeOf([&] {
          std::memcpy(target.data(), outlined.data(), outlined.size() * sizeof(Vertex));
          benchmark::ClobberMemory();
        });
      });
});

// What stays resident of 64 MiB of small assets that have been dropped, after a cleanup.
const Figure kCleanup("cleanup_leftover_mib", 8, [] {
  Rig rig;
  const Handle<ScreenClickDetector> cleaner = rig.AddToNewObject<ScreenClickDetector>();
  cleaner->FlowGC();
  const double before = ResidentMiB();
  std::vector<TextAsset> assets(2048, TextAsset(Bytes(std::size_t{32} << 10, 1)));
  // The newest stays, so that the allocator cannot simply lower the top of its heap.
  assets.erase(assets.begin(), assets.end() - 1);
  cleaner->FlowGC();
  return ResidentMiB() - before;
});

}  // namespace
}  // namespace storyshell::bench
