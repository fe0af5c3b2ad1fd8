harlowe_add_benchmark(ui_builder LIBS jucequorvellib_declarativeui_gui)
harlowe_use_juce(bench_ui_builder)
# The fake builder of the description-language tests.
target_include_directories(bench_ui_builder PRIVATE ${HARLOWE_SOURCE_ROOT}/tests)
