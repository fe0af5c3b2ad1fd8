harlowe_add_benchmark(log LIBS basictools)
