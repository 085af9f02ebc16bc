# Fails when a binary of the Windows zip carries debug sections, a path of the source or build
# folder (as narrow or wide text: assert and __FILE__ strings, debug information), or a version
# resource that lacks one of its fields or gives another value than the project's version and
# names, the binary's own file names and its target's description; or when the symbols zip
# lacks its symbol file, or that file is not the one the binary's .gnu_debuglink names (file
# name and CRC-32), or holds no debug information.
# cmake -DZIP= -DSYMBOLS_ZIP= -DSHIPPED=target=file;... -DVERSION=
#       -DDESCRIPTIONS=target=description;... -DPRODUCT= -DCOMPANY= -DCOPYRIGHT=
#       -DSOURCE_DIR= -DBUILD_DIR= -DOBJDUMP= -DOBJCOPY= -DWINDRES= -DWORK= -P CheckBinaries.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Common.cmake)
unpack_zips(${ZIP} ${SYMBOLS_ZIP})

# The folders of this build, as given and with links resolved.
set(build_paths)
foreach(dir ${SOURCE_DIR} ${BUILD_DIR})
  get_filename_component(real ${dir} REALPATH)
  list(APPEND build_paths ${dir} ${real})
endforeach()
list(REMOVE_DUPLICATES build_paths)

function(section_names file var)
  tool_output(headers ${OBJDUMP} -h ${file})
  string(REGEX MATCHALL "\n +[0-9]+ +[^ ]+" rows "${headers}")
  set(names)
  foreach(row ${rows})
    string(REGEX REPLACE "\n +[0-9]+ +" "" name "${row}")
    list(APPEND names ${name})
  endforeach()
  set(${var} ${names} PARENT_SCOPE)
endfunction()

# Searched as bytes, narrow and UTF-16LE (MinGW's assert takes __FILE__ as wide text), at any
# offset.
function(check_no_build_paths file)
  file(READ ${file} content HEX)
  foreach(dir ${build_paths})
    string(HEX "${dir}" narrow)
    string(REGEX REPLACE "(..)" "\\100" wide "${narrow}")
    foreach(form narrow wide)
      string(FIND "${content}" "${${form}}" at)
      if(NOT at EQUAL -1)
        get_filename_component(name ${file} NAME)
        fail("${name}: holds ${dir} as ${form} text")
      endif()
    endforeach()
  endforeach()
endfunction()

