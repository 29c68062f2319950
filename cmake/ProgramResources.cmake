# The program's resources for the kit, embedded into the library `program_res`:
#
# - under ui/, every layout <name>.xml is "LAYOUT:<name>", <name>.smenu.xml "SMENU:<name>" and
#   <name>.smenuex.xml "SMENUEX:<name>" (a window's layouts live beside its class);
# - res/<TYPE>/<name>.<ext> is "<TYPE>:<name>"; a file <name>.<ext>.in is configured first
#   (@PROJECT_VERSION@ ...); res/crt, res/ipdb, res/pbk (the platform's) and res/images are not;
# - res/images/images.txt lists the images: res-compiler makes their SVGs from the templates and
#   the skin table "values:skin", rsvg-convert renders the PNGs, res-compiler assembles the GIF;
# - the named-ID table is made from every layout and menu but the kit's own ("SYS_...");
# - with BRIMLA_GENERATED_FROM all of it is taken from that tree instead (GeneratedFrom.cmake).
#
# res/program_resources.h declares what the generated sources define.

# res-compiler: the tool's target, or in the Windows cross-build the native one's path
# (cmake/BrimlaHostTools.cmake).
if(NOT BRIMLA_RES_COMPILER)
  set(BRIMLA_RES_COMPILER res-compiler)
endif()


include(GeneratedFrom)
find_program(BRIMLA_RSVG_CONVERT rsvg-convert)
if(NOT BRIMLA_RSVG_CONVERT AND NOT BRIMLA_GENERATED_FROM)
  message(FATAL_ERROR "rsvg-convert not found (Debian package librsvg2-bin; run scripts/install-deps)")
endif()

# Writes a manifest of "TYPE:NAME=path" lines only when it changes.
function(brimla_write_manifest path lines)
  string(REPLACE ";" "\n" text "${lines}")
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}\n" @ONLY)
endfunction()

