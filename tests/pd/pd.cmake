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

modhost_add_test(pd_host_test tests/pd/pd_host.cpp)
add_dependencies(pd_host_test modhost)
foreach(module ${PD_MODULES})
  add_dependencies(pd_host_test pd_${module})
endforeach()
target_compile_definitions(pd_host_test PRIVATE
  PD_PROGRAM="${PD_PROGRAM}" PD_ENV="${OUTSIDE_HOST_ENV}" PD_LIBRARY_DIR="${PD_LIBRARY_DIR}"
  PD_PATCH_DIR="${CMAKE_CURRENT_LIST_DIR}" MODHOST_BINARY="$<TARGET_FILE:modhost>")
