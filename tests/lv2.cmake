# The LV2 bridge and the bundles: the bridge's own behaviour, and lilv's tools as the host.
if(NOT COMMAND lv2_add_bundle)
  message(STATUS "No LV2 bundles in this build: LV2 tests skipped")
  return()
endif()

# The patch probe (tests/patch.cmake) bridged too: it shows the clock, statuses and calls.
set(LV2_TEST_BUNDLE_DIR ${CMAKE_BINARY_DIR}/test_lv2)
lv2_add_bundle(patch_probe ${LV2_TEST_BUNDLE_DIR})

modhost_add_test(lv2_bridge_test tests/lv2_bridge.cpp)
target_link_libraries(lv2_bridge_test PRIVATE lv2_ports)
target_include_directories(lv2_bridge_test PRIVATE ${LV2_INCLUDE_DIR})
add_dependencies(lv2_bridge_test lv2_bundle_patch_probe)
foreach(module ${LV2_MODULES})
  add_dependencies(lv2_bridge_test lv2_bundle_${module})
endforeach()
target_compile_definitions(lv2_bridge_test PRIVATE
  LV2_BUNDLE_DIR="${LV2_BUNDLE_DIR}"
  PROBE_BUNDLE="${LV2_TEST_BUNDLE_DIR}/patch_probe.lv2"
  LV2_BRIDGE_FILE="${LV2_BRIDGE_FILE}"
  LV2_MODULE_FILE="${LV2_MODULE_FILE}")
