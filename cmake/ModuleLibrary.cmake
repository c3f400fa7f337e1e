# A module library: its own copy of the framework, and nothing exported but the two entries.
function(se_add_module_library target)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE se_sdk2)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${MODULE_OUTPUT_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${MODULE_OUTPUT_DIR})
  if(WIN32)
    # The entries' dllexport alone fills the export table; the host needs no import library.
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/module_exports.map)
    if(NOT MODHOST_SANITIZE)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY SE_MODULE_LIBRARIES ${target})
endfunction()
