# Rules every module library keeps towards a host: the clock wrap, pin counts, sample rates.
modhost_add_test(modules_host_test
  tests/modules_clock_wrap.cpp
  tests/modules_pin_count.cpp
  tests/modules_sample_rate.cpp)
