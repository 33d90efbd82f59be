# What pixorant_add_images names the C outputs of every file below DIR, as
# one line per file in OUT: the hex digits of its path below DIR, a blank,
# and the hex digits of its output stem (the .c without ".c"), or "-" when
# the function refuses the image. Run with cmake -DMODULE=<PixorantImages.cmake>
# -DDIR=<tree> -DOUT=<file> -P names_probe.cmake.
include("${MODULE}")
file(GLOB_RECURSE found LIST_DIRECTORIES false "${DIR}/*")
file(WRITE "${OUT}" "")
foreach(image IN LISTS found)
  _pixorant_image_outputs("${DIR}" "${image}" c names refusal)
  # Below DIR by its length: file(RELATIVE_PATH) takes a backslash for a "/".
  string(LENGTH "${DIR}/" root_length)
  string(SUBSTRING "${image}" ${root_length} -1 relative)
  string(HEX "${relative}" line)
  if(refusal)
    string(APPEND line " -")
  else()
    list(GET names 0 source)
    string(REGEX REPLACE "\\.c$" "" stem "${source}")
    string(HEX "${stem}" stem)
    string(APPEND line " ${stem}")
  endif()
  file(APPEND "${OUT}" "${line}\n")
endforeach()
