# `modhost render` and what it writes.
modhost_add_test(render_test
  tests/render/bad_input.cpp
  tests/render/output_paths.cpp
  tests/render/outputs.cpp
  tests/render/pipes.cpp
  tests/render/plot_envelope.cpp
  tests/render/plot_script.cpp
  tests/render/plot_window.cpp
  tests/render/example_patches.cpp
  tests/render/memory.cpp
  tests/render/no_clobber.cpp
  tests/render/shorter_render.cpp
  tests/render/signals.cpp
  tests/render/sonogram.cpp
  tests/render/sound_writer.cpp
  tests/render/streams.cpp
  tests/render/stream_lengths.cpp
  tests/render/warnings.cpp
  tests/render/wav_header.cpp
  tests/render/write_errors.cpp)
add_dependencies(render_test patch_probe modhost)
target_compile_definitions(render_test PRIVATE
  PATCH_PROBE_PATH="$<TARGET_FILE:patch_probe>"
  MODHOST_BINARY="$<TARGET_FILE:modhost>"
  PATCHES_DIR="${PROJECT_SOURCE_DIR}/patches")
