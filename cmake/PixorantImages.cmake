# SPDX-License-Identifier: MIT
#
# pixorant_add_images(<target>
#                     IMAGES <file or directory>...
#                     FORMAT <name>
#                     [COMPRESS <none|rle|srle|flagged|auto> (KIND lvgl, lvgl-bin: <none|rle|lz4|auto>)]
#                     [KIND c|bin|lvgl|lvgl-bin]
#                     [ENDIAN big|little]
#                     [ALIGN <bytes>]
#                     [OPTIONS <further pixorant convert options>...]
#                     [OUTPUT_DIR <dir>])
#
# Converts the images while <target> builds, one build rule per image that
# runs `pixorant convert` on that image alone, so that Ninja and Make convert
# images in parallel and convert one again only when it or the program
# changed. FORMAT, COMPRESS, ENDIAN, ALIGN (--align) and OPTIONS go to the
# program as they are (it checks them); OPTIONS must not name outputs of
# their own.
#
# A file is named by its last component (ui/logo.png gives logo.c). A
# directory is searched at configure time for .bmp, .png, .jpg and .jpeg
# files in any letter case; its files keep their path below it (ui/logo.png
# gives ui/logo.c) and adding or removing one makes the next build configure
# again. Only the last extension is dropped (logo.v2.png gives logo.v2.c).
#
# KIND c (the default) writes <stem>.c and <stem>.h into OUTPUT_DIR (default
# ${CMAKE_CURRENT_BINARY_DIR}/<target>_images; a relative OUTPUT_DIR is taken
# from the current binary directory), compiles the .c files into <target>
# and puts OUTPUT_DIR and the directory of pixorant_image.h on its include
# path. KIND bin writes <stem>.bin and <stem>.info.bin, which building
# <target> brings up to date; nothing of them is compiled.
#
# KIND lvgl writes LVGL v9 images as C source, <stem>.c alone (an
# lv_image_dsc_t that other files reach by LV_IMAGE_DECLARE), and compiles
# it into <target>, which must have LVGL's headers on its include path: the
# .c includes "lvgl/lvgl.h" ("lvgl.h" where LV_LVGL_H_INCLUDE_SIMPLE is
# defined, <lvgl.h> with LV_LVGL_H_INCLUDE_SYSTEM). KIND lvgl-bin writes
# LVGL's image files, <stem>.bin, which building <target> brings up to date.
# FORMAT is then LVGL's name of the colour format (RGB565, RGB565A8,
# ARGB8888, I4, ...), COMPRESS LVGL's compression and ALIGN the multiple of
# bytes every row's stride is padded to; ENDIAN is refused by the program
# (RGB565_SWAPPED is the big-endian RGB565).
#
# The outputs are named as the program names them. For KIND c the last
# component of the stem is spelled so that the .c can include its .h: a
# character is kept when it is printable ASCII other than " ' and \, a tab,
# or a UTF-8 character that is neither a control nor a bidirectional
# formatting character (U+061C, U+200E, U+200F, U+202A-U+202E,
# U+2066-U+2069), and a "?" that begins a trigraph is not kept; every byte
# of the others becomes %XX (it's.png gives it%27s.c). A byte that begins no
# UTF-8 character (a Latin-1 name) stays as it is. The other kinds keep the
# stem as it is (it's.png gives it's.c for KIND lvgl). An image whose
# output file name would be longer than 255 bytes, or whose path holds a
# semicolon, a bracket, a double quote, a backslash or "${" (which CMake's
# lists, path commands and directory checks do not carry as they are),
# stops the configure step.
#
# Call it in the directory that creates <target>: CMake attaches build rules
# only to targets of their own directory. Two images whose outputs would
# share a name stop the configure step.
include_guard(GLOBAL)

