# The Debian package of the command line, the module libraries, the LV2 bundles, the Pd
# externals, the man pages, the completion and the licence: `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr (./project.sh package does it).
set(CPACK_PACKAGE_NAME modhost)
set(CPACK_PACKAGE_VENDOR "The modsynth-modules developers")
set(CPACK_PACKAGE_CONTACT "The modsynth-modules developers <modsynth-modules@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "headless host and modulation modules for a modular synthesizer")
set(CPACK_PACKAGE_DESCRIPTION
    "Four modulation modules (an LFO with nineteen waveforms, a cross mixer, a\n"
    "period-to-pitch converter and a one-sample delay) as shared libraries, as\n"
    "LV2 plug-ins and as Pd externals, and modhost, which loads the libraries as\n"
    "the synthesizer host does, shows their pins, renders patches of them to sound\n"
    "files, plots and CSV files, and validates module libraries.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

# The architecture of what this build compiles (the i686 build on a 64-bit machine makes i386).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# gnuplot draws the plots; without it everything but --plot works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnuplot-nox | gnuplot, locales")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sox, flac, lilv-utils, puredata-core, bash-completion")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Debian's own file modes: no group-writable folders in the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
# The package installs under /usr whatever prefix this build installs in.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
find_program(CPACK_STRIP_PROGRAM strip)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_staging.cmake)
include(CPack)
