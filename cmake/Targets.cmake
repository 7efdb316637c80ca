# The three kinds of target in this project: layers, test programs and benchmark programs.

# quiltmere_add_layer(<name> [SOURCES ...] [PUBLIC ...] [PRIVATE ...])
#
# Makes the static library quiltmere_<name>. Its sub-folders add their own sources with
# target_sources.
function(quiltmere_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
  add_library(quiltmere_${name} STATIC ${arg_SOURCES})
  target_link_libraries(quiltmere_${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

# What a test program returns when it skipped every case that it ran (tests/support/TestMain.cpp).
set(QUILTMERE_TESTS_SKIPPED 77)

# quiltmere_add_test(<name> [AREA <label>] SOURCES ... LINK ...)
#
# Makes the program <name>_test and registers it as one test, labelled with its area (by default,
# its name). It links either static layers or Quiltmere::SDK, never both. When its sources hold
# tests on the sample files of QUILTMERE_SAMPLES (suites named Sample..., see
# tests/support/Samples.h), those are registered apart as <name>_samples, labelled "samples" too,
# so that CTest shows them as skipped when the folder is not given.
function(quiltmere_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "AREA" "SOURCES;LINK")
  if(NOT arg_AREA)
    set(arg_AREA ${name})
  endif()
  add_executable(${name}_test ${arg_SOURCES})
  target_link_libraries(${name}_test PRIVATE quiltmere_test_main ${arg_LINK})
  # Test bodies are long and run once: optimising them harder only slows the build.
  target_compile_options(${name}_test PRIVATE -O1)
  quiltmere_stage_runtime(${name}_test)

  set(sampleSuites "Sample*.*")
  set(readsSamples FALSE)
  foreach(source IN LISTS arg_SOURCES)
    file(STRINGS ${source} sampleLines REGEX "SKIP_WITHOUT_SAMPLE")
    if(sampleLines)
      set(readsSamples TRUE)
    endif()
  endforeach()
  if(readsSamples)
    add_test(NAME ${name} COMMAND ${name}_test --gtest_filter=-${sampleSuites})
    add_test(NAME ${name}_samples COMMAND ${name}_test --gtest_filter=${sampleSuites})
    set_tests_properties(${name}_samples PROPERTIES LABELS "${arg_AREA};samples"
      ENVIRONMENT LC_ALL=C TIMEOUT 900 SKIP_RETURN_CODE ${QUILTMERE_TESTS_SKIPPED})
  else()
    add_test(NAME ${name} COMMAND ${name}_test)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${arg_AREA} ENVIRONMENT LC_ALL=C TIMEOUT 900
    SKIP_RETURN_CODE ${QUILTMERE_TESTS_SKIPPED})
endfunction()

# quiltmere_add_benchmark(<area> SOURCES ... LINK ...)
#
# Makes the program <area>_bench, which scripts/bench.sh runs.
function(quiltmere_add_benchmark area)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
  add_executable(${area}_bench ${arg_SOURCES})
  target_link_libraries(${area}_bench PRIVATE quiltmere_bench_main ${arg_LINK})
  quiltmere_stage_runtime(${area}_bench)
  add_dependencies(benchmarks ${area}_bench)
endfunction()
