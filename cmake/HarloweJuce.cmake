# JUCE from Debian's juce-modules-source, compiled once into one static library.
#
# harlowe_juce        the modules the plug-in's GUI and non-GUI layers use (no plug-in client, no
#                     hosting): link it PUBLIC from any JUCE-dependent target.
# harlowe_juce_host   juce_audio_processors with VST 3 hosting: for test and tool programs that act
#                     as a host. Its SDK copy never reaches a deliverable.
#
# Consumers get the include paths and definitions; the module sources compile only here.
find_package(JUCE CONFIG REQUIRED)

set(HARLOWE_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_STANDALONE_APPLICATION=0
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    # A plug-in runs inside its host's event loop: menus, choosers and dialogs are asynchronous.
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_REPORT_APP_USAGE=0 JUCE_CHECK_MEMORY_LEAKS=0
    JUCE_DONT_DECLARE_PROJECTINFO=1)

find_package(PkgConfig REQUIRED)
pkg_check_modules(JUCE_SYSTEM_DEPS REQUIRED IMPORTED_TARGET
    libpng libjpeg freetype2 fontconfig flac vorbis vorbisenc vorbisfile ogg zlib alsa gl x11)

function(harlowe_make_juce_library name)
  add_library(${name} STATIC)
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_definitions(${name} PUBLIC ${HARLOWE_JUCE_DEFINITIONS})
  target_include_directories(${name} SYSTEM INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} INTERFACE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  target_link_libraries(${name} PUBLIC PkgConfig::JUCE_SYSTEM_DEPS ${CMAKE_DL_LIBS} Threads::Threads rt)
  # Third-party code: no warnings of ours.
  target_compile_options(${name} PRIVATE -w)
endfunction()

harlowe_make_juce_library(harlowe_juce
    juce::juce_gui_extra juce::juce_opengl juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_utils)

harlowe_make_juce_library(harlowe_juce_host
    juce::juce_audio_processors juce::juce_audio_formats juce::juce_gui_extra)
target_compile_definitions(harlowe_juce_host PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=0
                                                    JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0)
set_target_properties(harlowe_juce harlowe_juce_host PROPERTIES EXCLUDE_FROM_ALL ON)

# One precompiled JUCE header per consuming target: a file including the GUI modules costs about
# 3.5 s to compile without it, 0.7 s with it.
function(harlowe_use_juce target)
  target_link_libraries(${target} PUBLIC harlowe_juce)
  target_precompile_headers(${target} PRIVATE
      <juce_core/juce_core.h> <juce_events/juce_events.h> <juce_graphics/juce_graphics.h>
      <juce_gui_basics/juce_gui_basics.h>)
endfunction()
