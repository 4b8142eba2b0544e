include(${CMAKE_CURRENT_LIST_DIR}/RefuseBrokenCompiler.cmake)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Only the presets make these errors: a later compiler's new warning must not break an embedder's build.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
                    -Wno-missing-field-initializers)
# No fused multiply-add, so that vertex colours round to the same bytes on every processor.
add_compile_options(-ffp-contract=off)

if(STORYSHELL_SANITIZERS)
  add_compile_options(-fsanitize=${STORYSHELL_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer
                      -gline-tables-only)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${STORYSHELL_SANITIZERS})
endif()
