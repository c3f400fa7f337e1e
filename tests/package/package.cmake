# The Debian package made from this build: its contents and lintian's verdict.
find_program(CPACK_COMMAND_FOR_TEST cpack HINTS ${CMAKE_COMMAND}/..)
if(CPACK_COMMAND_FOR_TEST)
  add_test(NAME debian_package
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/debian_package.sh ${CPACK_COMMAND_FOR_TEST} ${CMAKE_BINARY_DIR})
  set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

# The demo's build installed into a fresh prefix, and every example of the man pages and the
# README run against it. It builds a tree of its own, so only the native build runs it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT MODHOST_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  set(DEMO_INSTALL_OPTIONS -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX})
  foreach(launcher CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER)
    if(${launcher})
      list(APPEND DEMO_INSTALL_OPTIONS -D${launcher}=${${launcher}})
    endif()
  endforeach()
  add_test(NAME demo_install_and_examples
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/demo_install.sh ${PROJECT_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR}/demo-install ${CMAKE_INSTALL_PREFIX} ${DEMO_INSTALL_OPTIONS})
  set_tests_properties(demo_install_and_examples PROPERTIES TIMEOUT 900 ENVIRONMENT "JOBS=4")
endif()
