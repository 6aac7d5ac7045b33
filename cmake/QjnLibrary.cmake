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
    set(support_objs $<TARGET_OBJECTS:${lib}_testsupport>)
  endif()
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe ${lib}_${base})
    add_executable(${exe} ${t} ${support_objs})
    target_link_libraries(${exe} PRIVATE ${lib} ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE QJN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_test(NAME ${lib}.${base} COMMAND ${exe})
    set_tests_properties(${lib}.${base} PROPERTIES TIMEOUT 300)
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
