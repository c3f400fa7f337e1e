# The Pd externals in Pd itself: batch-mode Pd runs the patches beside this file, and
# `modhost render` renders the patch files of the same name.
if(NOT PD_MODULES)
  message(STATUS "No Pd externals in this build: Pd tests skipped")
  return()
endif()

# The driver behind every class, without Pd.
modhost_add_test(pd_driver_test tests/pd/driver.cpp)
target_link_libraries(pd_driver_test PRIVATE pd_driver)

find_program(PD_PROGRAM pd)
# Debian's Pd here is a 64-bit program: a 32-bit external cannot be loaded into it.
if(NOT PD_PROGRAM OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(STATUS "No Pd program (Debian puredata-core) or a 32-bit build: Pd tests skipped")
  return()
endif()

# A probe that prints the SSE state the DSP chain runs it in, beside the objects it watches.
set(PD_PROBE_DIR ${CMAKE_BINARY_DIR}/test_pd)
add_library(pd_fp_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/fp_probe.c)
target_include_directories(pd_fp_probe PRIVATE ${PD_INCLUDE_DIR})
set_target_properties(pd_fp_probe PROPERTIES OUTPUT_NAME "fp_probe~" PREFIX "" SUFFIX ".pd_linux"
                      LIBRARY_OUTPUT_DIRECTORY ${PD_PROBE_DIR})

modhost_add_test(pd_host_test tests/pd/pd_host.cpp)
add_dependencies(pd_host_test pd_fp_probe)
add_dependencies(pd_host_test modhost)
foreach(module ${PD_MODULES})
  add_dependencies(pd_host_test pd_${module})
endforeach()
target_compile_definitions(pd_host_test PRIVATE
  PD_PROGRAM="${PD_PROGRAM}" PD_ENV="${OUTSIDE_HOST_ENV}" PD_LIBRARY_DIR="${PD_LIBRARY_DIR}"
  PD_PATCH_DIR="${CMAKE_CURRENT_LIST_DIR}" PD_PROBE_DIR="${PD_PROBE_DIR}" MODHOST_BINARY="$<TARGET_FILE:modhost>")
