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
# A module that writes another value into every sample and then sleeps, bridged.
se_add_module_library(steps_probe ${CMAKE_CURRENT_LIST_DIR}/steps_module.cpp)
set_target_properties(steps_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TEST_MODULE_DIR})
get_property(real_module_libraries GLOBAL PROPERTY SE_MODULE_LIBRARIES)
list(REMOVE_ITEM real_module_libraries steps_probe)
set_property(GLOBAL PROPERTY SE_MODULE_LIBRARIES ${real_module_libraries})
lv2_add_bundle(steps_probe ${LV2_TEST_BUNDLE_DIR})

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
add_dependencies(lv2_bridge_test lv2_bundle_patch_probe lv2_bundle_sleeping_source lv2_bundle_steps_probe)
target_compile_definitions(lv2_bridge_test PRIVATE
  PROBE_BUNDLE="${LV2_TEST_BUNDLE_DIR}/patch_probe.lv2"
  SLEEPING_SOURCE_BUNDLE="${LV2_TEST_BUNDLE_DIR}/sleeping_source.lv2"
  STEPS_BUNDLE="${LV2_TEST_BUNDLE_DIR}/steps_probe.lv2"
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
  lv2_add_test(lv2_lilv_test tests/lv2/lilv.cpp)
  add_dependencies(lv2_lilv_test modhost)
  target_compile_definitions(lv2_lilv_test PRIVATE
    LV2LS="${LV2LS}" LV2INFO="${LV2INFO}" LV2APPLY="${LV2APPLY}"
    LILV_ENV="${OUTSIDE_HOST_ENV}"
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

# FFmpeg's lv2 filter and GStreamer's lv2 element (Debian ffmpeg, gstreamer1.0-plugins-bad,
# gstreamer1.0-tools) as outside hosts; 64-bit programs, like lilv's tools. Not in the
# AddressSanitizer build: an instrumented bridge cannot load into their uninstrumented
# processes, and the bridge's memory is watched there by the lilv and bridge tests.
find_program(FFMPEG ffmpeg)
find_program(GST_LAUNCH gst-launch-1.0)
find_program(GST_INSPECT gst-inspect-1.0)
if(FFMPEG AND GST_LAUNCH AND GST_INSPECT AND CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT MODHOST_SANITIZE)
  lv2_add_test(lv2_outside_hosts_test tests/lv2/outside_hosts.cpp)
  add_dependencies(lv2_outside_hosts_test modhost)
  target_compile_definitions(lv2_outside_hosts_test PRIVATE
    FFMPEG="${FFMPEG}" GST_LAUNCH="${GST_LAUNCH}" GST_INSPECT="${GST_INSPECT}"
    MODHOST_BINARY="$<TARGET_FILE:modhost>")
else()
  message(STATUS "ffmpeg or GStreamer's tools not found, a 32-bit build or the sanitizer build: the outside-host tests are skipped")
endif()

# ThreadSanitizer watches two instances on two threads: the bridge and the host library are
# compiled with -fsanitize=thread into a bundle of their own beside a copy of the oscillator.
# Not in the AddressSanitizer build, whose runtime cannot share a process with it, nor on
# 32-bit targets.
if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT MODHOST_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(threads_dir ${CMAKE_CURRENT_BINARY_DIR}/lv2_threads)
  set(threads_bundle ${threads_dir}/mod_osc.lv2)
  set(tsan_flags -std=c++20 -O1 -g -Wall -Wextra -fsanitize=thread -I${PROJECT_SOURCE_DIR} -I${LV2_INCLUDE_DIR}
      -DLV2_BRIDGE_FILE="${LV2_BRIDGE_FILE}" -DLV2_MODULE_FILE="${LV2_MODULE_FILE}")
  set(bridge_sources lv2/bridge.cpp lv2/bridge_entry.cpp lv2/block_size.cpp lv2/private_library.cpp
      lv2/port_layout.cpp lv2/plugin_uri.cpp host/library.cpp host/instance.cpp host/pin_symbols.cpp)
  set(host_sources lv2/port_layout.cpp host/library.cpp host/instance.cpp host/pin_symbols.cpp)
  list(TRANSFORM bridge_sources PREPEND ${PROJECT_SOURCE_DIR}/)
  list(TRANSFORM host_sources PREPEND ${PROJECT_SOURCE_DIR}/)
  add_custom_command(OUTPUT ${threads_bundle}/${LV2_BRIDGE_FILE} ${threads_dir}/lv2_threads_test
    COMMAND ${CMAKE_COMMAND} -E make_directory ${threads_bundle}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:mod_osc> ${threads_bundle}/${LV2_MODULE_FILE}
    COMMAND ${CMAKE_CXX_COMPILER} ${tsan_flags} -fPIC -shared -fvisibility=hidden
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/lv2/bridge_exports.map
      ${bridge_sources} -ldl -o ${threads_bundle}/${LV2_BRIDGE_FILE}
    COMMAND ${CMAKE_CXX_COMPILER} ${tsan_flags} ${CMAKE_CURRENT_LIST_DIR}/threads.cpp ${host_sources}
      -ldl -pthread -o ${threads_dir}/lv2_threads_test
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/threads.cpp ${CMAKE_CURRENT_LIST_DIR}/plugin_host.h ${bridge_sources} mod_osc
    COMMENT "ThreadSanitizer test of the LV2 bridge"
    VERBATIM)
  add_custom_target(lv2_threads_test ALL DEPENDS ${threads_dir}/lv2_threads_test)
  add_test(NAME lv2_threads.instances_on_two_threads COMMAND ${threads_dir}/lv2_threads_test ${threads_bundle})
  set_tests_properties(lv2_threads.instances_on_two_threads PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endif()
