# quorvalen_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <path>...): what <target> lets be
# included. Each <path> is a folder ("core") or a single header ("platform/win32.h") of the
# source tree, and is included with the spelling every file uses: "core/analysis_state.h".
#
# The source root itself is never an include directory, or anything could include
# anything. Instead each target gets a folder of its own in the build tree,
# include/<target>/ (include/<target>.private/ for PRIVATE), holding nothing but symbolic
# links named after the paths it exposes (include/quorvalen_core/core -> <source>/core), and
# that folder is the include directory. A file therefore sees its own library's headers and
# those of the libraries it links, and no others: an include of a library that is not
# linked fails to build where it is written. The headers stay where they are, beside their
# sources. scripts/check_floors.py then says which links may exist at all.
function(quorvalen_headers target scope)
  if(NOT scope MATCHES "^(PUBLIC|PRIVATE|INTERFACE)$")
    message(FATAL_ERROR "quorvalen_headers(${target}): scope must be PUBLIC, PRIVATE or INTERFACE")
  endif()
  set(root "${PROJECT_BINARY_DIR}/include/${target}")
  if(scope STREQUAL "PRIVATE")
    string(APPEND root ".private")
  endif()
  foreach(path IN LISTS ARGN)
    set(source "${PROJECT_SOURCE_DIR}/${path}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "quorvalen_headers(${target}): no ${path} in the source tree")
    endif()
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${source}" "${root}/${path}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${root}")
endfunction()