# _pixorant_include_safe_name(<name> <out_var>): name as `pixorant convert`
# spells it in a quoted include (includeSafeName in core/convert.h). Works on
# the hex digits of the bytes, two per byte.
function(_pixorant_include_safe_name name out_var)
  string(HEX "${name}" hex)
  string(LENGTH "${hex}" hex_length)
  set(safe "")
  set(at 0)
  while(at LESS hex_length)
    string(SUBSTRING "${hex}" ${at} -1 rest)
    set(kept 0)
    set(escaped 2)
    if(rest MATCHES "^3f3f(3d|28|2f|29|27|3c|21|3e|2d)")
      # a "?" that begins a trigraph
    elseif(rest MATCHES "^(09|2[013-689a-f]|[34][0-9a-f]|5[0-9abd-f]|6[0-9a-f]|7[0-9a-e])")
      set(kept 2)
    elseif(rest MATCHES "^(c2[89][0-9a-f]|d89c|e2808[ef]|e280a[a-e]|e281a[6-9])")
      # a C1 control or a bidirectional formatting character: every byte
      string(LENGTH "${CMAKE_MATCH_0}" escaped)
    elseif(rest MATCHES "^(c[2-9a-f]|d[0-9a-f])[89ab][0-9a-f]")
      set(kept 4)
    elseif(rest MATCHES "^(e0[ab]|e[1-9a-cef][89ab]|ed[89])[0-9a-f][89ab][0-9a-f]")
      set(kept 6)
    elseif(rest MATCHES "^(f0[9ab]|f[1-3][89ab]|f48)[0-9a-f][89ab][0-9a-f][89ab][0-9a-f]")
      set(kept 8)
    elseif(rest MATCHES "^[89a-f]")
      # a byte that begins no UTF-8 character stays as it is
      set(kept 2)
    endif()
    if(kept GREATER 0)
      math(EXPR byte "${at} / 2")
      math(EXPR bytes "${kept} / 2")
      string(SUBSTRING "${name}" ${byte} ${bytes} character)
      string(APPEND safe "${character}")
      math(EXPR at "${at} + ${kept}")
    else()
      string(SUBSTRING "${rest}" 0 ${escaped} digits)
      string(TOUPPER "${digits}" digits)
      string(REGEX REPLACE "(..)" "%\\1" digits "${digits}")
      string(APPEND safe "${digits}")
      math(EXPR at "${at} + ${escaped}")
    endif()
  endwhile()
  set(${out_var} "${safe}" PARENT_SCOPE)
endfunction()

# _pixorant_path_refusal(<path> <refusal_var>): why CMake cannot carry a
# found path as it is, or nothing. A ";" splits the list of found files (the
# parts do not exist), brackets join its elements, the path commands take a
# backslash for a "/", and the check that a directory's files are still the
# same (CONFIGURE_DEPENDS) quotes no '"', backslash or "${" in the file it
# writes.
function(_pixorant_path_refusal path refusal_var)
  set(${refusal_var} "" PARENT_SCOPE)
  if(NOT EXISTS "${path}" OR path MATCHES "[][\"\\]" OR path MATCHES "[$][{]")
    string(CONCAT refusal "${path}: a path holding a semicolon, a bracket, a double quote, a backslash or "
                          "\"\${\" cannot pass through CMake's lists, paths and directory checks: rename it")
    set(${refusal_var} "${refusal}" PARENT_SCOPE)
  endif()
endfunction()

# _pixorant_image_outputs(<root> <image> <kind> <outputs_var> <refusal_var>):
# the output names of image below its root, relative to the output
# directory, as the program gives them for the kind (c, bin, lvgl or
# lvgl-bin), or in refusal_var why they cannot be predicted.
function(_pixorant_image_outputs root image kind outputs_var refusal_var)
  set(${outputs_var} "" PARENT_SCOPE)
  _pixorant_path_refusal("${image}" refusal)
  set(${refusal_var} "${refusal}" PARENT_SCOPE)
  if(refusal)
    return()
  endif()
  file(RELATIVE_PATH relative "${root}" "${image}")
  string(REGEX REPLACE "\\.[^./]*$" "" stem "${relative}")
  set(suffixes .bin .info.bin)
  if(kind STREQUAL "lvgl")
    set(suffixes .c)
  elseif(kind STREQUAL "lvgl-bin")
    set(suffixes .bin)
  elseif(kind STREQUAL "c")
    set(suffixes .c .h)
    # Split at the last "/" by its byte position: CMake's regular
    # expressions do not match bytes above 0x7F.
    string(FIND "${stem}" "/" slash REVERSE)
    math(EXPR name_start "${slash} + 1")
    string(SUBSTRING "${stem}" 0 ${name_start} directory)
    string(SUBSTRING "${stem}" ${name_start} -1 name)
    _pixorant_include_safe_name("${name}" name)
    set(stem "${directory}${name}")
  endif()
  set(outputs "")
  string(FIND "${stem}" "/" slash REVERSE)
  string(LENGTH "${stem}" stem_length)
  foreach(suffix IN LISTS suffixes)
    string(LENGTH "${suffix}" length)
    math(EXPR length "${stem_length} - ${slash} - 1 + ${length}")
    if(length GREATER 255)
      string(CONCAT refusal "${image}: its output ${stem}${suffix} would have a file name of ${length} bytes; "
                            "at most 255 fit: use a shorter name")
      set(${refusal_var} "${refusal}" PARENT_SCOPE)
      return()
    endif()
    list(APPEND outputs "${stem}${suffix}")
  endforeach()
  set(${outputs_var} "${outputs}" PARENT_SCOPE)
endfunction()

