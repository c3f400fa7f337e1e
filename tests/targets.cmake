# The fixed patches rendered by the small C host: here with this build's libraries, and
# (given a Windows build) with the DLLs under wine, each compared with modhost bit for bit.
set(TARGET_PATCHES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/targets/patches)

add_library(plan_lowering STATIC ${CMAKE_CURRENT_SOURCE_DIR}/plan_lowering.cpp)
target_link_libraries(plan_lowering PUBLIC modhost_lib)

function(target_render_test name source)
  modhost_add_test(${name} ${source} ${ARGN})
  target_link_libraries(${name} PRIVATE plan_lowering)
  add_dependencies(${name} modhost c_host)
  target_compile_definitions(${name} PRIVATE
    TARGET_PATCHES_DIR="${TARGET_PATCHES_DIR}"
    MODULE_DIR="${MODULE_OUTPUT_DIR}"
    MODHOST_BINARY="$<TARGET_FILE:modhost>"
    C_HOST_BINARY="$<TARGET_FILE:c_host>")
endfunction()

target_render_test(c_host_render_test tests/c_host_render.cpp)

# The Windows build to check, from `cmake --preset i686-windows` (project.sh passes it).
set(MODHOST_WINDOWS_BUILD "" CACHE PATH "A Windows build whose DLLs are checked and run under wine")
if(MODHOST_WINDOWS_BUILD)
  find_program(WINE_PROGRAM wine REQUIRED)
  find_program(MINGW_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
  set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

  # One wineserver for the whole run: started before the first wine test, stopped after the last.
  foreach(step start stop)
    add_test(NAME wine_server_${step} COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/targets/wine_server.sh ${step})
    set_tests_properties(wine_server_${step} PROPERTIES ENVIRONMENT "WINEPREFIX=${WINE_PREFIX}")
  endforeach()
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)

  target_render_test(wine_render_test tests/wine_render.cpp PROPERTIES FIXTURES_REQUIRED wine)
  target_compile_definitions(wine_render_test PRIVATE
    WINE_PROGRAM="${WINE_PROGRAM}"
    WINE_PREFIX="${WINE_PREFIX}"
    WINDOWS_C_HOST="${MODHOST_WINDOWS_BUILD}/c_host.exe"
    WINDOWS_MODULE_DIR="${MODHOST_WINDOWS_BUILD}/modules")

  get_property(windows_modules GLOBAL PROPERTY SE_MODULE_LIBRARIES)
  foreach(module ${windows_modules})
    add_test(NAME windows_dll_tables_${module}
      COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${MINGW_OBJDUMP} -DDLL=${MODHOST_WINDOWS_BUILD}/modules/${module}.dll
              -P ${CMAKE_CURRENT_SOURCE_DIR}/targets/check_dll_tables.cmake)
  endforeach()
endif()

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
