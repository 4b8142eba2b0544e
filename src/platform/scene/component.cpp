/*
 * Takes a component through its life, from activation to destruction. Changes that bear on
 * activity go through UpdateActive, which calls OnEnable or OnDisable only when the result differs
 * from the last one. Destruction has two phases, so that an object or a scene can finish the first
 * for many components before it starts the second: BeginDestruction runs the last callbacks, and
 * FinishDestruction detaches the component and stops its routines.
 */
#include "platform/scene/component.h"

#include <stdexcept>
#include <utility>

#include "platform/log/log.h"
#include "platform/scene/scene_object.h"

namespace storyshell {

SceneObject& Component::object() const {
  if (!object_) throw std::logic_error("the component is not on a scene object");
  return *object_;
}

void Component::SetEnabled(bool enabled) {
  enabled_ = enabled;
  UpdateActive();
}

void Component::Destroy() {
  // A call from within OnDisable or OnDestroy finds kEnding and returns, so neither runs twice.
  if (life_ != Life::kAlive) return;
  BeginDestruction();
  FinishDestruction();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  RoutineHandle handle;
  StartRoutine(std::move(routine), handle);
  return handle;
}

void Component::StartRoutine(Routine routine, RoutineHandle& handle) {
  handle = routine.handle();
  if (destroyed()) return;
  std::erase_if(routines_, [](const RoutineHandle& earlier) { return !earlier; });
  routines_.push_back(handle);
  std::move(routine).Start();
}

void Component::Call(void (Component::*callback)()) {
  LogExceptions([&] { (this->*callback)(); });
}

void Component::UpdateActive() {
  const bool active = life_ == Life::kAlive && enabled_ && object_ && object_->active();
  // The new state is stored before the callback runs, so a SetEnabled inside it compares with the
  // current state.
  if (std::exchange(active_, active) != active) Call(active ? &Component::OnEnable : &Component::OnDisable);
}

void Component::BeginDestruction() {
  if (life_ != Life::kAlive) return;
  // With this set, UpdateActive comes out false, and an active component gets OnDisable before
  // OnDestroy.
  life_ = Life::kEnding;
  UpdateActive();
  Call(&Component::OnDestroy);
}

void Component::FinishDestruction() {
  // Otherwise a scope guard in one routine could resume the next.
  const detail::Coroutine::DestructionPostponed until_all_routines_are_stopped;
  life_ = Life::kDestroyed;
  // Matters when Scene::Release comes here without BeginDestruction: the component goes inactive
  // with no OnDisable.
  active_ = false;
  if (object_) object_->Detach(*this);
  for (const RoutineHandle& routine : std::exchange(routines_, {})) routine.Stop();
}

}  // namespace storyshell
