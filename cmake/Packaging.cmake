# Installation and the packaged build: `cpack` in a build folder makes a zip with the
# libraries, authhost, the public headers, sample configuration and the docs.
foreach(target AuthAccount MosFact authhost)
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION bin LIBRARY DESTINATION bin)
  endif()
endforeach()
install(DIRECTORY include/ DESTINATION include)
install(DIRECTORY samples/ DESTINATION samples)
# The docs a host developer needs; the developer docs and the source README stay in the tree.
install(FILES docs/integration.md docs/configuration.md docs/server.md DESTINATION docs)
install(FILES docs/zip/README.md DESTINATION .)
install(DIRECTORY ${MOSRI_MSVC_LIB_DIR}/ DESTINATION lib OPTIONAL)  # MSVC import libraries (Windows)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME AuthAccount)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(WIN32)
  set(CPACK_SYSTEM_NAME win32)
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
