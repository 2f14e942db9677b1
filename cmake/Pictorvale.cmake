# Helpers shared by every folder's CMakeLists.txt.

# pv_library(NAME [QT] DEPS ...): library pv_NAME from every .cpp of the folder.
function(pv_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(pv_${name} STATIC ${sources})
  target_include_directories(pv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(pv_${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(pv_${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# pv_test(NAME [OWN_MAIN] [TIMEOUT seconds] [SOURCES ...] DEPS ...): one GoogleTest program from
# the SOURCES given, or every .cpp of the folder; each test case becomes a CTest test. Tests run offscreen, with HOME and
# XDG_CONFIG_HOME in the build tree so that no test touches the user's real settings.
# A test that hangs fails at its TIMEOUT (default 120 s, sanitizers and a busy machine included)
# under its own name, instead of stalling the run.
function(pv_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(test_${name} ${sources})
  if(NOT PV_CORE_ONLY)
    set_target_properties(test_${name} PROPERTIES AUTOMOC ON)
  endif()
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(test_${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    PV_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    PV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(home ${CMAKE_BINARY_DIR}/test-home)
  file(MAKE_DIRECTORY ${home})
  include(GoogleTest)
  # Listing the tests starts the program; under Wine the first start sets up its prefix.
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # gtest_discover_tests splits a list-valued property into separate arguments, so the
  # environment is set by a script that CTest runs after it has read the discovered tests.
  set(environment QT_QPA_PLATFORM=offscreen HOME=${home} XDG_CONFIG_HOME=${home}/config
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp PICTORVALE_EMULATED_TIME_SCALE=0)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_environment.cmake)
  file(WRITE ${script} "if(test_${name}_TESTS)\n"
    "  set_tests_properties(\${test_${name}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# pv_fuzz(NAME SOURCE DEPS ...): a libFuzzer target fuzz_NAME. CTest runs it for a few
# seconds over tests/fuzz/corpus/NAME; new inputs go to the build tree, not the repo.
# Without PV_FUZZ it still builds, as a program that replays the corpus. One input that takes
# longer than 20 s counts as a hang and is kept as an artifact.
function(pv_fuzz name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(PV_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set(out ${CMAKE_BINARY_DIR}/fuzz-out/${name})
    file(MAKE_DIRECTORY ${out})
    add_test(NAME fuzz.${name}
      COMMAND fuzz_${name} -max_total_time=5 -timeout=20 -rss_limit_mb=2048 -malloc_limit_mb=512
        -artifact_prefix=${out}/ ${out} ${corpus})
  else()
    target_sources(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME fuzz.${name} COMMAND fuzz_${name} ${corpus})
  endif()
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120)
endfunction()

# pv_bench(NAME DEPS ...): Google Benchmark program bench_NAME from bench/NAME.cpp.
function(pv_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
