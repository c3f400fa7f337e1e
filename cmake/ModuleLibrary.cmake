# Module code never contracts a multiply and an add into one fused operation: that rounds
# once where the arithmetic as written rounds twice, and would change output samples on a
# target whose instruction set has it.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-ffp-contract=off SE_COMPILER_HAS_FP_CONTRACT_OFF)
if(NOT SE_COMPILER_HAS_FP_CONTRACT_OFF)
  message(FATAL_ERROR "The compiler cannot turn off floating-point contraction (-ffp-contract=off); "
                      "the modules would not give the same samples on every target")
endif()
set(SE_MODULE_CODE_OPTIONS -ffp-contract=off)
message(STATUS "Module code compiled with ${SE_MODULE_CODE_OPTIONS}: no fused multiply-add")

# Windows DLLs carry a version resource, compiled by windres.
if(WIN32)
  enable_language(RC)
endif()

# Code that goes into a module library (the framework, a module's kernels, tests that run them).
function(se_module_code target)
  target_compile_options(${target} PRIVATE ${SE_MODULE_CODE_OPTIONS})
endfunction()

# A module library: its own copy of the framework, and nothing exported but the two entries.
function(se_add_module_library target)
  add_library(${target} SHARED ${ARGN})
  se_module_code(${target})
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
    # A version resource (windres), so the file's properties name it and its version.
    set(SE_MODULE_TARGET ${target})
    string(REPLACE "_" " " SE_MODULE_TITLE ${target})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/module_version.rc.in
                   ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/module_exports.map)
    # Sanitized libraries leave the sanitizer runtime to the program that loads them.
    if(NOT MODHOST_SANITIZE AND NOT MODHOST_FUZZ)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY SE_MODULE_LIBRARIES ${target})
endfunction()
