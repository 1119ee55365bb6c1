# Building, signing and packing updatable modules, and writing the metadata
# files of precompiled libraries. Included once, from platform/modules; the
# functions are then usable from every later folder.
#
#   add_updatable_module(<target> SOURCES ... [LIBS ...] [NAME <file-name>])
#       A module shared object and its signed ".dll.bytes" form:
#       ${VELMORA_MODULE_FILES_DIR}/<file-name>.dll.bytes and .dll.bytes.sig
#       (<file-name> defaults to the target). The signature file names the
#       module as its VELMORA_MODULE declaration does and the build number
#       VELMORA_MODULE_BUILD_NUMBER. The target's properties
#       MODULE_BYTES_FILE and MODULE_SIGNATURE_FILE name the two files.
#   add_module_metadata(<library-target> [NAME <simple-name>])
#       The metadata file ${VELMORA_MODULE_FILES_DIR}/Aot/<simple-name>.dll.bytes
#       of a precompiled library (the simple name defaults to the target);
#       the target's property MODULE_METADATA_FILE names it.
#   add_module_resource_zip(<target> OUTPUT <zip> FOLDER <platform-folder>
#                           [MODULES <module-target> ...] [METADATA <library-target> ...])
#       A resource zip holding, under <platform-folder>/ (e.g. Android), each
#       module's .dll.bytes and .dll.bytes.sig and, under Aot/, each metadata file.
#
# The signing key pair is made once per build tree by the module tool and is
# never part of the sources: VELMORA_MODULE_PUBLIC_KEY names the public key
# file (64 hexadecimal digits), the text a host gives the runtime as its
# trusted key.

# Every module of the tree is signed for one build number, so a host can
# refuse modules of older builds. VELMORA_MODULE_BUILD sets it; left empty it
# is the checkout's commit count when CMake configures (1 outside git).
set(VELMORA_MODULE_BUILD "" CACHE STRING
  "Build number updatable modules are signed for (empty: the commit count of the checkout)")
if(VELMORA_MODULE_BUILD STREQUAL "")
  set(_build 1)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE _count RESULT_VARIABLE _result
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(_result EQUAL 0 AND _count MATCHES "^[0-9]+$")
      set(_build ${_count})
    endif()
  endif()
elseif(VELMORA_MODULE_BUILD MATCHES "^[0-9]+$")
  set(_build ${VELMORA_MODULE_BUILD})
else()
  message(FATAL_ERROR "VELMORA_MODULE_BUILD must be a whole number, not '${VELMORA_MODULE_BUILD}'")
endif()
set(VELMORA_MODULE_BUILD_NUMBER ${_build} CACHE INTERNAL "The build number modules are signed for")

set(VELMORA_MODULE_FILES_DIR ${PROJECT_BINARY_DIR}/module-files CACHE INTERNAL "")
set(VELMORA_MODULE_KEY_DIR ${PROJECT_BINARY_DIR}/module-signing CACHE INTERNAL "")
set(VELMORA_MODULE_SECRET_KEY ${VELMORA_MODULE_KEY_DIR}/module-signing.secret CACHE INTERNAL "")
set(VELMORA_MODULE_PUBLIC_KEY ${VELMORA_MODULE_KEY_DIR}/module-signing.pub CACHE INTERNAL "")

add_custom_command(
  OUTPUT ${VELMORA_MODULE_SECRET_KEY} ${VELMORA_MODULE_PUBLIC_KEY}
  COMMAND velmora-module-tool keygen ${VELMORA_MODULE_SECRET_KEY} ${VELMORA_MODULE_PUBLIC_KEY}
  COMMENT "Module signing key pair (kept in the build tree)"
  VERBATIM)
add_custom_target(module_signing_key ALL
  DEPENDS ${VELMORA_MODULE_SECRET_KEY} ${VELMORA_MODULE_PUBLIC_KEY})

