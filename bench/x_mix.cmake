modhost_add_benchmark(x_mix_bench bench/x_mix_bench.cpp)
