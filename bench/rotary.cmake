harlowe_add_benchmark(rotary LIBS engine_dsp)
