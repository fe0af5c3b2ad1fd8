# The description generator's tests run inside tools_tests (which already knows where the test
# engine library and, once built, the real one are): they open the engines with dlopen, read the
# generated descriptions with the contents loader and count the engine's discrete values on a
# statically built test instrument.
target_link_libraries(tools_tests PRIVATE paramxml_support wrapperlib_quorvelprocessor engine_processor platform_sfz)
add_dependencies(tools_tests harlowe-paramxml)
target_compile_definitions(tools_tests PRIVATE HARLOWE_PARAMXML_PATH="$<TARGET_FILE:harlowe-paramxml>")