# brimla_program_resources(TARGET <lib>)
function(brimla_program_resources)
  cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated)
  # Made here, or taken from the tree BRIMLA_GENERATED_FROM (see GeneratedFrom.cmake).
  set(make_here TRUE)
  if(BRIMLA_GENERATED_FROM)
    set(make_here FALSE)
  endif()
  file(MAKE_DIRECTORY ${out} ${out}/svg ${out}/png ${out}/values)

  # --- XML resources ---
  set(xml_lines "")
  set(xml_deps "")
  set(layouts "")
  file(GLOB_RECURSE ui_xml CONFIGURE_DEPENDS ${src}/ui/*.xml)
  list(SORT ui_xml)
  foreach(path ${ui_xml})
    get_filename_component(file_name ${path} NAME)
    if(file_name MATCHES "^(.+)\\.smenuex\\.xml$")
      set(type SMENUEX)
    elseif(file_name MATCHES "^(.+)\\.smenu\\.xml$")
      set(type SMENU)
    elseif(file_name MATCHES "^(.+)\\.xml$")
      set(type LAYOUT)
    endif()
    list(APPEND xml_lines "${type}:${CMAKE_MATCH_1}=${path}")
    list(APPEND xml_deps ${path})
    list(APPEND layouts ${path})
  endforeach()

  file(GLOB_RECURSE res_files CONFIGURE_DEPENDS RELATIVE ${src}/res ${src}/res/*)
  list(SORT res_files)
  foreach(rel ${res_files})
    string(REPLACE "/" ";" parts "${rel}")
    list(LENGTH parts depth)
    if(NOT depth EQUAL 2)
      continue()
    endif()
    list(GET parts 0 type)
    list(GET parts 1 file_name)
    if(type MATCHES "^(crt|ipdb|pbk|images)$")
      continue()
    endif()
    set(path ${src}/res/${rel})
    if(file_name MATCHES "^(.+)\\.in$")
      set(file_name ${CMAKE_MATCH_1})
      file(MAKE_DIRECTORY ${out}/${type})
      configure_file(${path} ${out}/${type}/${file_name} @ONLY)
      set(path ${out}/${type}/${file_name})
    endif()
    string(REGEX REPLACE "\\.[^.]*$" "" name "${file_name}")
    list(APPEND xml_lines "${type}:${name}=${path}")
    list(APPEND xml_deps ${path})
    # The kit's own layouts in the program's look ("SYS_...") keep the kit's control ids.
    if((type STREQUAL "LAYOUT" OR type STREQUAL "SMENU" OR type STREQUAL "SMENUEX")
       AND NOT name MATCHES "^SYS_")
      list(APPEND layouts ${path})
    endif()
  endforeach()

  # --- images ---
  set(table ${src}/res/images/images.txt)
  file(GLOB_RECURSE image_sources CONFIGURE_DEPENDS ${src}/res/images/*)
  file(STRINGS ${table} rows REGEX "^[A-Za-z]")
  set(svgs "")
  set(image_lines "")
  set(image_deps "")
  foreach(row ${rows})
    string(REGEX MATCH "^([^ \t]+)[ \t]+[^ \t]+[ \t]+[0-9]+x[0-9]+[ \t]+([0-9]+)" ok "${row}")
    if(NOT ok)
      message(FATAL_ERROR "images.txt: cannot read the row: ${row}")
    endif()
    set(key ${CMAKE_MATCH_1})
    set(states ${CMAKE_MATCH_2})
    if(key MATCHES "^([A-Za-z]+):(.+)$")
      set(type ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2})
    else()
      set(type PNG)
      set(name ${key})
    endif()
    if(type STREQUAL "GIF")
      string(REGEX MATCH "delay=([0-9]+)" has_delay "${row}")
      set(delay 8)
      if(has_delay)
        set(delay ${CMAKE_MATCH_1})
      endif()
      string(REGEX MATCH "matte=(#[0-9A-Fa-f]+)" has_matte "${row}")
      set(matte "#FFFFFF")
      if(has_matte)
        set(matte ${CMAKE_MATCH_1})
      endif()
      set(frames "")
      math(EXPR last "${states} - 1")
      foreach(i RANGE ${last})
        set(svg ${out}/svg/${name}_${i}.svg)
        set(png ${out}/png/${name}_${i}.png)
        list(APPEND svgs ${svg})
        if(make_here)
          add_custom_command(OUTPUT ${png}
            COMMAND ${BRIMLA_RSVG_CONVERT} -o ${png} ${svg}
            DEPENDS ${svg} VERBATIM)
        endif()
        list(APPEND frames ${png})
      endforeach()
      set(file ${out}/png/${name}.gif)
      if(make_here)
        add_custom_command(OUTPUT ${file}
          COMMAND ${BRIMLA_RES_COMPILER} gif ${file} ${delay} ${matte} ${frames}
          DEPENDS ${BRIMLA_RES_COMPILER} ${frames}
          COMMENT "Assembling the animation ${name}" VERBATIM)
      endif()
    else()
      set(svg ${out}/svg/${name}.svg)
      set(file ${out}/png/${name}.png)
      list(APPEND svgs ${svg})
      if(make_here)
        add_custom_command(OUTPUT ${file}
          COMMAND ${BRIMLA_RSVG_CONVERT} -o ${file} ${svg}
          DEPENDS ${svg} VERBATIM)
      endif()
    endif()
    list(APPEND image_lines "${type}:${name}=${file}")
    list(APPEND image_deps ${file})
  endforeach()
  set(skin_table ${out}/values/skin.xml)
  list(APPEND xml_lines "values:skin=${skin_table}")

  # --- generated sources ---
  brimla_write_manifest(${out}/xml.txt "${xml_lines}")
  brimla_write_manifest(${out}/images.txt "${image_lines}")
  set(generated ${out}/program_xml.cpp ${out}/program_images.cpp ${out}/named_ids.cpp)
  target_sources(${ARG_TARGET} PRIVATE ${generated})
  add_custom_target(program_res_generated DEPENDS ${generated})
  if(NOT make_here)
    # Made by that tree from the same inputs; this tree's own manifests stay.
    file(RELATIVE_PATH dir ${PROJECT_BINARY_DIR} ${out})
    file(GLOB_RECURSE tool_sources CONFIGURE_DEPENDS ${src}/tools/res-compiler/*)
    # The images come along (tests read them) but nothing here is built from them.
    add_custom_command(OUTPUT ${generated} ${skin_table}
      COMMAND ${CMAKE_COMMAND} -DFROM=${BRIMLA_GENERATED_FROM} -DTARGET=program_res_generated
              -DDIR=${dir} -DTO=${out} "-DKEEP=xml.txt|images.txt"
              "-DTOUCH=${out}/program_xml.cpp|${out}/program_images.cpp|${out}/named_ids.cpp|${skin_table}"
              -P ${BRIMLA_GENERATED_FROM_SCRIPT}
      DEPENDS ${out}/xml.txt ${out}/images.txt ${xml_deps} ${layouts} ${image_sources}
              ${tool_sources}
      COMMENT "Taking the program's resources from ${BRIMLA_GENERATED_FROM}" VERBATIM)
    set(BRIMLA_PROGRAM_IMAGES_DIR ${out}/png PARENT_SCOPE)
    return()
  endif()
  add_custom_command(OUTPUT ${svgs} ${skin_table}
    COMMAND ${BRIMLA_RES_COMPILER} images ${table} ${out}/svg
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${out}/svg/skin.xml ${skin_table}
    DEPENDS ${BRIMLA_RES_COMPILER} ${image_sources}
    COMMENT "Making the images' SVG sources and the skin table" VERBATIM)
  add_custom_command(OUTPUT ${out}/program_xml.cpp
    COMMAND ${BRIMLA_RES_COMPILER} embed ${out}/xml.txt ${out}/program_xml.cpp RegisterProgramXml
    DEPENDS ${BRIMLA_RES_COMPILER} ${out}/xml.txt ${xml_deps} ${skin_table}
    COMMENT "Embedding the program's layouts and values" VERBATIM)
  add_custom_command(OUTPUT ${out}/program_images.cpp
    COMMAND ${BRIMLA_RES_COMPILER} embed ${out}/images.txt ${out}/program_images.cpp RegisterProgramImages
    DEPENDS ${BRIMLA_RES_COMPILER} ${out}/images.txt ${image_deps}
    COMMENT "Embedding the program's images" VERBATIM)
  add_custom_command(OUTPUT ${out}/named_ids.cpp
    COMMAND ${BRIMLA_RES_COMPILER} named-ids ${out}/named_ids.cpp ${layouts}
    DEPENDS ${BRIMLA_RES_COMPILER} ${layouts}
    COMMENT "Making the named-ID table" VERBATIM)
  # A contact sheet of every image (cmake --build ... --target image_sheet; not built by default).
  set(sheet_pngs "")
  foreach(f ${image_deps} ${frames})
    if(f MATCHES "\\.png$")
      list(APPEND sheet_pngs ${f})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${out}/sheet.png
    COMMAND ${BRIMLA_RES_COMPILER} sheet ${out}/sheet.svg ${sheet_pngs}
    COMMAND ${BRIMLA_RSVG_CONVERT} -o ${out}/sheet.png ${out}/sheet.svg
    DEPENDS ${BRIMLA_RES_COMPILER} ${sheet_pngs}
    COMMENT "Contact sheet of the images: ${out}/sheet.png" VERBATIM)
  add_custom_target(image_sheet DEPENDS ${out}/sheet.png)
  # The rendered images, for the contact sheet and tests.
  set(BRIMLA_PROGRAM_IMAGES_DIR ${out}/png PARENT_SCOPE)
endfunction()
