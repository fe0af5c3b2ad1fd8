harlowe_add_benchmark(editor_view LIBS wrapperlib_VST3 test_x11_window)
# The controller reads the instrument's own description and GUI from the working copy.
target_compile_definitions(bench_editor_view PRIVATE HARLOWE_SOURCE_ROOT="${HARLOWE_SOURCE_ROOT}")
target_include_directories(bench_editor_view PRIVATE ${HARLOWE_SOURCE_ROOT}/tests)
