modhost_add_test(x_mix_laws_test tests/x_mix/laws.cpp)
modhost_add_test(x_mix_module_test tests/x_mix/module.cpp)
