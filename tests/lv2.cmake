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

# lilv's tools (Debian lilv-utils, lv2-dev, sordi). Missing tools skip these tests.
find_program(LV2_VALIDATE lv2_validate)
find_program(SORD_VALIDATE sord_validate)
find_program(LV2LS lv2ls)
find_program(LV2INFO lv2info)
find_program(LV2APPLY lv2apply)

if(LV2_VALIDATE AND SORD_VALIDATE)
  foreach(module ${LV2_MODULES})
    set(bundle ${LV2_BUNDLE_DIR}/${module}.lv2)
    add_test(NAME lv2_validate.${module} COMMAND ${LV2_VALIDATE} ${bundle}/manifest.ttl ${bundle}/${module}.ttl)
  endforeach()
else()
  message(STATUS "lv2_validate or sord_validate not found: the bundles are not validated")
endif()

if(LV2LS AND LV2INFO AND LV2APPLY)
  # The Debian tools here are 64-bit programs: a 32-bit bridge cannot be loaded into them.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(lv2apply_can_load 1)
  else()
    set(lv2apply_can_load 0)
  endif()
  # An instrumented bridge needs the sanitizer's runtime loaded first into lilv's
  # uninstrumented programs, whose own leaks are not this project's.
  set(lilv_env "")
  if(MODHOST_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(lilv_env "LD_PRELOAD=${asan_runtime} ASAN_OPTIONS=detect_leaks=0")
  endif()
  modhost_add_test(lv2_lilv_test tests/lv2_lilv.cpp)
  target_link_libraries(lv2_lilv_test PRIVATE lv2_ports)
  target_include_directories(lv2_lilv_test PRIVATE ${LV2_INCLUDE_DIR})
  add_dependencies(lv2_lilv_test modhost)
  foreach(module ${LV2_MODULES})
    add_dependencies(lv2_lilv_test lv2_bundle_${module})
  endforeach()
  target_compile_definitions(lv2_lilv_test PRIVATE
    LV2_BUNDLE_DIR="${LV2_BUNDLE_DIR}"
    LV2LS="${LV2LS}" LV2INFO="${LV2INFO}" LV2APPLY="${LV2APPLY}"
    LILV_ENV="${lilv_env}"
    LV2APPLY_CAN_LOAD_BRIDGE=${lv2apply_can_load}
    MODHOST_BINARY="$<TARGET_FILE:modhost>")
else()
  message(STATUS "lv2ls, lv2info or lv2apply not found (Debian lilv-utils): lilv tests skipped")
endif()
