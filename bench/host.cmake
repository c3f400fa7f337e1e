# The host's own cost per process call and per event, and the demo patch against real time.
if(TARGET patch_probe)
  modhost_add_benchmark(host_bench bench/host_patch_bench.cpp)
  add_dependencies(host_bench patch_probe)
  target_compile_definitions(host_bench PRIVATE
    PATCH_PROBE_PATH="$<TARGET_FILE:patch_probe>"
    DEMO_PATCH="${PROJECT_SOURCE_DIR}/patches/demo.json")
endif()
