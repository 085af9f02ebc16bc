# Installation and the packaged build. `cmake --build <build> --target package` makes two zips
# in <build>/package/: the product (libraries, authhost, the reference server in tools/, the
# public headers, the sample configuration, the docs, the changelog and the third-party notices)
# with stripped binaries, signed on Windows when the build is given a certificate
# (cmake/Signing.cmake), and beside it the binaries' debug information
# (cmake/SplitDebugInfo.cmake).

# What ships, with the description its version resource gives it and its folder in the package
# (bin/ unless said).
set(MOSRI_SHIPPED_DESCRIPTION_AuthAccount "AuthAccount account security verification module")
set(MOSRI_SHIPPED_DESCRIPTION_MosFact "Mosri component framework library")
set(MOSRI_SHIPPED_DESCRIPTION_authhost "AuthAccount reference host program")
set(MOSRI_SHIPPED_DESCRIPTION_authserverd "AuthAccount reference authentication server")
set(MOSRI_SHIPPED_FOLDER_authserverd tools)  # a tool for trials, not a part of the game
set(MOSRI_SHIPPED_TARGETS)
if(WIN32)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/linkmaps)  # the linker does not make the folder
endif()
foreach(target AuthAccount MosFact authhost authserverd)
  if(TARGET ${target})
    set(folder bin)
    if(DEFINED MOSRI_SHIPPED_FOLDER_${target})
      set(folder ${MOSRI_SHIPPED_FOLDER_${target}})
    endif()
    set(MOSRI_SHIPPED_PATH_${target} ${folder}/$<TARGET_FILE_NAME:${target}>)
    install(TARGETS ${target} RUNTIME DESTINATION ${folder} LIBRARY DESTINATION ${folder})
    list(APPEND MOSRI_SHIPPED_TARGETS ${target})
    if(WIN32)
      # The linker's map names every archive member it pulled in: the third-party notices of
      # the Windows zip are checked against it (tests/package). Its cross-reference table
      # (--cref) names what refers to each symbol: the import check tells from it what pulls
      # in an import.
      target_link_options(${target} PRIVATE "LINKER:-Map=${CMAKE_BINARY_DIR}/linkmaps/${target}.map" "LINKER:--cref")
    endif()
  endif()
endforeach()
install(DIRECTORY include/ DESTINATION include)
install(DIRECTORY samples/ DESTINATION samples)
# The docs a host developer needs; the developer docs and the source README stay in the tree.
install(FILES docs/integration.md docs/configuration.md docs/server.md DESTINATION docs)
install(FILES docs/zip/README.md DESTINATION .)
install(DIRECTORY ${MOSRI_MSVC_LIB_DIR}/ DESTINATION lib OPTIONAL)  # MSVC import libraries (Windows)
install(FILES CHANGELOG.md THIRD-PARTY-NOTICES.md DESTINATION .)

# Every shipped Windows binary carries a version resource: one template, filled per target.
if(WIN32)
  enable_language(RC)
  set(template ${CMAKE_CURRENT_LIST_DIR}/VersionInfo.rc.in)
  file(READ ${template} version_template)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template})
  foreach(target ${MOSRI_SHIPPED_TARGETS})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(MOSRI_RC_FILE_TYPE VFT_APP)
    else()
      set(MOSRI_RC_FILE_TYPE VFT_DLL)
    endif()
    set(MOSRI_RC_DESCRIPTION "${MOSRI_SHIPPED_DESCRIPTION_${target}}")
    # Kept on the target too: the package checks hold the binary's resource to it.
    set_property(TARGET ${target} PROPERTY MOSRI_FILE_DESCRIPTION "${MOSRI_RC_DESCRIPTION}")
    set(MOSRI_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
    set(MOSRI_RC_INTERNAL_NAME "$<TARGET_FILE_BASE_NAME:${target}>")
    string(CONFIGURE "${version_template}" version_rc @ONLY)
    set(rc ${CMAKE_BINARY_DIR}/versioninfo/${target}.rc)
    file(GENERATE OUTPUT ${rc} CONTENT "${version_rc}")
    target_sources(${target} PRIVATE ${rc})
    set_property(SOURCE ${rc} APPEND PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/include)
  endforeach()
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME AuthAccount)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_SYSTEM_NAME win32)
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The staged binaries (never those of bin/, which the tests run) lose their debug information
# to <package>-symbols.zip; on Windows they are then signed (cmake/Signing.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/SplitDebugInfo.cmake)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/Signing.cmake)
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/SignBinaries.cmake)
endif()
set(CPACK_MOSRI_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_MOSRI_STRIP ${CMAKE_STRIP})
set(shipped_files)
foreach(target ${MOSRI_SHIPPED_TARGETS})
  list(APPEND shipped_files "${MOSRI_SHIPPED_PATH_${target}}")
endforeach()
set(CPACK_MOSRI_SHIPPED_LIST ${CMAKE_BINARY_DIR}/package-binaries.txt)
file(GENERATE OUTPUT ${CPACK_MOSRI_SHIPPED_LIST} CONTENT "$<JOIN:${shipped_files},\n>\n")
include(CPack)
