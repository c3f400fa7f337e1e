# The modhost command line around render: info, list, check, version, its errors, install.
modhost_add_test(modhost_test
  tests/modhost/info.cpp
  tests/modhost/commands.cpp
  tests/modhost/install.cpp)
add_dependencies(modhost_test modhost)
target_compile_definitions(modhost_test PRIVATE
  MODHOST_BINARY="$<TARGET_FILE:modhost>"
  PATCHES_DIR="${PROJECT_SOURCE_DIR}/patches"
  CMAKE_COMMAND="${CMAKE_COMMAND}"
  BUILD_DIR="${CMAKE_BINARY_DIR}")
if(TARGET modhost_man_page)
  add_dependencies(modhost_test modhost_man_page)
  target_compile_definitions(modhost_test PRIVATE MODHOST_MAN_PAGE)
endif()
add_test(NAME modhost_bash_completion
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/completion.sh ${PROJECT_SOURCE_DIR}/tools/completion/modhost
                 $<TARGET_FILE_DIR:modhost>)
set_tests_properties(modhost_bash_completion PROPERTIES SKIP_RETURN_CODE 77
                     ENVIRONMENT "MODHOST_MODULE_DIR=${MODULE_OUTPUT_DIR}")
