# One static library per subsystem folder. Every source in its concern
# folders belongs to it; tests/, fuzz/ and testing/ hold programs and test
# helpers built apart.
function(qjn_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/(tests|fuzz|testing)/")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_LIBS} Threads::Threads)
  endif()
endfunction()

# The test programs' and benchmarks' own sources. In a fuzz tree the
# libraries carry the coverage that guides the fuzz targets; these programs
# never run under the fuzzer, so they go without it (a seventh of each
# compile). QJN_PROGRAM_OPTIONS adds options of the tree's own, such as the
# test command's -O0: its test sources then compile in half the time, while
# the libraries they test keep the tree's optimisation.
set(QJN_PROGRAM_OPTIONS "" CACHE STRING "Compile options for the test programs' and benchmarks' own sources")
function(qjn_program_options target)
  if(QJN_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  target_compile_options(${target} PRIVATE ${QJN_PROGRAM_OPTIONS})
endfunction()

# The headers every test program includes, compiled once for all of them:
# GoogleTest's header alone took half of each test source's compile under the
# sanitizers (about 2.5 of 5 CPU seconds, two hundred times a build). The
# programs share this target's precompiled header, so they are compiled with
# the same definitions.
function(qjn_test_headers)
  if(TARGET qjn_test_headers)
    return()
  endif()
  add_library(qjn_test_headers OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestHeaders.cpp)
  target_link_libraries(qjn_test_headers PRIVATE GTest::gtest GTest::gmock)
  target_compile_definitions(qjn_test_headers PRIVATE QJN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Compiled as the programs' own sources are (position-independent code for
  # an executable), else the compiler refuses the header.
  set_target_properties(qjn_test_headers PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(qjn_test_headers PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  # Without the headers' times in it, the header is the same in every build
  # and ccache can keep it and what is compiled with it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(qjn_test_headers PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
  qjn_program_options(qjn_test_headers)
  target_precompile_headers(qjn_test_headers PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <cstring> <filesystem> <fstream> <memory> <string> <thread>
    <vector> <unistd.h>)
endfunction()

# A long test's CTest cost from the seconds it takes in a run of all tests:
# above every other test's cost of 0, so that the long tests (the system
# tests and the unit tests that mostly wait) start first, the longest first.
function(qjn_test_cost test seconds)
  math(EXPR cost "1000 + ${seconds}")
  set_tests_properties(${test} PROPERTIES COST ${cost})
endfunction()

# qjn_long_test(KEY DEFAULT LIST): sets `seconds` and `entries` in the caller
# from LIST's entry "KEY:seconds[:entries]"; DEFAULT seconds and one entry
# when LIST names no KEY.
function(qjn_long_test key default list)
  set(seconds ${default})
  set(entries 1)
  foreach(slow IN LISTS list)
    string(REPLACE ":" ";" fields "${slow}")
    list(GET fields 0 name)
    if(name STREQUAL key)
      list(GET fields 1 seconds)
      list(LENGTH fields count)
      if(count GREATER 2)
        list(GET fields 2 entries)
      endif()
    endif()
  endforeach()
  set(seconds ${seconds} PARENT_SCOPE)
  set(entries ${entries} PARENT_SCOPE)
endfunction()

# qjn_test_entries(BASE ENTRIES OUT): the CTest names of a test run as
# ENTRIES entries side by side: BASE alone, else BASE.1ofN, BASE.2ofN, ...
function(qjn_test_entries base entries out)
  set(names ${base})
  if(entries GREATER 1)
    set(names "")
    foreach(number RANGE 1 ${entries})
      list(APPEND names ${base}.${number}of${entries})
    endforeach()
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# The unit tests that spend their time waiting (a server's retry pauses, a
# script's deadline, a stream's pace), as "library.file:seconds" from a run
# of all tests: their cost starts them among the system tests, the longest
# first, where they would otherwise start after every system test and the
# longest of them run on alone at the end (on a fresh tree CTest has no
# times of its own to order by). A third figure splits a program that works
# its cores hard into that many entries (GoogleTest's own sharding: every
# n-th test each), run side by side: one entry of all its cases took more
# than 15 minutes on a machine busy with other work.
set(qjn_slow_unit_tests
  qjn_signage.media_sync_test:80 qjn_browser.script_watchdog_test:50:4
  qjn_browser.update_cancel_test:40 qjn_player.local_trick_test:40 qjn_webbase.http_client_test:35
  qjn_player.rtsp_stream_test:30 qjn_signage.content_workers_test:25)

# Each tests/*_test.cpp is its own GoogleTest program, registered with CTest
# under <library>.<file>. Extra sources for a folder's tests (test doubles of
# functions a higher library defines) go in tests/support/*.cpp.
function(qjn_unit_tests lib)
  if(NOT QJN_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  if(support)
    # Object files, so the doubles resolve the library's upward calls
    # whatever the link order.
    add_library(${lib}_testsupport OBJECT ${support})
    target_link_libraries(${lib}_testsupport PUBLIC ${lib} GTest::gtest)
    qjn_program_options(${lib}_testsupport)
    set(support_objs $<TARGET_OBJECTS:${lib}_testsupport>)
  endif()
  qjn_test_headers()
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe ${lib}_${base})
    add_executable(${exe} ${t} ${support_objs})
    target_link_libraries(${exe} PRIVATE ${lib} ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE QJN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    qjn_program_options(${exe})
    target_precompile_headers(${exe} REUSE_FROM qjn_test_headers)
    qjn_long_test(${lib}.${base} "" "${qjn_slow_unit_tests}")
    qjn_test_entries(${lib}.${base} ${entries} names)
    set(shard 0)
    foreach(test IN LISTS names)
      add_test(NAME ${test} COMMAND ${exe})
      set_tests_properties(${test} PROPERTIES TIMEOUT 300)
      if(NOT entries EQUAL 1)
        set_tests_properties(${test} PROPERTIES
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${entries};GTEST_SHARD_INDEX=${shard}")
      endif()
      if(seconds)
        math(EXPR each "${seconds} / ${entries}")
        qjn_test_cost(${test} ${each})
        # Their cases wait within bounds stretched by the machine's load
        # (a script's budget, a peer's pace): on a machine busy with other
        # work they take several times their time, which only a hang may
        # pass.
        set_tests_properties(${test} PROPERTIES TIMEOUT 900)
      endif()
      math(EXPR shard "${shard} + 1")
    endforeach()
  endforeach()
endfunction()

# libFuzzer targets: each <folder>/fuzz/*_fuzz.cpp, built only in a clang tree
# configured with -DQJN_FUZZ=ON (see scripts/fuzz.sh).
function(qjn_fuzz_targets lib)
  if(NOT QJN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(t ${targets})
    get_filename_component(base ${t} NAME_WE)
    add_executable(${base} ${t})
    target_compile_options(${base} PRIVATE -fsanitize=fuzzer)
    target_link_options(${base} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${base} PRIVATE ${lib} ${ARG_LIBS})
    set_target_properties(${base} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  endforeach()
endfunction()
