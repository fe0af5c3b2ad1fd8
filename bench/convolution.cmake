harlowe_add_benchmark(convolution LIBS engine_convolution PkgConfig::FFTW3F)
