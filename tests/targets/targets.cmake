# The fixed patches rendered by the small C host of every target given, each compared with
# this build's modhost bit for bit: this build's own, an i686 Linux build's, and the Windows
# build's under wine (whose DLL tables are checked too). project.sh passes both builds.
set(TARGET_PATCHES_DIR ${CMAKE_CURRENT_LIST_DIR}/patches)
set(MODHOST_I686_LINUX_BUILD "" CACHE PATH "An i686-linux build whose C host and libraries are compared")
set(MODHOST_WINDOWS_BUILD "" CACHE PATH "A Windows build whose DLLs are checked and run under wine")

# A module that leaves the caller's floating-point state changed, in a folder of its own and
# not among the real modules.
set(FP_STATE_LEAK_DIR ${CMAKE_BINARY_DIR}/fp_state_leak_module)
se_add_module_library(fp_state_leak ${CMAKE_CURRENT_LIST_DIR}/fp_state_leak_module.cpp)
set_target_properties(fp_state_leak PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${FP_STATE_LEAK_DIR})
get_property(real_module_libraries GLOBAL PROPERTY SE_MODULE_LIBRARIES)
list(REMOVE_ITEM real_module_libraries fp_state_leak)
set_property(GLOBAL PROPERTY SE_MODULE_LIBRARIES ${real_module_libraries})

add_library(plan_lowering STATIC ${CMAKE_CURRENT_LIST_DIR}/plan_lowering.cpp)
target_link_libraries(plan_lowering PUBLIC modhost_lib)

set(target_render_definitions
  TARGET_PATCHES_DIR="${TARGET_PATCHES_DIR}"
  MODULE_DIR="${MODULE_OUTPUT_DIR}"
  MODHOST_BINARY="$<TARGET_FILE:modhost>"
  C_HOST_BINARY="$<TARGET_FILE:c_host>"
  FP_STATE_LEAK_DIR="${FP_STATE_LEAK_DIR}")
set(target_render_properties)
if(MODHOST_I686_LINUX_BUILD)
  list(APPEND target_render_definitions I686_LINUX_BUILD="${MODHOST_I686_LINUX_BUILD}")
endif()

if(MODHOST_WINDOWS_BUILD)
  find_program(WINE_PROGRAM wine REQUIRED)
  find_program(MINGW_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  list(APPEND target_render_definitions
    WINDOWS_BUILD="${MODHOST_WINDOWS_BUILD}" WINE_PROGRAM="${WINE_PROGRAM}" WINE_PREFIX="${WINE_PREFIX}")
  list(APPEND target_render_properties FIXTURES_REQUIRED wine)

  # One wineserver for the whole run: started before the first wine test, stopped after the last.
  foreach(step start stop)
    add_test(NAME wine_server_${step} COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/wine_server.sh ${step})
    set_tests_properties(wine_server_${step} PROPERTIES ENVIRONMENT "WINEPREFIX=${WINE_PREFIX}")
  endforeach()
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)

  get_property(windows_modules GLOBAL PROPERTY SE_MODULE_LIBRARIES)
  foreach(module ${windows_modules})
    add_test(NAME windows_dll_tables_${module}
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MINGW_OBJDUMP} -DDLL=${MODHOST_WINDOWS_BUILD}/modules/${module}.dll
              -P ${CMAKE_CURRENT_LIST_DIR}/check_dll_tables.cmake)
  endforeach()
endif()

modhost_add_test(target_render_test tests/targets/target_render.cpp PROPERTIES ${target_render_properties})
target_link_libraries(target_render_test PRIVATE plan_lowering)
add_dependencies(target_render_test modhost c_host fp_state_leak)
target_compile_definitions(target_render_test PRIVATE ${target_render_definitions})

# A stdcall default must not reach the interface: the framework's entries and the header's
# function types compiled under -mrtd (the framework sources and a check of every type).
find_program(MINGW_CXX_FOR_CONVENTION i686-w64-mingw32-g++-win32)
if(MINGW_CXX_FOR_CONVENTION)
  foreach(source se_sdk2/SEModule_base.cpp se_sdk2/SEGUI_base.cpp tests/targets/stdcall_default_check.cpp)
    add_test(NAME stdcall_default_${source}
      COMMAND ${MINGW_CXX_FOR_CONVENTION} -std=c++20 -mrtd -msse2 -mfpmath=sse -fsyntax-only
              -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${source})
  endforeach()
endif()
