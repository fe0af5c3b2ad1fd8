pkg_check_modules(SNDFILE_BENCH REQUIRED IMPORTED_TARGET sndfile)
harlowe_add_benchmark(sfz LIBS platform_sfz PkgConfig::SNDFILE_BENCH)
target_compile_definitions(bench_sfz PRIVATE HARLOWE_SOURCE_ROOT="${HARLOWE_SOURCE_ROOT}")
