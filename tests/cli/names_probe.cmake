# What pixorant_add_images names the outputs of KIND (c, bin, lvgl or
# lvgl-bin) for every file below DIR, as one line per file in OUT: the hex
# digits of its path below DIR, then for each output a blank and the hex
# digits of its name below the output directory, or " -" when the function
# refuses the image. Run with cmake -DMODULE=<PixorantImages.cmake>
# -DKIND=<kind> -DDIR=<tree> -DOUT=<file> -P names_probe.cmake.
include("${MODULE}")
file(GLOB_RECURSE found LIST_DIRECTORIES false "${DIR}/*")
file(WRITE "${OUT}" "")
foreach(image IN LISTS found)
  _pixorant_image_outputs("${DIR}" "${image}" "${KIND}" names refusal)
  # Below DIR by its length: file(RELATIVE_PATH) takes a backslash for a "/".
  string(LENGTH "${DIR}/" root_length)
  string(SUBSTRING "${image}" ${root_length} -1 relative)
  string(HEX "${relative}" line)
  if(refusal)
    string(APPEND line " -")
  endif()
  foreach(name IN LISTS names)
    string(HEX "${name}" name)
    string(APPEND line " ${name}")
  endforeach()
  file(APPEND "${OUT}" "${line}\n")
endforeach()
