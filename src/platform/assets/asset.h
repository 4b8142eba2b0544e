#pragma once

#include <string>

namespace storyshell {

// The base of whatever a package can hold. Assets are shared through std::shared_ptr. They are state that a renderer or
// a mixer could read; the shell itself draws and plays nothing.
struct Asset {
  Asset() = default;
  Asset(const Asset&) = default;
  Asset& operator=(const Asset&) = default;
  virtual ~Asset() = default;

  std::string name;
};

}  // namespace storyshell
