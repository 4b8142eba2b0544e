#include "bootstrap/static_assembly.h"

#include "platform/text/concat.h"

namespace storyshell {

std::map<std::string, const Module*> StaticAssembly::s_assetDatas;

void StaticAssembly::SetAvgDefaultDll(const std::string& assemblyName, const Module& module) {
  RefuseTakenName(assemblyName);
  s_assetDatas.emplace(assemblyName, &module);
}

void StaticAssembly::RefuseTakenName(const std::string& assemblyName) {
  if (s_assetDatas.contains(assemblyName)) {
    throw ModuleError(Concat("the code module \"", assemblyName, "\" has already been loaded in this process"));
  }
}

const Module* StaticAssembly::GetBytesFromStreamingAssets(const std::string& assemblyName) {
  const auto found = s_assetDatas.find(assemblyName);
  return found == s_assetDatas.end() ? nullptr : found->second;
}

}  // namespace storyshell
