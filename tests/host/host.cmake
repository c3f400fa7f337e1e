# The host library's core: libraries that fail to load, and an instance used out of order.
modhost_add_test(host_library_test tests/host/library_errors.cpp tests/host/instance_misuse.cpp)
add_dependencies(host_library_test ${BROKEN_LIBRARIES})
target_compile_definitions(host_library_test PRIVATE TEST_MODULE_DIR="${TEST_MODULE_DIR}")
