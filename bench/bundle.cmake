harlowe_add_benchmark(bundle LIBS render_plugin_host)
# The plug-in as a host loads it: build/vst3/Harlowe.vst3 with the working copy's data.
add_dependencies(bench_bundle Harlowe harlowe_samples harlowe_factory_bank)
target_compile_definitions(bench_bundle PRIVATE HARLOWE_BUNDLE_DIR="${HARLOWE_BUNDLE_DIR}")
