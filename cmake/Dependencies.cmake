# Finds every third-party library. scripts/packages.txt names the Debian packages that hold them.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenMP REQUIRED COMPONENTS CXX)

find_package(Boost 1.74 REQUIRED CONFIG COMPONENTS filesystem serialization)
find_package(Eigen3 3.4 REQUIRED CONFIG)
find_package(Ceres REQUIRED CONFIG)
find_package(GDAL REQUIRED CONFIG)
find_package(GEOS REQUIRED CONFIG)
find_package(exiv2 REQUIRED CONFIG)
find_package(nanoflann REQUIRED CONFIG)
set(CGAL_DO_NOT_WARN_ABOUT_CMAKE_BUILD_TYPE ON)
find_package(CGAL REQUIRED CONFIG)

find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(XercesC REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(cryptopp REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(proj REQUIRED IMPORTED_TARGET proj)
pkg_check_modules(rapidjson REQUIRED IMPORTED_TARGET RapidJSON)
pkg_check_modules(osg REQUIRED IMPORTED_TARGET
  openscenegraph-osg openscenegraph-osgDB openscenegraph-osgUtil)

# Makes the target External::<name> for a library that ships no package description.
function(quiltmere_find_plain_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADER;HEADER_FOLDER" "LIBRARIES")
  add_library(External::${name} INTERFACE IMPORTED)
  find_path(${name}_INCLUDE_DIR ${arg_HEADER} PATH_SUFFIXES ${arg_HEADER_FOLDER} REQUIRED)
  target_include_directories(External::${name} INTERFACE ${${name}_INCLUDE_DIR})
  foreach(library IN LISTS arg_LIBRARIES)
    find_library(${library}_LIBRARY ${library} REQUIRED)
    target_link_libraries(External::${name} INTERFACE ${${library}_LIBRARY})
  endforeach()
endfunction()

quiltmere_find_plain_library(OpenCV HEADER opencv2/core.hpp HEADER_FOLDER opencv4
  LIBRARIES opencv_core opencv_imgproc)
quiltmere_find_plain_library(NVTT HEADER nvtt/nvtt.h LIBRARIES nvtt)
quiltmere_find_plain_library(OpenCTM HEADER openctm.h LIBRARIES openctm)

if(QUILTMERE_BUILD_TESTS)
  find_package(GTest REQUIRED CONFIG)
  find_package(assimp REQUIRED CONFIG)
  if(QUILTMERE_BUILD_BENCHMARKS)
    find_package(benchmark REQUIRED CONFIG)
  endif()
endif()
