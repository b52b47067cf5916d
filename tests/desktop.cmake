# Qt's testability hook, loaded into the unmodified program to close its window.
add_library(qttestability SHARED support/close_when_shown.cpp)
target_link_libraries(qttestability PRIVATE Qt6::Widgets)
if(WIN32)
  # Qt looks for qttestability.dll.
  set_target_properties(qttestability PROPERTIES PREFIX "" OUTPUT_NAME qttestability)
else()
  set_target_properties(qttestability PROPERTIES PREFIX lib OUTPUT_NAME qttestability)
endif()

traduttore_add_test(tst_command_line SOURCES tst_command_line.cpp LABELS desktop TIMEOUT 60)
target_compile_definitions(tst_command_line PRIVATE APP_VERSION="${PROJECT_VERSION}"
  BUILT_PROGRAM="$<TARGET_FILE:traduttore>")
add_dependencies(tst_command_line traduttore)

# Service settings from the environment and the user's configuration file.
traduttore_add_test(tst_settings SOURCES tst_settings.cpp LABELS desktop TIMEOUT 60)
traduttore_add_test(tst_config_file SOURCES tst_config_file.cpp LABELS desktop TIMEOUT 180)
target_compile_definitions(tst_config_file PRIVATE CLOSING_PROBE="$<TARGET_FILE:closing_probe>")
add_dependencies(tst_config_file closing_probe)
# The whole program lists its voices and so may start speech-dispatcher: not
# while an audio test stops, kills or starts one.
set_tests_properties(tst_config_file PROPERTIES RESOURCE_LOCK audio_server)

# The rest is the free desktops' integration and the Debian package.
if(WIN32)
  return()
endif()

# The bash completion, run in bash against the built program's language list.
add_test(NAME tst_bash_completion
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_bash_completion.sh $<TARGET_FILE:traduttore>
          ${PROJECT_SOURCE_DIR}/data/traduttore.bash-completion)
set_tests_properties(tst_bash_completion PROPERTIES LABELS "desktop;linux_only" TIMEOUT 60)

# Desktop integration, checked on real installs into temporary DESTDIRs.
set(desktop_stage ${CMAKE_CURRENT_BINARY_DIR}/desktop-stage)
set(desktop_share ${desktop_stage}/usr/share)

# Installs under /usr (the package's prefix) and under /opt/traduttore, and
# compares each tree with the expected list of files.
add_test(NAME desktop_install
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSTAGE=${desktop_stage}
          -DAPP_ID=${TRADUTTORE_APP_ID}
          -DAUDIO_MODULE=${TRADUTTORE_AUDIO_MODULE_DIR}/${TRADUTTORE_AUDIO_MODULE_FILE}
          -DWINDOW_MODULE=${TRADUTTORE_WINDOW_MODULE_DIR}/${TRADUTTORE_WINDOW_MODULE_FILE}
          -DPROXY_HELPER=${TRADUTTORE_LIBEXEC_DIR}/${TRADUTTORE_PROXY_HELPER}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/desktop_install.cmake)
set_tests_properties(desktop_install PROPERTIES
  FIXTURES_SETUP desktop_stage RESOURCE_LOCK install_tree LABELS "desktop;linux_only" TIMEOUT 120)

# The checking tools come with scripts/test.sh's packages; without one, its
# test fails naming it (a build for running only needs none of them).
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
add_test(NAME desktop_file_valid
  COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop_share}/applications/${TRADUTTORE_APP_ID}.desktop)
add_test(NAME desktop_metainfo_valid
  COMMAND ${APPSTREAMCLI} validate --no-net --explain
          ${desktop_share}/metainfo/${TRADUTTORE_APP_ID}.metainfo.xml)
set_tests_properties(desktop_file_valid desktop_metainfo_valid PROPERTIES
  FIXTURES_REQUIRED desktop_stage LABELS "desktop;linux_only" TIMEOUT 60
  # Hints are advice; errors and warnings fail.
  FAIL_REGULAR_EXPRESSION "error:|warning:|^E:|^W:")

traduttore_add_test(tst_installed_program SOURCES tst_installed_program.cpp
  LABELS desktop TIMEOUT 180 LINUX_ONLY)
target_compile_definitions(tst_installed_program PRIVATE
  INSTALLED_PROGRAM="${desktop_stage}/usr/bin/traduttore"
  INSTALLED_SHARE="${desktop_share}"
  BUILT_PROGRAM="$<TARGET_FILE:traduttore>"
  TESTABILITY_DIR="$<TARGET_FILE_DIR:qttestability>"
  APP_ID="${TRADUTTORE_APP_ID}"
  APP_VERSION="${PROJECT_VERSION}")
add_dependencies(tst_installed_program qttestability traduttore)
# Its windows list the voices, as tst_config_file's do.
set_tests_properties(tst_installed_program PROPERTIES FIXTURES_REQUIRED desktop_stage
  RESOURCE_LOCK audio_server)
# The whole program opens libspeechd, whose cancelled event thread stops
# ThreadSanitizer (see the no_tsan list in CMakeLists.txt).
set_property(TEST tst_installed_program APPEND PROPERTY LABELS no_tsan)

# The Debian package, made by cpack and checked by lintian.
add_test(NAME deb_package
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/deb
          -DAPP_ID=${TRADUTTORE_APP_ID} -DHARDENED=${TRADUTTORE_HARDENED}
          -DCOMPILER=${CMAKE_CXX_COMPILER_ID}
          -DAUDIO_MODULE=${TRADUTTORE_AUDIO_MODULE_DIR}/${TRADUTTORE_AUDIO_MODULE_FILE}
          -DWINDOW_MODULE=${TRADUTTORE_WINDOW_MODULE_DIR}/${TRADUTTORE_WINDOW_MODULE_FILE}
          -DPROXY_HELPER=${TRADUTTORE_LIBEXEC_DIR}/${TRADUTTORE_PROXY_HELPER}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/deb_package.cmake)
set_tests_properties(deb_package PROPERTIES
  RESOURCE_LOCK install_tree LABELS "desktop;package;linux_only" TIMEOUT 300)
