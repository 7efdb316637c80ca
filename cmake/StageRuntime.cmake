# quiltmere_stage_runtime(<target>)
#
# Puts the files that the library expects beside an executable (translation tables, camera
# database, resources) beside <target> whenever it is built. QUILTMERE_RUNTIME_DIR names the folder
# that holds them.
function(quiltmere_stage_runtime target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      -DFROM=${QUILTMERE_RUNTIME_DIR} -DTO=$<TARGET_FILE_DIR:${target}>
      -DLOCK=${CMAKE_BINARY_DIR}/CMakeFiles/quiltmere-runtime.lock
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CopyRuntime.cmake
    VERBATIM)

  # Inside Quiltmere's own build the files are generated, and may change.
  if(TARGET quiltmere_runtime)
    add_dependencies(${target} quiltmere_runtime)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
      $<TARGET_PROPERTY:quiltmere_runtime,RUNTIME_FILES>)
  endif()
endfunction()
