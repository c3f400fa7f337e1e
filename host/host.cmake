# The patch level reads JSON patch files and writes WAV files.
find_package(nlohmann_json CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(modhost_lib PUBLIC nlohmann_json::nlohmann_json PkgConfig::SNDFILE)
# Outputs and their sizes pass 4 GiB: 64-bit file offsets on 32-bit targets too.
target_compile_definitions(modhost_lib PUBLIC _FILE_OFFSET_BITS=64)
