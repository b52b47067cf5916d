# cmake -DBUILD_DIR=... -DSTAGE=... -DAPP_ID=... -DAUDIO_MODULE=...
#       -DWINDOW_MODULE=... -DPROXY_HELPER=... -P desktop_install.cmake
# Installs the build into STAGE with DESTDIR, for two prefixes, and checks
# that exactly the expected files arrive. The /usr tree stays for the tests
# that run the installed program.
function(expect_install prefix)
  set(destdir ${STAGE})
  if(NOT prefix STREQUAL "/usr")
    set(destdir ${STAGE}-other-prefix)
  endif()
  file(REMOVE_RECURSE ${destdir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${destdir}
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "install under ${prefix} failed:\n${output}")
  endif()
  string(REGEX REPLACE "^/" "" root ${prefix})
  set(expected
    ${root}/bin/traduttore
    ${root}/${AUDIO_MODULE}
    ${root}/${WINDOW_MODULE}
    ${root}/${PROXY_HELPER}
    ${root}/share/applications/${APP_ID}.desktop
    ${root}/share/bash-completion/completions/traduttore
    ${root}/share/icons/hicolor/128x128/apps/${APP_ID}.png
    ${root}/share/icons/hicolor/48x48/apps/${APP_ID}.png
    ${root}/share/icons/hicolor/scalable/apps/${APP_ID}.svg
    ${root}/share/man/it/man1/traduttore.1.gz
    ${root}/share/man/man1/traduttore.1.gz
    ${root}/share/metainfo/${APP_ID}.metainfo.xml)
  file(GLOB_RECURSE found RELATIVE ${destdir} ${destdir}/*)
  list(SORT expected)
  list(SORT found)
  if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " expected_text "${expected}")
    string(REPLACE ";" "\n  " found_text "${found}")
    message(FATAL_ERROR "under ${prefix}, expected:\n  ${expected_text}\ninstalled:\n  ${found_text}")
  endif()
endfunction()

expect_install(/opt/traduttore)
expect_install(/usr)
