# What `cmake --install` puts into a prefix. docs/package.md describes it for clients.

include(CMakePackageConfigHelpers)

set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/Quiltmere)
set(runtimeDir ${CMAKE_INSTALL_DATADIR}/quiltmere/runtime)

install(TARGETS quiltmereSDK EXPORT QuiltmereTargets
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/quiltmereSDK TYPE INCLUDE)

install(DIRECTORY ${QUILTMERE_RUNTIME_DIR}/ DESTINATION ${runtimeDir})
# With these, a user who changes the password can encipher the runtime files anew.
install(TARGETS quiltmere-encipher)
install(DIRECTORY runtime/cameras runtime/Languages DESTINATION ${runtimeDir}-sources)

# The stand-in engine finds its runtime files beside it, as every program of the library does; it
# shows no viewer, so it goes without the viewer library.
set(engineDir ${CMAKE_INSTALL_LIBEXECDIR}/quiltmere)
install(TARGETS quiltmere-engine DESTINATION ${engineDir})
install(DIRECTORY ${QUILTMERE_RUNTIME_DIR}/ DESTINATION ${engineDir}
  PATTERN Cesium EXCLUDE)

install(EXPORT QuiltmereTargets NAMESPACE Quiltmere:: DESTINATION ${packageDir})
configure_package_config_file(cmake/QuiltmereConfig.cmake.in package/QuiltmereConfig.cmake
  INSTALL_DESTINATION ${packageDir} PATH_VARS runtimeDir NO_CHECK_REQUIRED_COMPONENTS_MACRO)
write_basic_package_version_file(package/QuiltmereConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(
  FILES
    ${PROJECT_BINARY_DIR}/package/QuiltmereConfig.cmake
    ${PROJECT_BINARY_DIR}/package/QuiltmereConfigVersion.cmake
    cmake/CopyRuntime.cmake
    cmake/StageRuntime.cmake
  DESTINATION ${packageDir})
