# traduttore_windows_resources(TARGET): links TARGET as a windowed program
# and gives it the program's icon (rendered from the SVG at build time at
# 16 to 256 px), its application manifest and its version information.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT convert REQUIRED)

function(traduttore_windows_resources target)
  set(svg ${PROJECT_SOURCE_DIR}/data/icons/${TRADUTTORE_APP_ID}.svg)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/windows-icon)
  set(pngs)
  foreach(size 16 24 32 48 64 128 256)
    add_custom_command(
      OUTPUT ${out}/${size}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${out}/${size}.png ${svg}
      DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${out}/${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${out}/traduttore.ico
    COMMAND ${IMAGEMAGICK_CONVERT} ${pngs} ${out}/traduttore.ico
    DEPENDS ${pngs} VERBATIM)

  string(REPLACE "." "," version_commas "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(TRADUTTORE_RC_ICON ${out}/traduttore.ico)
  set(TRADUTTORE_RC_VERSION_COMMAS ${version_commas})
  string(REPLACE "," "." TRADUTTORE_RC_VERSION_DOTS "${version_commas}")
  set(TRADUTTORE_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/traduttore.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/traduttore.manifest
                 ${TRADUTTORE_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/traduttore.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/traduttore.rc @ONLY)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/traduttore.rc PROPERTIES
    OBJECT_DEPENDS "${out}/traduttore.ico;${TRADUTTORE_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/traduttore.rc)
  # Our own main() stays the entry (MinGW's start-up calls it for windowed
  # programs too). With Qt's WinMain, main() is renamed qMain and the start-up
  # code's reference to main() may be taken by a DLL that exports one (the
  # kit's webrtc library does).
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON qt_no_entrypoint ON)
  # The installer shows the same icon in the Start menu.
  set(TRADUTTORE_WINDOWS_ICON ${out}/traduttore.ico CACHE INTERNAL "The program's icon")
endfunction()

# Qt's Italian catalogues (Debian's qt6-translations-l10n: the .qm files serve
# every platform), in translations/ beside the programs of the build and of
# the installed tree.
function(traduttore_windows_translations)
  find_path(QT_ITALIAN_QM_DIR qtbase_it.qm PATHS /usr/share/qt6/translations
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(files)
  foreach(name qt_it qtbase_it qtmultimedia_it)
    configure_file(${QT_ITALIAN_QM_DIR}/${name}.qm ${PROJECT_BINARY_DIR}/translations/${name}.qm
                   COPYONLY)
    list(APPEND files ${PROJECT_BINARY_DIR}/translations/${name}.qm)
  endforeach()
  install(FILES ${files} DESTINATION translations)
endfunction()
