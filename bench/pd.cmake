# What the Pd external's per-block work adds to a module's own cost, per block size.
if(TARGET pd_driver)
  modhost_add_benchmark(pd_bench bench/pd_driver_bench.cpp)
  target_link_libraries(pd_bench PRIVATE pd_driver)
endif()
