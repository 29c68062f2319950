# Resources carried in the program: files turned at build time into a generated .cpp of byte
# arrays that registers them with the platform's resource table (platform/resources.h).
#
#   include(PlatformResources)
#   brimla_platform_resources(TARGET tunnel
#     RESOURCES "PBK:116=${PROJECT_SOURCE_DIR}/res/pbk/116.pbk" "CRT:114=...")
#
# The generated objects are linked straight into every program that links TARGET (not through
# its archive), so their registration always runs at start-up.
#
# Run as a script (cmake -DMANIFEST=<file> -DOUTPUT=<file> -P PlatformResources.cmake) it is
# the generator: each manifest line is "TYPE:ID=path".

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${MANIFEST}" lines)
  set(arrays "")
  set(entries "")
  set(n 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([A-Za-z0-9_]+):([0-9]+)=(.+)$")
      message(FATAL_ERROR "bad resource line: ${line}")
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(id "${CMAKE_MATCH_2}")
    set(path "${CMAKE_MATCH_3}")
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" hexlen)
    math(EXPR size "${hexlen} / 2")
    if(size EQUAL 0)
      string(APPEND arrays "const plat::BYTE kData${n}[1] = {0};\n")
    else()
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
      # 16 bytes a line.
      string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line_pattern)
      string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")
      string(APPEND arrays "const plat::BYTE kData${n}[] = {\n    ${bytes}\n};\n")
    endif()
    string(APPEND entries "    {\"${type}\", ${id}, kData${n}, ${size}},\n")
    math(EXPR n "${n} + 1")
  endforeach()
  set(text "// Generated from the resource files by cmake/PlatformResources.cmake; do not edit.\n")
  string(APPEND text "#include \"platform/resources.h\"\n\nnamespace {\n\n${arrays}\n")
  string(APPEND text "const plat::res::Registrar kRegistrar{\n${entries}};\n\n}  // namespace\n")
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

set(BRIMLA_PLATFORM_RESOURCES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# brimla_platform_resources(TARGET <lib> RESOURCES "TYPE:ID=path" ...)
function(brimla_platform_resources)
  cmake_parse_arguments(ARG "" "TARGET" "RESOURCES" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_RESOURCES)
    message(FATAL_ERROR "brimla_platform_resources needs TARGET and RESOURCES")
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_resources")
  set(manifest "${dir}/resources.txt")
  set(output "${dir}/resources.cpp")
  set(lines "")
  set(files "")
  foreach(res IN LISTS ARG_RESOURCES)
    if(NOT res MATCHES "^([A-Za-z0-9_]+):([0-9]+)=(.+)$")
      message(FATAL_ERROR "resource must be TYPE:ID=path, not ${res}")
    endif()
    if(NOT EXISTS "${CMAKE_MATCH_3}")
      message(FATAL_ERROR "resource file missing: ${CMAKE_MATCH_3}")
    endif()
    string(APPEND lines "${res}\n")
    list(APPEND files "${CMAKE_MATCH_3}")
  endforeach()
  file(MAKE_DIRECTORY "${dir}")
  file(CONFIGURE OUTPUT "${manifest}" CONTENT "${lines}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DOUTPUT=${output}
            -P ${BRIMLA_PLATFORM_RESOURCES_SCRIPT}
    DEPENDS ${files} "${manifest}" "${BRIMLA_PLATFORM_RESOURCES_SCRIPT}"
    COMMENT "Embedding the resources of ${ARG_TARGET}"
    VERBATIM)
  add_library(${ARG_TARGET}_resources OBJECT "${output}")
  target_link_libraries(${ARG_TARGET}_resources PRIVATE platform)
  target_sources(${ARG_TARGET} INTERFACE $<TARGET_OBJECTS:${ARG_TARGET}_resources>)
endfunction()
