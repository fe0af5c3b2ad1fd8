harlowe_add_benchmark(plugin_presets LIBS wrapperlib_pluginpresets)
# Harlowe's own description from the working copy, and the slot manager over the fake engine
# library of the hosting tests.
target_include_directories(bench_plugin_presets PRIVATE ${HARLOWE_SOURCE_ROOT}/tests)
target_compile_definitions(bench_plugin_presets PRIVATE HARLOWE_SOURCE_ROOT="${HARLOWE_SOURCE_ROOT}"
                           HARLOWE_FAKE_ENGINE_FULL_PATH="$<TARGET_FILE:harlowe_fake_engine_full>")
add_dependencies(bench_plugin_presets harlowe_fake_engine_full)
