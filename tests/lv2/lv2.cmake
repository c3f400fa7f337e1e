# The LV2 bridge and the bundles: the bridge's own behaviour, and lilv's tools as the host.
if(NOT COMMAND lv2_add_bundle)
  message(STATUS "No LV2 bundles in this build: LV2 tests skipped")
  return()
endif()

# The patch probe (tests/support/support.cmake) bridged too: it shows the clock, statuses and
# calls; and the source without inputs that sleeps at once.
set(LV2_TEST_BUNDLE_DIR ${CMAKE_BINARY_DIR}/test_lv2)
lv2_add_bundle(patch_probe ${LV2_TEST_BUNDLE_DIR})
lv2_add_bundle(sleeping_source ${LV2_TEST_BUNDLE_DIR})

# A test program that reads the bundles of the modules and the port layout behind them.
function(lv2_add_test name source)
  modhost_add_test(${name} ${source})
  target_link_libraries(${name} PRIVATE lv2_ports)
  target_include_directories(${name} PRIVATE ${LV2_INCLUDE_DIR})
  foreach(module ${LV2_MODULES})
    add_dependencies(${name} lv2_bundle_${module})
  endforeach()
  target_compile_definitions(${name} PRIVATE LV2_BUNDLE_DIR="${LV2_BUNDLE_DIR}")
endfunction()

lv2_add_test(lv2_bundle_text_test tests/lv2/bundle_text.cpp)
target_link_libraries(lv2_bundle_text_test PRIVATE lv2_ttl)

lv2_add_test(lv2_bridge_test tests/lv2/bridge.cpp)
add_dependencies(lv2_bridge_test lv2_bundle_patch_probe lv2_bundle_sleeping_source)
target_compile_definitions(lv2_bridge_test PRIVATE
  PROBE_BUNDLE="${LV2_TEST_BUNDLE_DIR}/patch_probe.lv2"
  SLEEPING_SOURCE_BUNDLE="${LV2_TEST_BUNDLE_DIR}/sleeping_source.lv2"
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
  lv2_add_test(lv2_lilv_test tests/lv2/lilv.cpp)
  add_dependencies(lv2_lilv_test modhost)
  target_compile_definitions(lv2_lilv_test PRIVATE
    LV2LS="${LV2LS}" LV2INFO="${LV2INFO}" LV2APPLY="${LV2APPLY}"
    LILV_ENV="${lilv_env}"
    LV2APPLY_CAN_LOAD_BRIDGE=${lv2apply_can_load}
    MODHOST_BINARY="$<TARGET_FILE:modhost>"
    CMAKE_COMMAND="${CMAKE_COMMAND}" BUILD_DIR="${CMAKE_BINARY_DIR}")
else()
  message(STATUS "lv2ls, lv2info or lv2apply not found (Debian lilv-utils): lilv tests skipped")
endif()

# RealtimeSanitizer watches the bridge's run from a program clang builds on its own; the
# bridge and the modules it loads stay the build's own. Not in the AddressSanitizer build,
# whose runtime cannot share a process with it, nor on 32-bit targets, which it lacks.
find_program(CLANGXX_REALTIME NAMES clang++-22)
if(CLANGXX_REALTIME AND CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT MODHOST_SANITIZE)
  set(realtime_test ${CMAKE_CURRENT_BINARY_DIR}/lv2_realtime_test)
  add_custom_command(OUTPUT ${realtime_test}
    COMMAND ${CLANGXX_REALTIME} -std=c++20 -O1 -g -Wall -Wextra -fsanitize=realtime
      -I${PROJECT_SOURCE_DIR} -I${LV2_INCLUDE_DIR}
      -DLV2_BRIDGE_FILE="${LV2_BRIDGE_FILE}" -DLV2_MODULE_FILE="${LV2_MODULE_FILE}"
      ${CMAKE_CURRENT_LIST_DIR}/realtime.cpp
      $<TARGET_FILE:lv2_ports> $<TARGET_FILE:modhost_instance> -ldl -o ${realtime_test}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/realtime.cpp ${CMAKE_CURRENT_LIST_DIR}/plugin_host.h lv2_ports modhost_instance
    COMMENT "RealtimeSanitizer test of the LV2 bridge"
    VERBATIM)
  add_custom_target(lv2_realtime_test ALL DEPENDS ${realtime_test})
  set(realtime_bundles ${LV2_TEST_BUNDLE_DIR}/patch_probe.lv2)
  add_dependencies(lv2_realtime_test lv2_bundle_patch_probe)
  foreach(module ${LV2_MODULES})
    list(APPEND realtime_bundles ${LV2_BUNDLE_DIR}/${module}.lv2)
    add_dependencies(lv2_realtime_test lv2_bundle_${module})
  endforeach()
  add_test(NAME lv2_realtime.run_allocates_nothing COMMAND ${realtime_test} ${realtime_bundles})
  add_test(NAME lv2_realtime.an_allocation_in_run_is_caught
           COMMAND ${realtime_test} --allocate ${LV2_TEST_BUNDLE_DIR}/patch_probe.lv2)
  set_tests_properties(lv2_realtime.an_allocation_in_run_is_caught PROPERTIES
                       PASS_REGULAR_EXPRESSION "RealtimeSanitizer: unsafe-library-call")
else()
  message(STATUS "No clang++-22 with RealtimeSanitizer for this target: the bridge's real-time test is skipped")
endif()
