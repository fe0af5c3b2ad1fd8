option(HARLOWE_BUILD_TESTS "Build the GoogleTest suites" ON)
option(HARLOWE_BUILD_BENCHMARKS "Build the Google Benchmark programs" ON)
option(HARLOWE_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(HARLOWE_TSAN "Build with ThreadSanitizer" OFF)
option(HARLOWE_DEVELOPMENT_BUILD "Development build: support libraries are also searched in the working folder" OFF)

if(HARLOWE_ASAN AND HARLOWE_TSAN)
  message(FATAL_ERROR "HARLOWE_ASAN and HARLOWE_TSAN cannot be combined")
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Both deliverables link the base tools from the same sources. Hidden visibility and
# -fno-gnu-unique keep every singleton, log and resolver private to the module that holds it,
# so the engine library never shares state with the plug-in and can be unloaded.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)

# Warnings apply to our own targets only (third-party code such as JUCE is built without them).
add_library(harlowe_warnings INTERFACE)
target_compile_options(harlowe_warnings INTERFACE -Wall -Wextra)

if(HARLOWE_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(HARLOWE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(HARLOWE_DEVELOPMENT_BUILD)
  add_compile_definitions(HARLOWE_DEVELOPMENT_BUILD=1)
endif()

# The repository root, used by tests and development builds to find data/.
set(HARLOWE_SOURCE_ROOT ${CMAKE_CURRENT_SOURCE_DIR})

# Adds every direct sub-folder that has a CMakeLists.txt, in name order.
function(harlowe_add_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A library of one source area: sources are the .cpp files below the folder.
# Includes are written from the repository root: #include "engine/dsp/Module.h".
function(harlowe_add_area_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${HARLOWE_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS} harlowe_warnings)
endfunction()
