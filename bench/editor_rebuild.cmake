harlowe_add_benchmark(editor_rebuild LIBS jucequorvellib_declarativeui_gui)
harlowe_use_juce(bench_editor_rebuild)
# The fake builder of the description-language tests.
target_include_directories(bench_editor_rebuild PRIVATE ${HARLOWE_SOURCE_ROOT}/tests)
