# zita-convolver (Debian libzita-convolver-dev) is linked by this benchmark alone, never by a
# deliverable; without it the benchmark is left out.
find_library(ZITA_CONVOLVER_LIBRARY zita-convolver)
find_path(ZITA_CONVOLVER_INCLUDE_DIR zita-convolver.h)
if(ZITA_CONVOLVER_LIBRARY AND ZITA_CONVOLVER_INCLUDE_DIR)
  harlowe_add_benchmark(convolution_zita LIBS engine_convolution ${ZITA_CONVOLVER_LIBRARY} PkgConfig::FFTW3F)
  target_include_directories(bench_convolution_zita PRIVATE ${ZITA_CONVOLVER_INCLUDE_DIR})
else()
  message(STATUS "zita-convolver not found: bench_convolution_zita is not built")
endif()
