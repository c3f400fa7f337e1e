# Every module library exports the two entry points and nothing else.
modhost_add_test(exports_test tests/targets/exports_entry_points.cpp)
target_compile_definitions(exports_test PRIVATE NM_PROGRAM="${CMAKE_NM}")
