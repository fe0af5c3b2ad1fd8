harlowe_add_benchmark(mapping LIBS basictools)
