# The framework, the host library, the unit delay and the exported symbols of every library.

# Test-only libraries live apart from the real modules, so nothing that walks the module
# folder (the exports check, `modhost info` on every library) ever meets them.
set(TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test_modules)

se_add_module_library(probe_module ${CMAKE_CURRENT_SOURCE_DIR}/probe_module/probe_module.cpp)
set_target_properties(probe_module PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TEST_MODULE_DIR})
get_property(real_module_libraries GLOBAL PROPERTY SE_MODULE_LIBRARIES)
list(REMOVE_ITEM real_module_libraries probe_module)
set_property(GLOBAL PROPERTY SE_MODULE_LIBRARIES ${real_module_libraries})

# Each broken library fails the host in one way.
set(BROKEN_LIBRARIES)
foreach(variant no_entry_points no_make_module refuses_module_0 null_make_module unresolved_symbol)
  set(target broken_${variant})
  add_library(${target} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/probe_module/broken_library.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  string(TOUPPER ${variant} definition)
  target_compile_definitions(${target} PRIVATE BROKEN_${definition})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TEST_MODULE_DIR})
  list(APPEND BROKEN_LIBRARIES ${target})
endforeach()

modhost_add_test(framework_test
  tests/framework_module_record.cpp
  tests/framework_pins.cpp
  tests/framework_events.cpp
  tests/framework_gui.cpp
  tests/framework_contract.cpp)
add_dependencies(framework_test probe_module)
target_compile_definitions(framework_test PRIVATE PROBE_MODULE_PATH="$<TARGET_FILE:probe_module>")

modhost_add_test(unit_delay_test tests/unit_delay_behaviour.cpp tests/unit_delay_info.cpp)
add_dependencies(unit_delay_test modhost)
target_compile_definitions(unit_delay_test PRIVATE MODHOST_BINARY="$<TARGET_FILE:modhost>")

modhost_add_test(host_library_test tests/host_library_errors.cpp tests/host_instance_misuse.cpp)
add_dependencies(host_library_test ${BROKEN_LIBRARIES})
target_compile_definitions(host_library_test PRIVATE TEST_MODULE_DIR="${TEST_MODULE_DIR}")

modhost_add_test(exports_test tests/exports_entry_points.cpp)
target_compile_definitions(exports_test PRIVATE NM_PROGRAM="${CMAKE_NM}")
