# The Pd externals in Pd itself: batch-mode Pd runs the patches beside this file, and
# `modhost render` renders the patch files of the same name.
if(NOT PD_MODULES)
  message(STATUS "No Pd externals in this build: Pd tests skipped")
  return()
endif()

find_program(PD_PROGRAM pd)
# Debian's Pd here is a 64-bit program: a 32-bit external cannot be loaded into it.
if(NOT PD_PROGRAM OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(STATUS "No Pd program (Debian puredata-core) or a 32-bit build: Pd tests skipped")
  return()
endif()

# An instrumented external needs the sanitizer's runtime loaded first into Pd, whose own
# leaks are not this project's.
set(pd_env "")
if(MODHOST_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(pd_env "LD_PRELOAD=${asan_runtime} ASAN_OPTIONS=detect_leaks=0")
endif()

modhost_add_test(pd_host_test tests/pd/pd_host.cpp)
add_dependencies(pd_host_test modhost)
foreach(module ${PD_MODULES})
  add_dependencies(pd_host_test pd_${module})
endforeach()
target_compile_definitions(pd_host_test PRIVATE
  PD_PROGRAM="${PD_PROGRAM}" PD_ENV="${pd_env}" PD_LIBRARY_DIR="${PD_LIBRARY_DIR}"
  PD_PATCH_DIR="${CMAKE_CURRENT_LIST_DIR}" MODHOST_BINARY="$<TARGET_FILE:modhost>")
