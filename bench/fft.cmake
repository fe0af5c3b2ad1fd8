harlowe_add_benchmark(fft LIBS platform_ipp PkgConfig::FFTW3F)
