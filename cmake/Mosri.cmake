# Shared build rules: warnings, sanitizers, the Windows runtime, shared-library visibility.

if(MOSRI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MOSRI_SANITIZE_THREAD)
  if(MOSRI_SANITIZE)
    message(FATAL_ERROR "MOSRI_SANITIZE_THREAD and MOSRI_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# What the compiler writes of a file's path (debug information, __FILE__ in asserts) names it
# relative to the source tree, "./framework/crypto/Cipher.cpp", or to the build folder, "build/...":
# binaries carry no folder of the machine that built them. The build folder comes last, so it
# wins where it lies inside the source tree (so do the asio headers, reached through it).
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")

if(WIN32)
  # The product ships without MinGW runtime DLLs: libgcc, libstdc++ and winpthread go in statically.
  add_link_options(-static)
  add_compile_definitions(WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 NOMINMAX)
endif()

# Warnings are errors in the project's own code (third-party targets do not get these).
# Under clang the lock annotations of base/ThreadAnnotations.h are checked too.
function(mosri_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wthread-safety -Werror=thread-safety)
  endif()
endfunction()

# A library that other libraries and programs load by file name: same name on both targets
# ("X.dll"), soname equal to the file name on Linux, only the named exports visible (a .def
# file among the sources on Windows, default visibility for the exports on Linux).
function(mosri_plugin_library target)
  # An optional second argument gives the file name (without .dll) when it differs from the target.
  set(file_name ${target})
  if(ARGC GREATER 1)
    set(file_name ${ARGV1})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${file_name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE "-Wl,-soname,${file_name}.dll" "-Wl,-Bsymbolic")
    # Under the sanitizers their runtime lives in the executable, so a library has undefined
    # references by design; otherwise every reference must resolve at link time.
    if(NOT MOSRI_SANITIZE AND NOT MOSRI_SANITIZE_THREAD)
      target_link_options(${target} PRIVATE "-Wl,--no-undefined")
    endif()
  endif()
endfunction()

# The version note of an ELF library (cmake/VersionNote.c), the Linux stand-in for the version
# resource of a Windows binary.
function(mosri_version_note target)
  if(NOT WIN32)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/VersionNote.c)
  endif()
endfunction()

# What every test of a build shares. Windows programs run in the Wine session that the fixture
# of tests/CMakeLists.txt starts and stops around the run. A suite that Wine leaves hanging
# fails within minutes (each takes seconds there); under the sanitizers some take longer.
if(WIN32)
  set(MOSRI_SUITE_TIMEOUT 300)
else()
  set(MOSRI_SUITE_TIMEOUT 900)
endif()
function(mosri_test_properties name timeout)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_session)
  endif()
endfunction()

# A GoogleTest suite: one executable, one CTest entry, results as XML for the summary line.
function(mosri_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  mosri_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} mosri_gtest_main)
  mosri_gtest_entry(${name} ${name})
endfunction()

# A CTest entry that runs a GoogleTest program (with more arguments, such as a filter), its
# results in test-results/<name>.xml. Labelled gtest: the summary line counts one whose XML is
# missing (the program never finished) as failed. The path is relative to the folder it runs in:
# on Windows GoogleTest takes a path without a drive letter as relative.
function(mosri_gtest_entry name program)
  file(RELATIVE_PATH xml ${MOSRI_BIN_DIR} ${CMAKE_BINARY_DIR}/test-results/${name}.xml)
  add_test(NAME ${name} COMMAND ${program} ${ARGN} --gtest_output=xml:${xml})
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${MOSRI_BIN_DIR} LABELS gtest)
  mosri_test_properties(${name} ${MOSRI_SUITE_TIMEOUT})
endfunction()

# One subsystem folder of the module: an OBJECT (or STATIC) library compiled for AuthAccount.dll
# (hidden visibility, warnings as errors), also linked directly by the unit tests.
function(mosri_core_objects target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)
  target_link_libraries(${target} PUBLIC mosri_platform)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  mosri_warnings(${target})
endfunction()

# A fuzz target: a source that defines LLVMFuzzerTestOneInput, and its seed corpus in the tree.
# With clang and the sanitizers (native-asan) it is a libFuzzer binary; elsewhere it links a
# small driver that runs each corpus file once. Either way one CTest entry replays the whole
# corpus, so every input that ever found a fault stays a regression test on every target.
function(mosri_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  mosri_warnings(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(MOSRI_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -runs=0 ${F_CORPUS})
    # A bounded campaign on every run of the suites: about a minute, new inputs into a scratch
    # folder (the seed corpus stays as it is); any finding fails it.
    add_test(NAME ${name}_bounded
      COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run-bounded $<TARGET_FILE:${name}> 60 ${F_CORPUS})
    set_tests_properties(${name}_bounded PROPERTIES WORKING_DIRECTORY ${MOSRI_BIN_DIR} TIMEOUT 300)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    add_test(NAME ${name} COMMAND ${name} ${F_CORPUS})
  endif()
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${MOSRI_BIN_DIR})
  mosri_test_properties(${name} ${MOSRI_SUITE_TIMEOUT})
endfunction()

# The MSVC import library (<target>.lib) of a library's .def file, for games linked with the
# Microsoft toolchain. llvm-dlltool writes short import members, which an x86 MSVC link accepts
# under /SAFESEH (GNU dlltool's objects lack the SafeSEH mark); an i386 cdecl symbol _Name
# imports the plain export Name.
set(MOSRI_MSVC_LIB_DIR ${CMAKE_BINARY_DIR}/msvc-lib)
function(mosri_msvc_import_library target def)
  if(NOT WIN32)
    return()
  endif()
  find_program(MOSRI_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
  set(lib ${MOSRI_MSVC_LIB_DIR}/${target}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MOSRI_MSVC_LIB_DIR}
    COMMAND ${MOSRI_LLVM_DLLTOOL} -m i386 -d ${def} -l ${lib}
    DEPENDS ${def} COMMENT "MSVC import library ${target}.lib")
  add_custom_target(${target}_msvc_lib ALL DEPENDS ${lib})
endfunction()
