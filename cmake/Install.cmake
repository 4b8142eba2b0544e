# The library, its headers, both programs, and a package for find_package(storyshell).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(header_folder ${CMAKE_INSTALL_INCLUDEDIR}/storyshell)
set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/storyshell)

install(TARGETS storyshell EXPORT storyshell INCLUDES DESTINATION ${header_folder})
install(DIRECTORY src/ ${PROJECT_BINARY_DIR}/generated/ DESTINATION ${header_folder}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.proto")

file(RELATIVE_PATH library_from_programs ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(storyshell_host storyshell_pack PROPERTIES INSTALL_RPATH $ORIGIN/${library_from_programs})
install(TARGETS storyshell_host storyshell_pack)

write_basic_package_version_file(storyshell-config-version.cmake COMPATIBILITY SameMinorVersion)
install(EXPORT storyshell NAMESPACE storyshell:: FILE storyshell-targets.cmake DESTINATION ${package_folder})
install(FILES cmake/storyshell-config.cmake cmake/RefuseBrokenCompiler.cmake
              ${PROJECT_BINARY_DIR}/storyshell-config-version.cmake
        DESTINATION ${package_folder})
