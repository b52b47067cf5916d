# cmake -DBUILD_DIR=... -DOUT=... -DAPP_ID=... -DHARDENED=ON|OFF -DCOMPILER=GNU|Clang
#       -DAUDIO_MODULE=... -DWINDOW_MODULE=... -DPROXY_HELPER=...
#       -P deb_package.cmake
# Builds the Debian package with cpack, checks its files and dependencies,
# and runs lintian on it: no error and no warning allowed.
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND cpack -G DEB -B ${OUT} --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB debs ${OUT}/traduttore_*.deb)
list(LENGTH debs count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages:\n${output}")
endif()

execute_process(COMMAND dpkg-deb --contents ${debs} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" files "${listing}")
string(REGEX REPLACE "\\./|\n" "" files "${files}")
list(SORT files)
set(expected
  usr/bin/traduttore
  usr/${AUDIO_MODULE}
  usr/${PROXY_HELPER}
  usr/${WINDOW_MODULE}
  usr/share/applications/${APP_ID}.desktop
  usr/share/bash-completion/completions/traduttore
  usr/share/doc/traduttore/changelog.Debian.gz
  usr/share/doc/traduttore/copyright
  usr/share/icons/hicolor/128x128/apps/${APP_ID}.png
  usr/share/icons/hicolor/48x48/apps/${APP_ID}.png
  usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
  usr/share/lintian/overrides/traduttore
  usr/share/man/it/man1/traduttore.1.gz
  usr/share/man/man1/traduttore.1.gz
  usr/share/metainfo/${APP_ID}.metainfo.xml)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "package files:\n${listing}")
endif()

# Built with Debian's hardening flags: fortified calls, stack protector, PIE,
# RELRO and immediate binding. Debian 12's dpkg-buildflags asks for no
# control-flow protection, so that is not checked. Sanitizer builds go
# without the flags (HARDENED=OFF), and their package is not checked for them.
# Fortified calls are looked for in g++'s builds only: Debian 12's C library
# fortifies the printf family for GCC alone (it needs __va_arg_pack), and clang
# folds the checks it can prove, so a clang build made with the same
# _FORTIFY_SOURCE may keep no __*_chk call to find.
set(root ${OUT}/root)
execute_process(COMMAND dpkg-deb -x ${debs} ${root} COMMAND_ERROR_IS_FATAL ANY)
set(compiler_skips)
if(COMPILER STREQUAL "Clang")
  list(APPEND compiler_skips --nofortify)
endif()
if(HARDENED)
  execute_process(COMMAND hardening-check --nocfprotection ${compiler_skips}
                          ${root}/usr/bin/traduttore ${root}/usr/${AUDIO_MODULE}
                          ${root}/usr/${WINDOW_MODULE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
  # The proxy helper has no array on its stack, so the protector (built in
  # like everywhere else) leaves no trace to find.
  execute_process(COMMAND hardening-check --nocfprotection --nostackprotector ${compiler_skips}
                          ${root}/usr/${PROXY_HELPER}
                  RESULT_VARIABLE helper_status OUTPUT_VARIABLE helper_report
                  ERROR_VARIABLE helper_report)
  message("hardening-check:\n${report}${helper_report}")
  if(NOT status EQUAL 0 OR NOT helper_status EQUAL 0)
    message(FATAL_ERROR "the packaged program lacks hardening")
  endif()
else()
  message("hardening-check: not run, this build is made without dpkg-buildflags")
endif()

# Libraries found by dpkg-shlibdeps, and the run-time services.
execute_process(COMMAND dpkg-deb --field ${debs} Depends OUTPUT_VARIABLE depends
                COMMAND_ERROR_IS_FATAL ANY)
foreach(needed libqt6widgets6 libqt6multimedia6 libspeechd2 libflac\\+\\+10 libproxy1v5 speech-dispatcher,
               "speech-dispatcher-espeak-ng \\|" qt6-qpa-plugins libqt6svg6 qt6-translations-l10n
               libtesseract5 tesseract-ocr-ita tesseract-ocr-eng tesseract-ocr-osd)
  if(NOT depends MATCHES "(^|, )${needed}")
    message(FATAL_ERROR "Depends lacks ${needed}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND lintian --fail-on error,warning --display-level ">=warning" ${debs}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
message("lintian:\n${report}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian reports errors or warnings")
endif()
