harlowe_add_benchmark(editor_gl_frames LIBS jucequorvellib_declarativeui_gui test_x11_window)
harlowe_use_juce(bench_editor_gl_frames)
# The fake builder of the description-language tests.
target_include_directories(bench_editor_gl_frames PRIVATE ${HARLOWE_SOURCE_ROOT}/tests)
