# The render's outputs on the block path, in a program of their own: the allocation counter
# replaces the program's operator new.
modhost_add_test(render_allocation_test tests/render/allocation.cpp)
target_compile_definitions(render_allocation_test PRIVATE PATCHES_DIR="${PROJECT_SOURCE_DIR}/patches"
  MODHOST_BINARY="$<TARGET_FILE:modhost>")
