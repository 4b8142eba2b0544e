#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/task/routine.h"

namespace storyshell {

class SceneObject;

// Behaviour attached to a scene object. The scene owns it; keep a Handle. Main thread only.
//
// A callback may add, remove or destroy anything, itself included, and an error in one goes to the exception log.
// A destroyed component gets no more callbacks, but stays in memory until the frame ends and for as long as one of its
// member coroutines runs: a task that resumes late finds its fields intact, and can ask destroyed().
//
// A constructor only sets fields. Listeners, tasks, routines and handles to the component throw there: they
// belong in OnCreate.
class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // Available from OnCreate on, and still after destruction.
  SceneObject& object() const;
  bool attached() const { return object_ != nullptr; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an active object, and not destroyed.
  bool active() const { return active_; }

  // Runs OnDisable and OnDestroy at once and stops the routines. The scene object stays.
  void Destroy();
  bool destroyed() const { return life_ == Life::kDestroyed; }

  // Runs the routine's first step before it returns. A destroyed component starts nothing.
  RoutineHandle StartRoutine(Routine routine);
  // The same, but `handle` is set before the first step, which may thus stop or replace its own run.
  void StartRoutine(Routine routine, RoutineHandle& handle);

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}  // once, just before the first OnFrame
  virtual void OnFrame() {}
  virtual void OnDisable() {}
  // When a scene or an object ends, all its components get this before any counts as destroyed. A later component's
  // OnDestroy can thus still reach this one, through a handle, a listener or instance(), after its own has run.
  virtual void OnDestroy() {}
  virtual void OnQuit() {}
  // Returns whether this component has such a method.
  virtual bool OnHostMessage(std::string_view /*method*/, const std::string& /*text*/) { return false; }

 private:
  friend class Scene;
  friend class SceneObject;

  // While it is ending, the last callbacks run and handles still reach it.
  enum class Life { kAlive, kEnding, kDestroyed };

  void Call(void (Component::*callback)());
  void UpdateActive();
  void BeginDestruction();
  void FinishDestruction();

  std::shared_ptr<SceneObject> object_;
  std::vector<RoutineHandle> routines_;
  Life life_ = Life::kAlive;
  bool enabled_ = true;
  bool active_ = false;
  bool had_first_frame_ = false;
};

}  // namespace storyshell