function(add_updatable_module target)
  cmake_parse_arguments(M "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT M_NAME)
    set(M_NAME ${target})
  endif()
  add_library(${target} SHARED ${M_SOURCES})
  # A module is read from memory, where no folder lies beside it: it finds
  # the system's libraries by soname among those already loaded, so a
  # search path would only mislead.
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${M_NAME} SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/modules
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    SKIP_BUILD_RPATH ON)
  target_link_options(${target} PRIVATE -Wl,--build-id)
  target_link_libraries(${target} PRIVATE project_options ModuleAuthoring ${M_LIBS})

  set(_bytes ${VELMORA_MODULE_FILES_DIR}/${M_NAME}.dll.bytes)
  set(_sig ${_bytes}.sig)
  add_custom_command(
    OUTPUT ${_bytes} ${_sig}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMORA_MODULE_FILES_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${_bytes}
    COMMAND velmora-module-tool sign ${VELMORA_MODULE_SECRET_KEY} ${_bytes} ${VELMORA_MODULE_BUILD_NUMBER} ${_sig}
    DEPENDS ${target} ${VELMORA_MODULE_SECRET_KEY}
    COMMENT "Signing module ${M_NAME}"
    VERBATIM)
  add_custom_target(${target}_signed ALL DEPENDS ${_bytes} ${_sig})
  add_dependencies(${target}_signed module_signing_key)
  set_target_properties(${target} PROPERTIES MODULE_BYTES_FILE ${_bytes} MODULE_SIGNATURE_FILE ${_sig})
endfunction()

function(add_module_metadata library)
  cmake_parse_arguments(M "" "NAME" "" ${ARGN})
  if(NOT M_NAME)
    set(M_NAME ${library})
  endif()
  set(_file ${VELMORA_MODULE_FILES_DIR}/Aot/${M_NAME}.dll.bytes)
  add_custom_command(
    OUTPUT ${_file}
    COMMAND velmora-module-tool metadata ${M_NAME} $<TARGET_FILE:${library}> ${_file}
    DEPENDS ${library}
    COMMENT "Metadata of precompiled module ${M_NAME}"
    VERBATIM)
  add_custom_target(${library}_metadata ALL DEPENDS ${_file})
  set_target_properties(${library} PROPERTIES MODULE_METADATA_FILE ${_file})
endfunction()

function(add_module_resource_zip target)
  cmake_parse_arguments(Z "" "OUTPUT;FOLDER" "MODULES;METADATA" ${ARGN})
  if(NOT Z_OUTPUT OR NOT Z_FOLDER)
    message(FATAL_ERROR "add_module_resource_zip(${target}) needs OUTPUT and FOLDER")
  endif()
  get_filename_component(Z_OUTPUT ${Z_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  set(_stage ${CMAKE_CURRENT_BINARY_DIR}/${target}.stage)
  set(_into ${_stage}/${Z_FOLDER})
  set(_copies)
  set(_depends)
  foreach(m IN LISTS Z_MODULES)
    list(APPEND _copies
      COMMAND ${CMAKE_COMMAND} -E copy
        $<TARGET_PROPERTY:${m},MODULE_BYTES_FILE> $<TARGET_PROPERTY:${m},MODULE_SIGNATURE_FILE> ${_into})
    list(APPEND _depends ${m}_signed
      $<TARGET_PROPERTY:${m},MODULE_BYTES_FILE> $<TARGET_PROPERTY:${m},MODULE_SIGNATURE_FILE>)
  endforeach()
  foreach(lib IN LISTS Z_METADATA)
    list(APPEND _copies
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_PROPERTY:${lib},MODULE_METADATA_FILE> ${_into}/Aot/)
    list(APPEND _depends ${lib}_metadata $<TARGET_PROPERTY:${lib},MODULE_METADATA_FILE>)
  endforeach()
  # The stage is made anew each time, so a module dropped from the list does
  # not linger in the zip.
  add_custom_command(
    OUTPUT ${Z_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_into}/Aot
    ${_copies}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${Z_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E chdir ${_stage} ${CMAKE_COMMAND} -E tar cf ${Z_OUTPUT} --format=zip ${Z_FOLDER}
    DEPENDS ${_depends}
    COMMENT "Packing module resources ${Z_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${Z_OUTPUT})
endfunction()
