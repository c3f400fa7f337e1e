# The modhost command line around render: info, list, check, version, its errors, install.
modhost_add_test(modhost_test
  tests/modhost_info.cpp
  tests/modhost_commands.cpp)
add_dependencies(modhost_test modhost)
target_compile_definitions(modhost_test PRIVATE
  MODHOST_BINARY="$<TARGET_FILE:modhost>"
  PATCHES_DIR="${PROJECT_SOURCE_DIR}/patches")
