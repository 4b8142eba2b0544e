/*
 * Holds the lists that own objects and components, and drives their callbacks through each frame.
 * Destruction only marks entries; the code here takes them out of the lists in EndFrame and
 * Release, so a walk by index stays valid while callbacks add or destroy. Load ends the old
 * objects at once, but they stay listed beside the new ones until EndFrame, which is why lookups
 * test destroyed().
 */
#include "platform/scene/scene.h"

#include <algorithm>
#include <utility>

#include "platform/log/log.h"

namespace storyshell {
namespace {

// Visits the entries that are there now. The list may grow meanwhile.
template <class T>
void ForEachPresent(const std::vector<std::shared_ptr<T>>& list, auto visit) {
  // The count is fixed at the start, so entries added by a visit wait for the next walk. An index
  // survives the reallocation that such growth can cause, where an iterator would not.
  for (std::size_t i = 0, count = list.size(); i < count; ++i) visit(*list[i]);
}

template <class T>
void ReleaseDestroyed(std::vector<std::shared_ptr<T>>& list) {
  // Destructors may use the scene, so they run only once the list is in order again.
  std::vector<std::shared_ptr<T>> released;
  for (auto& entry : list) {
    if (entry->destroyed()) released.push_back(std::move(entry));
  }
  // Moved entries are null by now: A, B, C with B destroyed has become A, null, C, and shrinks to
  // A, C in the same order.
  if (!released.empty()) std::erase(list, nullptr);
}

}  // namespace

Handle<SceneObject> Scene::CreateObject(std::string name) {
  return objects_.emplace_back(std::make_shared<SceneObject>(*this, std::move(name))).get();
}

Handle<SceneObject> Scene::FindObject(std::string_view name) const {
  // Names need not be unique; the oldest object that is not destroyed wins.
  const auto found = std::ranges::find_if(
      objects_, [name](const auto& object) { return !object->destroyed() && object->name == name; });
  return found == objects_.end() ? nullptr : found->get();
}

void Scene::DeliverHostMessage(std::string_view object_name, std::string_view method, const std::string& text) {
  const Handle<SceneObject> object = FindObject(object_name);
  if (!object) return EngineLog::Error("no scene object \"", object_name, "\" for the host message \"", method, '"');
  bool known = false;
  for (const Handle<Component>& component : object->GetComponents<Component>()) {
    // An earlier component's method may have destroyed this one, hence the test of the handle. A
    // method that throws still counts as known, so its error is not followed by a second one about
    // an unknown method.
    if (component && !LogExceptions([&] { known |= component->OnHostMessage(method, text); })) known = true;
  }
  if (!known) EngineLog::Error("unknown host method \"", method, '"');
}

void Scene::Load(const std::function<void(Scene&)>& populate) {
  DestroyAll();
  if (populate) populate(*this);
  // Walks a copy, because a listener may call OnLoaded and change the list. The locked pointer
  // keeps a listener alive while it runs, even if it drops its own subscription.
  for (const auto& subscription : std::vector(loaded_listeners_)) {
    if (const auto listener = subscription.lock()) LogExceptions(*listener);
  }
}

Scene::Subscription Scene::OnLoaded(std::function<void()> listener) {
  // Subscriptions that have ended are cleared out here, when the next one is made.
  std::erase_if(loaded_listeners_, [](const auto& earlier) { return earlier.expired(); });
  auto subscription = std::make_shared<std::function<void()>>(std::move(listener));
  loaded_listeners_.push_back(subscription);
  return subscription;
}

void Scene::RunFrame() {
  ForEachPresent(components_, [](Component& component) {
    // The flag is set only if the component is active, so an inactive one keeps its OnFirstFrame
    // for later.
    if (component.active() && !std::exchange(component.had_first_frame_, true))
      component.Call(&Component::OnFirstFrame);
  });
  ForEachPresent(components_, [](Component& component) {
    // A component created during the first walk is reached here without its OnFirstFrame; the flag
    // holds it back until the next frame.
    if (component.active() && component.had_first_frame_) component.Call(&Component::OnFrame);
  });
}

void Scene::EndFrame() {
  ForEachPresent(objects_, [](SceneObject& object) {
    // Comes before the release below, so doomed objects leave the lists in this same frame.
    if (object.doomed_) object.Destroy();
  });
  ReleaseDestroyed(components_);
  ReleaseDestroyed(objects_);
}

void Scene::Quit() {
  ForEachPresent(components_, [](Component& component) {
    if (!component.destroyed()) component.Call(&Component::OnQuit);
  });
}

void Scene::DestroyAll() {
  // Two rounds, so that in its last callback every component still finds the managers that it knew.
  const std::vector<std::shared_ptr<SceneObject>> objects = objects_;
  // Objects destroyed earlier in the frame are still listed, but have no components left, so they
  // get no second round of callbacks.
  for (const auto& object : objects) object->BeginDestruction();
  FinishDestruction(objects);
}

bool Scene::Release() {
  const auto objects = std::exchange(objects_, {});
  const auto components = std::exchange(components_, {});
  FinishDestruction(objects);
  // Entries that were destroyed but not yet released by EndFrame count too.
  return !objects.empty() || !components.empty();
}

void Scene::FinishDestruction(const std::vector<std::shared_ptr<SceneObject>>& objects) {
  const detail::Coroutine::DestructionPostponed until_all_routines_are_stopped;
  for (const auto& object : objects) object->FinishDestruction();
}

}  // namespace storyshell
