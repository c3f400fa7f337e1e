# The modulation oscillator: its kernels directly, the module through the host library.
modhost_add_test(mod_osc_kernels_test tests/mod_osc/kernels.cpp)
target_link_libraries(mod_osc_kernels_test PRIVATE mod_osc_kernels)
se_module_code(mod_osc_kernels_test)
modhost_add_test(mod_osc_instruction_sets_test tests/mod_osc/instruction_sets.cpp)
target_link_libraries(mod_osc_instruction_sets_test PRIVATE mod_osc_kernels)
se_module_code(mod_osc_instruction_sets_test)
modhost_add_test(mod_osc_module_test tests/mod_osc/module.cpp)
modhost_add_test(mod_osc_render_test tests/mod_osc/render.cpp)
modhost_add_test(mod_osc_sync_test tests/mod_osc/sync.cpp)
modhost_add_test(mod_osc_stateful_test tests/mod_osc/stateful.cpp)
modhost_add_test(mod_osc_checksums_test tests/mod_osc/checksums.cpp)
target_compile_definitions(mod_osc_checksums_test PRIVATE
  MOD_OSC_CHECKSUMS="${PROJECT_SOURCE_DIR}/tests/mod_osc/checksums.txt")
modhost_add_test(mod_osc_holds_test tests/mod_osc/holds.cpp)
target_compile_definitions(mod_osc_holds_test PRIVATE
  MOD_OSC_HOLD_CHECKSUMS="${PROJECT_SOURCE_DIR}/tests/mod_osc/hold_checksums.txt")
