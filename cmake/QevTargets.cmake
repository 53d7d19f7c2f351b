# qev_library(NAME SOURCES... DEPS...): one library target of the tree, its headers included as "folder/file.h"
# from the repository root.
function(qev_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# qev_test(NAME [TSAN] SOURCES... DEPS...): one GoogleTest binary, its cases registered with ctest. TSAN marks a
# suite whose own code is shared between threads: its cases carry the ctest label "tsan", and the target
# tsan_tests builds every such suite, for the thread-sanitizer stage of scripts/test.
function(qev_test name)
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(labels "")
  if(ARG_TSAN)
    set(labels LABELS tsan)
    set_property(GLOBAL APPEND PROPERTY QEV_TSAN_TESTS ${name})
  endif()
  # Two properties, not one list: a ';' inside a property value does not survive test discovery.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "QEV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                                  ENVIRONMENT_MODIFICATION "QEV_BINARY_DIR=set:${PROJECT_BINARY_DIR}" ${labels})
endfunction()

# The target that builds every suite marked TSAN; call once, after the tests are added.
function(qev_tsan_tests_target)
  get_property(suites GLOBAL PROPERTY QEV_TSAN_TESTS)
  add_custom_target(tsan_tests DEPENDS ${suites})
endfunction()

# qev_benchmark(NAME SOURCES... DEPS...): one Google Benchmark binary (built, not run by ctest).
function(qev_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
