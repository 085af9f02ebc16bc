# CPack runs this on its staging tree before it zips it: each shipped binary there loses its
# debug information to <name>.debug, linked back to it by .gnu_debuglink (file name and CRC),
# and the .debug files go into <package>-symbols.zip under the same folders as the binaries, so
# that unpacking both zips into one folder puts each beside its binary, where debuggers look.
# The binaries of the build folder, which the tests run, are not touched.
include(${CMAKE_CURRENT_LIST_DIR}/PackageStep.cmake)
set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(symbols_root ${CPACK_TOPLEVEL_DIRECTORY}/symbols)
set(symbols_name ${CPACK_PACKAGE_FILE_NAME}-symbols)
file(REMOVE_RECURSE ${symbols_root})

staged_binaries(binaries)
foreach(binary ${binaries})
  set(staged ${stage}/${binary})
  get_filename_component(folder ${binary} DIRECTORY)
  get_filename_component(name ${binary} NAME)
  set(debug_folder ${symbols_root}/${CPACK_PACKAGE_FILE_NAME}/${folder})
  file(MAKE_DIRECTORY ${debug_folder})
  run(${CPACK_MOSRI_OBJCOPY} --only-keep-debug ${staged} ${debug_folder}/${name}.debug)
  run(${CPACK_MOSRI_STRIP} --strip-all ${staged})
  # objcopy names the link by the debug file's base name and takes the CRC of its content.
  run(${CPACK_MOSRI_OBJCOPY} --add-gnu-debuglink=${debug_folder}/${name}.debug ${staged})
endforeach()

file(MAKE_DIRECTORY ${CPACK_PACKAGE_DIRECTORY})
run(${CMAKE_COMMAND} -E chdir ${symbols_root}
    ${CMAKE_COMMAND} -E tar cf ${CPACK_PACKAGE_DIRECTORY}/${symbols_name}.zip --format=zip
    ${CPACK_PACKAGE_FILE_NAME})
message(STATUS "CPack: - symbol files: ${CPACK_PACKAGE_DIRECTORY}/${symbols_name}.zip")
