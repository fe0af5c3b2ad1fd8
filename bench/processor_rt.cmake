# The whole processor through the engine library, loaded as the plug-in loads it.
harlowe_add_benchmark(processor_rt LIBS render_engine)
target_compile_definitions(bench_processor_rt PRIVATE
  HARLOWE_ENGINE_LIBRARY_PATH="${CMAKE_BINARY_DIR}/lib/libharloweProcessor.so")
if(TARGET harloweProcessor)
  add_dependencies(bench_processor_rt harloweProcessor)
endif()
