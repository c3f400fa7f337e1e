# The test-only module libraries several rooms' tests load: the framework's probe, the broken
# libraries that fail the host one way each, the patch probe that shows the clock,
# statuses and calls a host makes, a source without inputs that sleeps at once, and a
# module that shows the order of the statuses reaching it.

# Test-only libraries live apart from the real modules, so nothing that walks the module
# folder (the exports check, `modhost info` on every library) ever meets them.
set(TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test_modules)

se_add_module_library(probe_module ${CMAKE_CURRENT_LIST_DIR}/probe_module/probe_module.cpp)
se_add_module_library(patch_probe ${CMAKE_CURRENT_LIST_DIR}/patch_probe_module.cpp)
se_add_module_library(sleeping_source ${CMAKE_CURRENT_LIST_DIR}/sleeping_source_module.cpp)
se_add_module_library(event_log ${CMAKE_CURRENT_LIST_DIR}/event_log_module.cpp)
set_target_properties(probe_module patch_probe sleeping_source event_log PROPERTIES
                      LIBRARY_OUTPUT_DIRECTORY ${TEST_MODULE_DIR})
get_property(real_module_libraries GLOBAL PROPERTY SE_MODULE_LIBRARIES)
list(REMOVE_ITEM real_module_libraries probe_module patch_probe sleeping_source event_log)
set_property(GLOBAL PROPERTY SE_MODULE_LIBRARIES ${real_module_libraries})

# Each broken library fails the host in one way.
set(BROKEN_LIBRARIES)
foreach(variant no_entry_points no_make_module refuses_module_0 null_make_module unresolved_symbol)
  set(target broken_${variant})
  add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/probe_module/broken_library.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  string(TOUPPER ${variant} definition)
  target_compile_definitions(${target} PRIVATE BROKEN_${definition})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${TEST_MODULE_DIR})
  list(APPEND BROKEN_LIBRARIES ${target})
endforeach()
