# Helpers every folder uses, so libraries, programs and tests are built alike.
# BUILD_TESTING off (the user preset) builds the programs alone: neither
# GoogleTest nor the test peers are needed, and the test targets stay
# defined but out of the build, so folders may still name them.
option(BUILD_TESTING "Build the tests (GoogleTest)" ON)
if(BUILD_TESTING)
  include(GoogleTest)
  find_package(GTest REQUIRED)
endif()
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# -Wrestrict: GCC 12 reports false overlaps inside std::string operator+ at -O2;
# -Warray-bounds, -Wstringop-overread and -overflow: it reports false overruns
# inside std::vector::insert once it inlines at -O3 (the sanitized build checks
# real bounds as the tests run).
set(SUITE_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND SUITE_WARNINGS -Wno-restrict -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
endif()
# The class library's windows each offer a Create of their own beside the
# window's virtual one, as the framework's programs call them; clang would
# take each for a mistaken override.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  list(APPEND SUITE_WARNINGS -Wno-overloaded-virtual)
endif()
if(SUITE_WERROR)
  list(APPEND SUITE_WARNINGS -Werror)
endif()
if(SUITE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SUITE_FUZZ)
  # Coverage feedback from every library; only the targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(SUITE_BIN_DIR ${CMAKE_BINARY_DIR}/bin)

# The test binaries' own sources are compiled at this level (the code they
# test keeps the configuration's): the ci preset's -O0 halves what its
# sanitized build spends on them, and the release preset's -O1 keeps gcc's
# warnings that need an optimiser on them at a third less than -O3.
set(SUITE_TEST_OPTIMIZE "" CACHE STRING "optimisation flag for the sources of test binaries (empty: the build type's)")

function(_suite_common target)
  target_compile_options(${target} PRIVATE ${SUITE_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# suite_library(name SOURCES ... DEPS ...)
function(suite_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  _suite_common(${name})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# suite_program(name SOURCES ... DEPS ...): a program or tool, built into bin/.
function(suite_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  # The programs the tests start (tests/...) are built only with the tests.
  set(only_for_tests "")
  if(NOT BUILD_TESTING AND "${A_SOURCES}" MATCHES "(^|/|;)tests/")
    set(only_for_tests EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${only_for_tests} ${A_SOURCES})
  _suite_common(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  # A program on the screen runs the device's reminders beside its windows
  # (platform/reminders hooks itself into display::RunProgram). Programs of
  # the folders below the service's own are built before it and go without.
  if("platform_display" IN_LIST A_DEPS AND TARGET platform_reminders)
    target_link_libraries(${name} PRIVATE platform_reminders)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_BIN_DIR})
endfunction()

# Test labels. A test runs in scripts/test's first, quick pass unless it
# carries one of these labels; the labelled tests run after it (ctest -L),
# so that a failure among the quick ones shows within minutes:
#   server   starts a CalDAV/CardDAV server or vdirsyncer (Radicale, ...)
#   desktop  starts an X server (Xvfb), a session bus or a desktop program
#   slow     takes ten seconds or more in the ci build (scripts/test's times)
# A GoogleTest case gets a label from suite_test_labels, one line per binary
# and label beside its suite_tests; any other test from its LABELS property:
#   set_tests_properties(my_test PROPERTIES LABELS server)
set(SUITE_TEST_LABELS server desktop slow)

# suite_tests(name SOURCES ... DEPS ...): a GoogleTest binary, every case one ctest test.
function(suite_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT BUILD_TESTING)
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  _suite_common(${name})
  target_compile_options(${name} PRIVATE ${SUITE_TEST_OPTIMIZE})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests find built programs and source fixtures through these.
  target_compile_definitions(${name} PRIVATE SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" SUITE_BIN_DIR="${SUITE_BIN_DIR}")
  # GoogleTest's header, parsed once per binary rather than once per source,
  # takes a third off each test source's compile under clang. Not under gcc,
  # whose precompiled header would be some 90 MB a binary.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "SUITE_BIN_DIR=${SUITE_BIN_DIR}")
endfunction()

# suite_test_labels(binary label pattern...): the cases of a suite_tests
# binary whose names match a pattern (as --gtest_filter takes them:
# Suite.Case, Suite.*, Files/Suite.Case/param*) get the label. Call it in the
# folder of the suite_tests call. The cases are only known when ctest starts
# (gtest_discover_tests lists them into <binary>_TESTS), so the labels are
# given by a script that ctest runs after that listing.
function(suite_test_labels name label)
  if(NOT BUILD_TESTING)
    return()
  endif()
  if(NOT label IN_LIST SUITE_TEST_LABELS)
    message(FATAL_ERROR "suite_test_labels(${name}): ${label} is none of ${SUITE_TEST_LABELS}")
  endif()
  set(regex "")
  foreach(pattern IN LISTS ARGN)
    # Test names hold letters, digits, _, /, the dot and a parameter's
    # comment: the dot alone is taken literally.
    string(REPLACE "." "[.]" pattern "${pattern}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    string(REPLACE "?" "." pattern "${pattern}")
    list(APPEND regex "${pattern}")
  endforeach()
  list(JOIN regex "|" regex)
  get_property(body GLOBAL PROPERTY _suite_labels_${name})
  string(APPEND body
    "  if(test MATCHES \"^(${regex})$\")\n"
    "    list(APPEND labels ${label})\n"
    "  endif()\n")
  set_property(GLOBAL PROPERTY _suite_labels_${name} "${body}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${script}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set(labels \"\")\n"
    "${body}"
    "  if(labels)\n"
    "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${labels}\")\n"
    "  endif()\n"
    "endforeach()\n")
  get_property(included DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  if(NOT script IN_LIST included)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()

# suite_benchmark(name SOURCES ... DEPS ...): a Google Benchmark binary in bench/.
# Benchmarks are built where they are run: by name, or all of them through
# the target `benchmarks` (scripts/bench), never by a plain build.
if(SUITE_BENCH)
  add_custom_target(benchmarks)
endif()
function(suite_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  add_dependencies(benchmarks ${name})
  _suite_common(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# suite_resources(target RC_FILE NAME module): compiles a resource script into
# the target. The generated source defines `HINSTANCE <module>ResourceModule()`.
function(suite_resources target rcfile)
  cmake_parse_arguments(A "" "NAME" "" ${ARGN})
  get_filename_component(rc_abs ${rcfile} ABSOLUTE)
  get_filename_component(rc_dir ${rc_abs} DIRECTORY)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_resources.cpp)
  file(GLOB_RECURSE rc_inputs ${rc_dir}/*.rc ${rc_dir}/*.png)
  add_custom_command(OUTPUT ${out}
    COMMAND $<TARGET_FILE:rescomp> ${rc_abs} ${out} ${A_NAME} ${out}.d
    DEPENDS rescomp ${rc_inputs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${rcfile}")
  target_sources(${target} PRIVATE ${out})
endfunction()
