# The patch's block loop allocates nothing: a program of its own, since it replaces operator new.
modhost_add_test(patch_allocation_test tests/patch/allocation.cpp)
target_compile_definitions(patch_allocation_test PRIVATE PATCHES_DIR="${PROJECT_SOURCE_DIR}/patches")
