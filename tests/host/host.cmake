# The host library's core: libraries that fail to load, an instance used out of order, and
# an open that wakes the object.
modhost_add_test(host_library_test tests/host/library_errors.cpp tests/host/instance_misuse.cpp tests/host/reopen.cpp)
add_dependencies(host_library_test ${BROKEN_LIBRARIES} sleeping_source)
target_compile_definitions(host_library_test PRIVATE TEST_MODULE_DIR="${TEST_MODULE_DIR}")
