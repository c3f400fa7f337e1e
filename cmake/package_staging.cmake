# Run by CPack on the staged tree before it is packed: the LV2 bundles are copied as folders
# and the Pd library's module libraries as files, so their libraries (and the Pd externals)
# are stripped and given a library's mode here, as Debian wants them.
file(GLOB_RECURSE bundle_libraries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/lv2/*.so"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/pd/extra/*.so" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/pd/extra/*.pd_linux")
if(NOT bundle_libraries)
  file(GLOB_RECURSE bundle_libraries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/lib/lv2/*.so"
       "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/lib/pd/extra/*.so" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/lib/pd/extra/*.pd_linux")
endif()
foreach(library ${bundle_libraries})
  execute_process(COMMAND ${CPACK_STRIP_PROGRAM} --strip-unneeded "${library}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${library}")
  endif()
  file(CHMOD "${library}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
