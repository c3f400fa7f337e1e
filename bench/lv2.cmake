# What the LV2 bridge adds to a module's own cost, per run length.
if(TARGET lv2_ports)
  modhost_add_benchmark(lv2_bench bench/lv2_bridge_bench.cpp)
  target_link_libraries(lv2_bench PRIVATE lv2_ports)
  target_include_directories(lv2_bench PRIVATE ${LV2_INCLUDE_DIR})
  add_dependencies(lv2_bench lv2_bundle_mod_osc)
  target_compile_definitions(lv2_bench PRIVATE
    MOD_OSC_BUNDLE="${LV2_BUNDLE_DIR}/mod_osc.lv2"
    LV2_BRIDGE_FILE="${LV2_BRIDGE_FILE}" LV2_MODULE_FILE="${LV2_MODULE_FILE}")
endif()
