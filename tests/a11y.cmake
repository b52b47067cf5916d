traduttore_add_test(tst_toolkit_texts SOURCES tst_toolkit_texts.cpp LABELS a11y TIMEOUT 60)
# A real screen reader reads the program on a headless X server of its own
# (kept out of the tsan stage with the other libspeechd tests).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_test(NAME tst_orca COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tst_orca.sh $<TARGET_FILE:closing_probe>)
  set_tests_properties(tst_orca PROPERTIES
    LABELS "a11y;linux_only" RUN_SERIAL TRUE TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
# Line edits and the voice tree as assistive tools see them.
traduttore_add_test(tst_accessibility SOURCES tst_accessibility.cpp LABELS a11y TIMEOUT 60)
