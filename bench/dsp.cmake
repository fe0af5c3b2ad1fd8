harlowe_add_benchmark(dsp LIBS engine_dsp)
