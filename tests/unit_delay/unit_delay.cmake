# The unit delay through the host library and modhost.
modhost_add_test(unit_delay_test tests/unit_delay/behaviour.cpp tests/unit_delay/info.cpp)
add_dependencies(unit_delay_test modhost)
target_compile_definitions(unit_delay_test PRIVATE MODHOST_BINARY="$<TARGET_FILE:modhost>")
