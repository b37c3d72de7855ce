# Resource bundles: folders packed by Qt's resource compiler in its binary format, which the
# client registers at run time.
#
# qellan_add_resource_bundle(<target> OUTPUT <file> SOURCE_DIR <folder> PREFIX <prefix>)
#   Packs every file below <folder> into <file>, each under <prefix> followed by its path
#   relative to <folder> (PREFIX "/Vantrel" puts <folder>/Main/Main.lua at
#   ":/Vantrel/Main/Main.lua"). The custom target <target> builds it; editing, adding or
#   removing a file of the folder rebuilds it. Every "version.info" is stored uncompressed:
#   the client reads it as the resource's raw bytes.
#
# qellan_add_resource_bundle_files(<target> OUTPUT <file> PREFIX <prefix>
#                                  FILES <alias> <path> [<alias> <path> ...] [DEPENDS <targets>])
#   The same from an explicit list: each <path> (absolute, or a file that a custom command
#   of this folder makes) is packed under <prefix>/<alias>, so one file may appear under a
#   name of its own ("segoeui.ttf" for another font file). DEPENDS names targets to build
#   first.

get_filename_component(_qellan_bundle_template ${CMAKE_CURRENT_LIST_DIR}/tbundle.qrc.in ABSOLUTE)

function(qellan_add_resource_bundle target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT;SOURCE_DIR;PREFIX" "")
  if(NOT ARG_OUTPUT OR NOT ARG_SOURCE_DIR OR NOT ARG_PREFIX)
    message(FATAL_ERROR "qellan_add_resource_bundle(${target}) needs OUTPUT, SOURCE_DIR and PREFIX")
  endif()
  if(NOT IS_DIRECTORY ${ARG_SOURCE_DIR})
    message(FATAL_ERROR "qellan_add_resource_bundle(${target}): no folder ${ARG_SOURCE_DIR}")
  endif()
  get_filename_component(source_dir ${ARG_SOURCE_DIR} ABSOLUTE)

  # CONFIGURE_DEPENDS: a file added to or removed from the folder reconfigures, so the list
  # below never goes stale.
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${source_dir}/*)
  # Editor leftovers (hidden files, "~" backups) are not part of a bundle.
  list(FILTER files EXCLUDE REGEX "/\\.[^/]*$|~$")
  list(SORT files)
  if(NOT files)
    message(FATAL_ERROR "qellan_add_resource_bundle(${target}): ${source_dir} holds no file")
  endif()

  set(pairs)
  foreach(file ${files})
    file(RELATIVE_PATH alias ${source_dir} ${file})
    list(APPEND pairs ${alias} ${file})
  endforeach()
  qellan_add_resource_bundle_files(${target} OUTPUT ${ARG_OUTPUT} PREFIX ${ARG_PREFIX} FILES ${pairs})
endfunction()

# One <file> line of the list; version files stay uncompressed.
function(_qellan_bundle_line out alias path)
  get_filename_component(name ${alias} NAME)
  string(REPLACE "&" "&amp;" alias "${alias}")
  string(REPLACE "&" "&amp;" path "${path}")
  set(attributes "alias=\"${alias}\"")
  if(name STREQUAL "version.info")
    string(APPEND attributes " compression-algorithm=\"none\"")
  endif()
  set(${out} "    <file ${attributes}>${path}</file>\n" PARENT_SCOPE)
endfunction()

function(qellan_add_resource_bundle_files target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "OUTPUT;PREFIX" "FILES;DEPENDS")
  if(NOT ARG_OUTPUT OR NOT ARG_PREFIX OR NOT ARG_FILES)
    message(FATAL_ERROR "qellan_add_resource_bundle_files(${target}) needs OUTPUT, PREFIX and FILES")
  endif()
  list(LENGTH ARG_FILES count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "qellan_add_resource_bundle_files(${target}): FILES takes alias and path pairs")
  endif()
  math(EXPR last "${count} - 1")
  set(QELLAN_BUNDLE_PREFIX ${ARG_PREFIX})
  set(QELLAN_BUNDLE_FILES "")
  set(paths)
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET ARG_FILES ${i} alias)
    list(GET ARG_FILES ${j} path)
    _qellan_bundle_line(line ${alias} ${path})
    string(APPEND QELLAN_BUNDLE_FILES "${line}")
    list(APPEND paths ${path})
  endforeach()

  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/bundle_lists/${target}.qrc)
  # configure_file rewrites the list only when it changed, so an unchanged list does not
  # repack the bundle at every configure.
  configure_file(${_qellan_bundle_template} ${qrc} @ONLY)
  get_filename_component(output_dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND Qt5::rcc -binary ${qrc} -o ${ARG_OUTPUT}
    DEPENDS ${qrc} ${paths} ${ARG_DEPENDS} Qt5::rcc
    COMMENT "Packing ${ARG_PREFIX} into ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${ARG_OUTPUT})
endfunction()
