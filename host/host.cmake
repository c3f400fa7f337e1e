# The patch level reads JSON patch files and writes WAV files.
find_package(nlohmann_json CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(modhost_lib PUBLIC nlohmann_json::nlohmann_json PkgConfig::SNDFILE)
