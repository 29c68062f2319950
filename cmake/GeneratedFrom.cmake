# Build-time outputs that do not depend on how the program is compiled (the program's
# resources: images rendered from SVG, embedded layouts, the named-ID table) can be taken from
# another build tree of the same sources instead of being made again: set BRIMLA_GENERATED_FROM
# to that tree (scripts/test does so for the sanitizer builds, with the default build). The
# tree is built up to the outputs first, then they are copied; its own inputs decide when.
#
# Run as a script it is that step:
#   cmake -DFROM=<tree> -DTARGET=<target> -DDIR=<folder in both trees> -DTO=<folder>
#         -DKEEP=<names not copied> -DTOUCH=<outputs> -P GeneratedFrom.cmake
# (KEEP and TOUCH separated by "|").

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  string(REPLACE "|" ";" KEEP "${KEEP}")
  string(REPLACE "|" ";" TOUCH "${TOUCH}")
  if(NOT EXISTS "${FROM}/CMakeCache.txt")
    message(FATAL_ERROR "BRIMLA_GENERATED_FROM: ${FROM} is not a configured build tree "
                        "(configure it first, e.g. cmake --preset default)")
  endif()
  # One build of that tree at a time (two sanitizer builds may ask at once).
  file(LOCK "${FROM}/.generated-from.lock" GUARD PROCESS TIMEOUT 3600)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${FROM}" --target ${TARGET}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "building ${TARGET} in ${FROM} failed")
  endif()
  file(GLOB_RECURSE files RELATIVE "${FROM}/${DIR}" "${FROM}/${DIR}/*")
  foreach(rel IN LISTS files)
    if(NOT rel IN_LIST KEEP)
      get_filename_component(parent "${TO}/${rel}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(COPY_FILE "${FROM}/${DIR}/${rel}" "${TO}/${rel}" ONLY_IF_DIFFERENT)
    endif()
  endforeach()
  # Newer than the inputs, so the step runs again only when they change.
  file(TOUCH ${TOUCH})
  return()
endif()

set(BRIMLA_GENERATED_FROM "" CACHE PATH
    "A build tree of the same sources whose compile-independent outputs this one takes")
set(BRIMLA_GENERATED_FROM_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
