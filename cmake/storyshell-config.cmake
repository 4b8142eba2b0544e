include(${CMAKE_CURRENT_LIST_DIR}/RefuseBrokenCompiler.cmake)

include(CMakeFindDependencyMacro)
find_dependency(fmt)
find_dependency(glm)
find_dependency(nlohmann_json)
find_dependency(Threads)

include(${CMAKE_CURRENT_LIST_DIR}/storyshell-targets.cmake)
