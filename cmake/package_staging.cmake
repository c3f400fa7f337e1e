# Run by CPack on the staged tree before it is packed: the LV2 bundles are copied as folders,
# so their libraries are stripped and given a library's mode here, as Debian wants them.
file(GLOB_RECURSE bundle_libraries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/lib/lv2/*.so")
if(NOT bundle_libraries)
  file(GLOB_RECURSE bundle_libraries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/lib/lv2/*.so")
endif()
foreach(library ${bundle_libraries})
  execute_process(COMMAND ${CPACK_STRIP_PROGRAM} --strip-unneeded "${library}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${library}")
  endif()
  file(CHMOD "${library}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
