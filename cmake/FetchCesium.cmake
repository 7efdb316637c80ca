# quiltmere_fetch_cesium(<folder>)
#
# Puts the browser library of the 3D Tiles viewer into <folder>, unless it is there. Productions are
# made without it too, so a computer that cannot fetch it only gets a warning.
function(quiltmere_fetch_cesium folder)
  # The newest release in which the viewer's script runs.
  set(version 1.72.0)
  set(expectedHash 86e5c65707c16c6b7c332dc4125c3b0b26f77ad58dfdea3612d3364148f37df4)
  if(EXISTS ${folder}/Cesium.js)
    return()
  endif()

  set(work ${CMAKE_CURRENT_BINARY_DIR}/cesium-download)
  set(archive ${work}/cesium-${version}.tgz)
  file(REMOVE_RECURSE ${work} ${folder})
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND npm pack --silent --prefer-offline cesium@${version}
    WORKING_DIRECTORY ${work} OUTPUT_QUIET TIMEOUT 600)
  if(NOT EXISTS ${archive})
    message(WARNING "npm could not fetch Cesium ${version}: the viewer pages will stay empty.")
    return()
  endif()
  file(SHA256 ${archive} hash)
  if(NOT hash STREQUAL expectedHash)
    message(FATAL_ERROR "${archive} is not the published Cesium ${version}.")
  endif()

  file(ARCHIVE_EXTRACT INPUT ${archive} DESTINATION ${work}
    PATTERNS package/Build/Cesium package/LICENSE.md)
  file(RENAME ${work}/package/LICENSE.md ${work}/package/Build/Cesium/LICENSE.md)
  get_filename_component(parent ${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(RENAME ${work}/package/Build/Cesium ${folder})
  file(REMOVE_RECURSE ${work})
endfunction()
