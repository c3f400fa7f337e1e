# The Debian package made from this build: its contents and lintian's verdict.
find_program(CPACK_COMMAND_FOR_TEST cpack HINTS ${CMAKE_COMMAND}/..)
if(CPACK_COMMAND_FOR_TEST)
  add_test(NAME debian_package
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/debian_package.sh ${CPACK_COMMAND_FOR_TEST} ${CMAKE_BINARY_DIR})
  set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