# CRC-32 of a file's content, as .gnu_debuglink holds it: gzip ends its output with the same
# CRC (the ISO 3309 one, little-endian) of what it compressed.
function(file_crc32 file var)
  execute_process(COMMAND gzip -c -1 ${file} OUTPUT_FILE ${WORK}/crc.gz RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of ${file} failed")
  endif()
  file(SIZE ${WORK}/crc.gz size)
  math(EXPR offset "${size} - 8")
  file(READ ${WORK}/crc.gz hex OFFSET ${offset} LIMIT 4 HEX)
  set(${var} ${hex} PARENT_SCOPE)
endfunction()

function(check_debug_link binary sections)
  get_filename_component(name ${binary} NAME)
  if(NOT ".gnu_debuglink" IN_LIST sections)
    fail("${name}: no .gnu_debuglink")
    return()
  endif()
  file(REMOVE ${WORK}/link.bin)
  tool_output(ignored ${OBJCOPY} --dump-section .gnu_debuglink=${WORK}/link.bin
                      ${binary} ${WORK}/link.out)
  # The section: the file name, NUL, padding to 4 bytes, the CRC-32 (little-endian).
  file(STRINGS ${WORK}/link.bin link_name LIMIT_COUNT 1)
  string(LENGTH "${link_name}" length)
  math(EXPR crc_at "(${length} + 4) / 4 * 4")
  file(READ ${WORK}/link.bin link_crc OFFSET ${crc_at} LIMIT 4 HEX)
  get_filename_component(folder ${binary} DIRECTORY)
  if(NOT link_name STREQUAL "${name}.debug")
    fail("${binary}: .gnu_debuglink names \"${link_name}\", not ${name}.debug")
  endif()
  set(debug ${folder}/${name}.debug)
  if(NOT EXISTS ${debug})
    fail("${name}.debug is not in ${SYMBOLS_ZIP} beside ${name}")
    return()
  endif()
  file_crc32(${debug} crc)
  if(NOT crc STREQUAL link_crc)
    fail("${name}.debug has CRC-32 ${crc} (little-endian), .gnu_debuglink of ${name} ${link_crc}")
  endif()
  section_names(${debug} sections)
  if(NOT ".debug_info" IN_LIST sections)
    fail("${name}.debug holds no .debug_info")
  endif()
  check_no_build_paths(${debug})
endfunction()

# target is the binary's target in SHIPPED, or empty for a binary that need not ship.
function(check_version_resource binary target)
  get_filename_component(name ${binary} NAME)
  get_filename_component(base ${binary} NAME_WLE)
  string(REPLACE "." ", " numbers "${VERSION}.0")
  if(name MATCHES "\\.exe$")
    set(type 0x1)  # VFT_APP
  else()
    set(type 0x2)  # VFT_DLL
  endif()
  set(expected
      "FILEVERSION ${numbers}\n" "PRODUCTVERSION ${numbers}\n" "FILETYPE ${type}\n"
      "VALUE \"CompanyName\", \"${COMPANY}\"\n" "VALUE \"LegalCopyright\", \"${COPYRIGHT}\"\n"
      "VALUE \"ProductName\", \"${PRODUCT}\"\n"
      "VALUE \"FileVersion\", \"${VERSION}\"\n" "VALUE \"ProductVersion\", \"${VERSION}\"\n"
      "VALUE \"OriginalFilename\", \"${name}\"\n" "VALUE \"InternalName\", \"${base}\"\n")
  foreach(pair ${DESCRIPTIONS})
    if(pair MATCHES "^${target}=(.+)$")
      list(APPEND expected "VALUE \"FileDescription\", \"${CMAKE_MATCH_1}\"\n")
    endif()
  endforeach()
  # windres turns the binary's resources back into a resource script.
  tool_output(script ${WINDRES} -i ${binary} -O rc)
  foreach(line ${expected})
    string(FIND "${script}" "${line}" at)
    if(at EQUAL -1)
      string(STRIP "${line}" line)
      fail("${name}: the version resource lacks ${line}")
    endif()
  endforeach()
  if(NOT script MATCHES "VALUE \"FileDescription\", \"[^\"]+\"")
    fail("${name}: the version resource has no FileDescription")
  endif()
endfunction()

# Every binary the zip holds is checked, and those that must ship must be there.
file(GLOB_RECURSE binaries RELATIVE ${top} ${top}/*.dll ${top}/*.exe)
foreach(pair ${SHIPPED})
  shipped_parts(${pair} target file)
  if(NOT file IN_LIST binaries)
    fail("${file} (${target}) is not in ${ZIP}")
  endif()
endforeach()
foreach(file ${binaries})
  set(binary ${top}/${file})
  set(target)
  foreach(pair ${SHIPPED})
    shipped_parts(${pair} shipped_target shipped_file)
    if(shipped_file STREQUAL file)
      set(target ${shipped_target})
    endif()
  endforeach()
  section_names(${binary} sections)
  set(debug_sections ${sections})
  list(FILTER debug_sections INCLUDE REGEX "^\\.(z?debug|stab|gnu_debugaltlink)")
  if(debug_sections)
    list(JOIN debug_sections " " debug_sections)
    fail("${file} has debug sections: ${debug_sections}")
  endif()
  check_no_build_paths(${binary})
  check_debug_link(${binary} "${sections}")
  check_version_resource(${binary} "${target}")
endforeach()
report_failures()
