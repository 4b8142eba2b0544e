#pragma once

#include <map>
#include <string>

#include "platform/modules/module.h"

namespace storyshell {

// The code modules that have been loaded, by name, for the life of the process. Main thread only.
struct StaticAssembly {
  // The two are the same. They throw ModuleError when the name is taken.
  static void SetAvgDefaultDll(const std::string& assemblyName, const Module& module);
  static void AddAvgDefaultDll(const std::string& assemblyName, const Module& module) {
    SetAvgDefaultDll(assemblyName, module);
  }
  // Throws that error, if there would be one.
  static void RefuseTakenName(const std::string& assemblyName);

  // The module of that name, or null.
  static const Module* GetBytesFromStreamingAssets(const std::string& assemblyName);

  static std::map<std::string, const Module*> s_assetDatas;
};

}  // namespace storyshell
