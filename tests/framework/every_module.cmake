# Rules every module library keeps towards a host: the clock wrap, pin counts, sample rates.
modhost_add_test(modules_host_test
  tests/framework/clock_wrap.cpp
  tests/framework/pin_count.cpp
  tests/framework/sample_rate.cpp)
