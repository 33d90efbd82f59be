# SPDX-License-Identifier: MIT
#
# pixorant_add_images(<target>
#                     IMAGES <file or directory>...
#                     FORMAT <name>
#                     [COMPRESS <none|rle|srle|flagged|auto>]
#                     [KIND c|bin]
#                     [ENDIAN big|little]
#                     [OPTIONS <further pixorant convert options>...]
#                     [OUTPUT_DIR <dir>])
#
# Converts the images while <target> builds, one build rule per image that
# runs `pixorant convert` on that image alone, so that Ninja and Make convert
# images in parallel and convert one again only when it or the program
# changed. FORMAT, COMPRESS, ENDIAN and OPTIONS go to the program as they are
# (it checks them); OPTIONS must not name outputs of their own.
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
# Call it in the directory that creates <target>: CMake attaches build rules
# only to targets of their own directory. Two images whose outputs would
# share a name stop the configure step.
include_guard(GLOBAL)

function(pixorant_add_images target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FORMAT;COMPRESS;KIND;ENDIAN;OUTPUT_DIR" "IMAGES;OPTIONS")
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
  if(arg_KIND STREQUAL "c")
    set(suffixes .c .h)
  elseif(arg_KIND STREQUAL "bin")
    set(suffixes .bin .info.bin)
  else()
    message(FATAL_ERROR "pixorant_add_images: KIND is c or bin, not \"${arg_KIND}\"")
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
      file(RELATIVE_PATH relative "${root}" "${image}")
      string(REGEX REPLACE "\\.[^./]*$" "" stem "${relative}")
      set(outputs "")
      foreach(suffix IN LISTS suffixes)
        list(APPEND outputs "${output_dir}/${stem}${suffix}")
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
