/*
 * Steps through a sprite sheet by moving the texture offset on a quad's material. LoadAndBuild
 * waits for the material and then adds the renderer, and until that exists OnFrame does nothing.
 * Afterwards the elapsed time gives a frame number, which goes to Animate. Once a one-shot has run
 * out, OnFrame calls End instead, frame after frame, until sound and light are over.
 */
#include "widgets/kw_sprite_sheet.h"

#include <cmath>
#include <limits>

#include "bootstrap/resource_manager.h"
#include "platform/engine.h"
#include "platform/ui/clamp.h"

namespace storyshell {
namespace {

float Now() { return ToSeconds(Engine::Current().time().scaled()); }
float TimeStep() { return ToSeconds(Engine::Current().time().step()); }

// `value` after this frame, at `rate` a second. It stays finite.
float Advanced(float value, float rate) {
  constexpr float kMost = std::numeric_limits<float>::max();
  // A sum that overflows is brought back to the largest float.
  return Clamp(value + FiniteOrZero(rate) * TimeStep(), -kMost, kMost);
}

std::shared_ptr<Mesh> NewQuad() {
  auto quad = std::make_shared<Mesh>();
  // One unit wide and centred on the origin, so the object's scale is the size of the quad.
  quad->positions = {{-0.5F, -0.5F, 0}, {-0.5F, 0.5F, 0}, {0.5F, 0.5F, 0}, {0.5F, -0.5F, 0}};
  quad->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  quad->triangles = {{0, 1, 2}, {2, 3, 0}};
  quad->RecalculateNormals();
  return quad;
}

}  // namespace

void KWSpriteSheet::OnFirstFrame() {
  startTime = Now();
  object().local_scale = FiniteOrZero(size);
}

void KWSpriteSheet::OnFrame() {
  if (!meshRender) return;
  const float t = (Now() - startTime) * static_cast<float>(framesPerSecond);
  if (effectEnd || (isOneShot && t >= static_cast<float>(spriteCount))) {
    End();
  } else if (meshRender->material) {
    Animate(t);
  } else {
    return;  // with nothing to show, the light holds until the end
  }
  // This also runs after End, so the light goes on fading until End finds it dark.
  if (light()) light()->intensity = Advanced(light()->intensity, -lightFadeSpeed);
}

Routine KWSpriteSheet::LoadAndBuild() {
  _material = co_await ResourceManager::instance().LoadAsset<Material>(spriteSheetMaterialStr);

  mesh = NewQuad();
  object().AddComponent<MeshFilter>()->mesh = mesh;
  meshRender = object().AddComponent<MeshRenderer>();
  meshRender->casts_shadows = false;
  meshRender->receives_shadows = false;
  if (_material) meshRender->material = std::make_shared<Material>(*_material);
  // Hidden until Animate has chosen a tile, or the whole sheet would show at first.
  meshRender->SetEnabled(false);

  if (addLightEffect) {
    light_ = object().AddComponent<Light>();
    light_->color = FiniteOrZero(lightColor);
    light_->range = FiniteOrZero(lightRange);
  }
}

void KWSpriteSheet::Animate(float t) {
  const glm::vec2 tiles(uvAnimationTileX, uvAnimationTileY);
  // Keeps zero out of the fmod and the divisions below.
  if (tiles.x < 1 || tiles.y < 1) return meshRender->SetEnabled(false);

  float index = std::fmod(t, tiles.x * tiles.y);
  if (index == static_cast<float>(spriteCount)) {  // only a loop gets this far
    startTime = Now();
    index = 0;
  }
  const float column = std::floor(std::fmod(index, tiles.x));
  const float row = std::floor(index / tiles.x);

  Material::TextureSlot& sheet = meshRender->material->textures["_MainTex"];
  // Row 0 is the top row, while texture offsets count from the bottom. On a sheet of 4 by 2, index
  // 5 is column 1, row 1, which gives (0.25, 1 - 0.5 - 0.5) = (0.25, 0).
  sheet.offset = {column / tiles.x, 1 - 1 / tiles.y - row / tiles.y};
  sheet.scale = 1.0F / tiles;
  glm::vec3& scale = object().local_scale;
  scale = {Advanced(scale.x, speedGrowing), Advanced(scale.y, speedGrowing), Advanced(scale.z, speedGrowing)};
  meshRender->SetEnabled(true);
}

void KWSpriteSheet::End() {
  effectEnd = true;
  meshRender->SetEnabled(false);
  // Looked for only now: with a material that is already loaded, the quad is built before the object is complete.
  soundEffect = object().GetComponent<AudioSource>();
  const bool sounding = soundEffect && soundEffect->playing();
  const bool shining = light() && light()->intensity > 0;
  // If either is still going, the object stays and the next frame asks again.
  if (!sounding && !shining) object().DestroyAtEndOfFrame();
}

}  // namespace storyshell
