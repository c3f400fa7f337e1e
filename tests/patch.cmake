# The patch level of the host and `modhost render`.

# The probe lives with the other test-only libraries, apart from the real modules.
set(PATCH_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test_modules)
se_add_module_library(patch_probe ${CMAKE_CURRENT_SOURCE_DIR}/patch_probe_module.cpp)
set_target_properties(patch_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PATCH_TEST_MODULE_DIR})
get_property(real_module_libraries GLOBAL PROPERTY SE_MODULE_LIBRARIES)
list(REMOVE_ITEM real_module_libraries patch_probe)
set_property(GLOBAL PROPERTY SE_MODULE_LIBRARIES ${real_module_libraries})

modhost_add_test(patch_test
  tests/patch_events.cpp
  tests/patch_sleep.cpp
  tests/patch_automation.cpp
  tests/patch_block_sizes.cpp
  tests/patch_values.cpp
  tests/patch_defaults.cpp)
add_dependencies(patch_test patch_probe)
target_compile_definitions(patch_test PRIVATE PATCH_PROBE_PATH="$<TARGET_FILE:patch_probe>")

modhost_add_test(render_test
  tests/render_bad_input.cpp
  tests/render_output_paths.cpp
  tests/render_outputs.cpp
  tests/render_plot_envelope.cpp
  tests/render_plot_script.cpp
  tests/render_example_patches.cpp
  tests/render_memory.cpp
  tests/render_signals.cpp
  tests/render_streams.cpp
  tests/render_warnings.cpp)
add_dependencies(render_test patch_probe modhost)
target_compile_definitions(render_test PRIVATE
  PATCH_PROBE_PATH="$<TARGET_FILE:patch_probe>"
  MODHOST_BINARY="$<TARGET_FILE:modhost>"
  PATCHES_DIR="${PROJECT_SOURCE_DIR}/patches")