function(pixorant_add_images target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FORMAT;COMPRESS;KIND;ENDIAN;ALIGN;OUTPUT_DIR" "IMAGES;OPTIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pixorant_add_images: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET "${target}")
    message(FATAL_ERROR "pixorant_add_images: there is no target ${target}")
  endif()
  get_target_property(type "${target}" TYPE)
  get_target_property(imported "${target}" IMPORTED)
  get_target_property(directory "${target}" SOURCE_DIR)
  if(imported OR type STREQUAL "INTERFACE_LIBRARY" OR NOT directory STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "pixorant_add_images: ${target} must be a target that compiles sources, "
                        "created in this directory (${CMAKE_CURRENT_SOURCE_DIR})")
  endif()
  if(NOT arg_FORMAT)
    message(FATAL_ERROR "pixorant_add_images: FORMAT is required")
  endif()
  if(NOT arg_IMAGES)
    message(FATAL_ERROR "pixorant_add_images: IMAGES is required")
  endif()
  if(NOT DEFINED arg_KIND)
    set(arg_KIND c)
  endif()
  if(NOT arg_KIND MATCHES "^(c|bin|lvgl|lvgl-bin)$")
    message(FATAL_ERROR "pixorant_add_images: KIND is c, bin, lvgl or lvgl-bin, not \"${arg_KIND}\"")
  endif()
  if(NOT arg_OUTPUT_DIR)
    set(arg_OUTPUT_DIR "${target}_images")
  endif()
  cmake_path(ABSOLUTE_PATH arg_OUTPUT_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)
  string(REGEX REPLACE "/$" "" output_dir "${arg_OUTPUT_DIR}")

  set(command "$<TARGET_FILE:Pixorant::pixorant>" convert -f "${arg_FORMAT}" -k "${arg_KIND}")
  if(DEFINED arg_COMPRESS)
    list(APPEND command -c "${arg_COMPRESS}")
  endif()
  if(DEFINED arg_ENDIAN)
    list(APPEND command --endian "${arg_ENDIAN}")
  endif()
  if(DEFINED arg_ALIGN)
    list(APPEND command --align "${arg_ALIGN}")
  endif()
  list(APPEND command ${arg_OPTIONS} --quiet)

  set(sources "")
  foreach(item IN LISTS arg_IMAGES)
    cmake_path(ABSOLUTE_PATH item BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
               OUTPUT_VARIABLE path)
    string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
    if(IS_DIRECTORY "${path}")
      set(root "${path}")
      file(GLOB_RECURSE found LIST_DIRECTORIES false CONFIGURE_DEPENDS "${path}/*")
      set(images "")
      foreach(file IN LISTS found)
        # Every file found is listed for CONFIGURE_DEPENDS, images or not.
        _pixorant_path_refusal("${file}" refusal)
        if(refusal)
          message(FATAL_ERROR "pixorant_add_images: ${refusal}")
        endif()
        string(TOLOWER "${file}" lower)
        if(lower MATCHES "\\.(bmp|png|jpg|jpeg)$")
          list(APPEND images "${file}")
        endif()
      endforeach()
      list(SORT images)
    elseif(EXISTS "${path}")
      cmake_path(GET path PARENT_PATH root)
      set(images "${path}")
    else()
      message(FATAL_ERROR "pixorant_add_images: ${item} does not exist")
    endif()

    foreach(image IN LISTS images)
      _pixorant_image_outputs("${root}" "${image}" "${arg_KIND}" names refusal)
      if(refusal)
        message(FATAL_ERROR "pixorant_add_images: ${refusal}")
      endif()
      file(RELATIVE_PATH relative "${root}" "${image}")
      set(outputs "")
      foreach(name IN LISTS names)
        list(APPEND outputs "${output_dir}/${name}")
      endforeach()
      list(GET outputs 0 first)
      get_property(owner GLOBAL PROPERTY "pixorant_add_images:${first}")
      if(owner)
        message(FATAL_ERROR "pixorant_add_images: ${image} and ${owner} would both write ${first}")
      endif()
      set_property(GLOBAL PROPERTY "pixorant_add_images:${first}" "${image}")
      add_custom_command(OUTPUT ${outputs}
        COMMAND ${command} --relative-to "${root}" -o "${output_dir}" "${image}"
        DEPENDS "${image}" Pixorant::pixorant
        COMMENT "Converting ${relative} (${arg_FORMAT})"
        VERBATIM)
      list(APPEND sources ${outputs})
    endforeach()
  endforeach()

  target_sources("${target}" PRIVATE ${sources})
  if(arg_KIND STREQUAL "c")
    target_include_directories("${target}" PUBLIC
      "$<BUILD_INTERFACE:${output_dir}>"
      "$<BUILD_INTERFACE:$<TARGET_PROPERTY:Pixorant::image_header,INTERFACE_INCLUDE_DIRECTORIES>>")
  endif()
endfunction()
