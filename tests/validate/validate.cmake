# modhost validate: a probe module that keeps every rule the validator checks, one broken
# copy of it per check, and the validator run on them and on the real module libraries.

set(VALIDATE_PROBE_DIR ${CMAKE_BINARY_DIR}/test_modules/validate)
set(VALIDATE_FAULTS entry_points pin_descriptions enum_choices special_inputs finite_output sample_rates
    block_sizes guard_pages canary host_calls sleep determinism block_split clock_wrap
    host_calls_unknown_status host_calls_from_process host_calls_input_status pin_descriptions_empty_name
    status_honesty routine_changes long_run boundaries reset descriptions choices_out_of_list leaks
    realtime cost threads locale small_stack fp_state pin_names rate_changes
    status_honesty_no_first_status status_honesty_far_stamp boundaries_half boundaries_range_end reset_after_long_run
    descriptions_default_after_open choices_out_of_list_far realtime_free
    status_stamps events_streams error_path_leaks long_life long_run_levels subnormal_cost)

set(VALIDATE_PROBES validate_probe)
foreach(fault ${VALIDATE_FAULTS})
  list(APPEND VALIDATE_PROBES validate_probe_${fault})
endforeach()
foreach(target ${VALIDATE_PROBES})
  se_add_module_library(${target} ${CMAKE_CURRENT_LIST_DIR}/probe/validate_probe.cpp)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VALIDATE_PROBE_DIR})
  string(REPLACE "validate_probe_" "" fault ${target})
  if(NOT target STREQUAL validate_probe)
    string(TOUPPER ${fault} fault)
    target_compile_definitions(${target} PRIVATE VALIDATE_FAULT_${fault})
  endif()
endforeach()
# A correct variant of the probe, whose noise starts a new random sequence at each MD_RESET,
# as the interface allows: it passes every check too.
se_add_module_library(validate_probe_random_reset ${CMAKE_CURRENT_LIST_DIR}/probe/validate_probe.cpp)
set_target_properties(validate_probe_random_reset PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${VALIDATE_PROBE_DIR})
target_compile_definitions(validate_probe_random_reset PRIVATE VALIDATE_RANDOM_AT_RESET)
list(APPEND VALIDATE_PROBES validate_probe_random_reset)
get_property(real_module_libraries GLOBAL PROPERTY SE_MODULE_LIBRARIES)
list(REMOVE_ITEM real_module_libraries ${VALIDATE_PROBES})
set_property(GLOBAL PROPERTY SE_MODULE_LIBRARIES ${real_module_libraries})

modhost_add_test(validate_test tests/validate/probes.cpp tests/validate/modules.cpp tests/validate/usage.cpp
  tests/validate/comma_locale.cpp tests/validate/locale_check.cpp)
add_dependencies(validate_test modhost ${VALIDATE_PROBES} sleeping_source)
target_compile_definitions(validate_test PRIVATE
  SLEEPING_SOURCE_PATH="$<TARGET_FILE:sleeping_source>"
  MODHOST_BINARY="$<TARGET_FILE:modhost>"
  VALIDATE_PROBE_DIR="${VALIDATE_PROBE_DIR}"
  VALIDATE_LOCALE_DIR="${CMAKE_BINARY_DIR}/test_locales"
  MODULE_DIR="${MODULE_OUTPUT_DIR}")
