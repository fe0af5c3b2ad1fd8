harlowe_add_benchmark(contents_loader LIBS wrapperlib_quorvelprocessor)
# "Read Parameter XML" reads the instrument's own description from the working copy.
target_compile_definitions(bench_contents_loader PRIVATE HARLOWE_SOURCE_ROOT="${HARLOWE_SOURCE_ROOT}")
