# The patch level of the host: events and their order, sleep, automation, block sizes, values, defaults.
modhost_add_test(patch_test
  tests/patch/events.cpp
  tests/patch/sleep.cpp
  tests/patch/event_order.cpp
  tests/patch/automation.cpp
  tests/patch/block_sizes.cpp
  tests/patch/values.cpp
  tests/patch/defaults.cpp)
add_dependencies(patch_test patch_probe event_log)
target_compile_definitions(patch_test PRIVATE PATCH_PROBE_PATH="$<TARGET_FILE:patch_probe>"
  EVENT_LOG_PATH="$<TARGET_FILE:event_log>")
