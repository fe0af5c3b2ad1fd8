harlowe_add_benchmark(undo LIBS wrapperlib_VST3)
# The controller reads the instrument's own description from the working copy.
target_compile_definitions(bench_undo PRIVATE HARLOWE_SOURCE_ROOT="${HARLOWE_SOURCE_ROOT}")
target_include_directories(bench_undo PRIVATE ${HARLOWE_SOURCE_ROOT}/tests)
