# The framework through its probe module: the module record, pins, events, GUI objects, the
# contract checks.
modhost_add_test(framework_test
  tests/framework/module_record.cpp
  tests/framework/pins.cpp
  tests/framework/events.cpp
  tests/framework/gui.cpp
  tests/framework/contract.cpp)
add_dependencies(framework_test probe_module)
target_compile_definitions(framework_test PRIVATE PROBE_MODULE_PATH="$<TARGET_FILE:probe_module>")
