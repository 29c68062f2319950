# The program's Windows resources (version record and icon) as the object library
# program_rc: the icon is rendered from res/images/pictures/logo_mark.svg at the sizes Windows
# shows (rsvg-convert) and packed into one .ico (icotool, Debian package icoutils).
enable_language(RC)
find_program(BRIMLA_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(BRIMLA_ICOTOOL icotool REQUIRED)

set(rc_dir ${PROJECT_BINARY_DIR}/generated/windows)
set(logo ${PROJECT_SOURCE_DIR}/res/images/pictures/logo_mark.svg)
set(pngs "")
foreach(size 16 24 32 48 256)
  set(png ${rc_dir}/logo_${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${rc_dir}
    COMMAND ${BRIMLA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${logo}
    DEPENDS ${logo} VERBATIM)
  list(APPEND pngs ${png})
endforeach()
set(BRIMLA_ICON_FILE ${rc_dir}/brimla.ico)
add_custom_command(OUTPUT ${BRIMLA_ICON_FILE}
  COMMAND ${BRIMLA_ICOTOOL} -c -o ${BRIMLA_ICON_FILE} ${pngs}
  DEPENDS ${pngs} VERBATIM)

configure_file(${CMAKE_CURRENT_LIST_DIR}/brimla.rc.in ${rc_dir}/brimla.rc @ONLY)
add_library(program_rc OBJECT ${rc_dir}/brimla.rc)
set_source_files_properties(${rc_dir}/brimla.rc PROPERTIES OBJECT_DEPENDS ${BRIMLA_ICON_FILE})

# brimla.exe's manifest ("requireAdministrator"), as the object library program_manifest_rc
# (the test programs that read the version record do not ask for administrator rights).
set(BRIMLA_MANIFEST_FILE ${rc_dir}/brimla.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/brimla.manifest.in ${BRIMLA_MANIFEST_FILE} @ONLY)
file(CONFIGURE OUTPUT ${rc_dir}/brimla_manifest.rc CONTENT
     "// brimla.exe's manifest (resource type 24, id 1); generated, do not edit.\n1 24 \"@BRIMLA_MANIFEST_FILE@\"\n"
     @ONLY)
add_library(program_manifest_rc OBJECT ${rc_dir}/brimla_manifest.rc)
set_source_files_properties(${rc_dir}/brimla_manifest.rc PROPERTIES
                            OBJECT_DEPENDS ${BRIMLA_MANIFEST_FILE})
