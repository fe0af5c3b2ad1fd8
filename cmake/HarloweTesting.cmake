include(GoogleTest)

# One GoogleTest program per source area: every .cpp below tests/<area>/ (or the given folder).
# Tests find the working copy's data/ through HARLOWE_SOURCE_ROOT. LABELS go on every test of the
# program ("xvfb" for those that need an X display: they start an Xvfb of their own without one).
# Every program gets the headless default display (tests/support/HeadlessDefaultDisplay.cpp).
function(harlowe_add_test_program name)
  cmake_parse_arguments(ARG "" "FOLDER" "LIBS;LABELS" ${ARGN})
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_FOLDER}/*.cpp)
  add_executable(${name} ${sources} ${HARLOWE_SOURCE_ROOT}/tests/support/HeadlessDefaultDisplay.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads harlowe_warnings)
  target_include_directories(${name} PRIVATE ${HARLOWE_SOURCE_ROOT}/tests)
  target_compile_definitions(${name} PRIVATE HARLOWE_SOURCE_ROOT="${HARLOWE_SOURCE_ROOT}"
                                             HARLOWE_BINARY_ROOT="${CMAKE_BINARY_DIR}")
  set(properties ENVIRONMENT "HARLOWE_TEST=1")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # Parameterised tests are named by their name generators; without NO_PRETTY_VALUES CTest would
  # append gtest's "# GetParam() = <object bytes>" comment to every such name.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ${properties})
endfunction()
