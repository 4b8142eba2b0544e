#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "platform/assets/material.h"
#include "platform/render/audio_source.h"
#include "platform/render/components.h"
#include "platform/scene/component.h"

namespace storyshell {

// Plays a flip-book on a quad that it builds on its own object: the tiles of the material's "_MainTex", left to right
// from the top row down. A one-shot destroys the object once the animation, the object's sound and the light are over.
//
// The material starts to load as the component is added, so set the fields before that. If the load fails, the error
// goes to the exception log and the object stays, showing nothing.
class KWSpriteSheet : public Component {
 public:
  enum class CameraFacingMode : std::int32_t { BillBoard = 0, Horizontal = 1, Vertical = 2, Never = 3 };

  std::shared_ptr<Material> spriteSheetMaterial;  // has no effect
  std::string spriteSheetMaterialStr;             // the material's path in the default package
  std::int32_t spriteCount = 0;                   // the frames of a one-shot
  std::int32_t uvAnimationTileX = 0;              // columns; with none, nothing is shown
  std::int32_t uvAnimationTileY = 0;              // rows; likewise
  std::int32_t framesPerSecond = 0;
  glm::vec3 size{800, 800, 800};                                // the object's scale at the start
  float speedGrowing = 0;                                       // scale gained per second
  bool randomRotation = false;                                  // has no effect
  bool isOneShot = true;                                        // if not, it loops over the whole sheet
  CameraFacingMode billboarding = CameraFacingMode::BillBoard;  // has no effect
  bool addLightEffect = false;
  float lightRange = 0;
  Color lightColor{0, 0, 0, 0};
  float lightFadeSpeed = 1;  // intensity lost per second

 protected:
  void OnCreate() override { StartRoutine(LoadAndBuild()); }
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  Routine LoadAndBuild();
  // `t` counts frames of the animation since its start.
  void Animate(float t);
  void End();
  // Null unless there is a light effect.
  Light* light() const { return addLightEffect ? light_.get() : nullptr; }

  // The renderer has a copy, so that sheets of the same material can show different tiles.
  std::shared_ptr<Material> _material;
  std::shared_ptr<Mesh> mesh;
  Handle<MeshRenderer> meshRender;
  Handle<AudioSource> soundEffect;
  Handle<Light> light_;
  float startTime = 0;
  bool effectEnd = false;
};

}  // namespace storyshell
