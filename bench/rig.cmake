harlowe_add_benchmark(rig LIBS engine_vozarodu)
