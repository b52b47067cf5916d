# Text from pictures: the engine over Tesseract, picture decoding and its
# bounds, and the window's ways in.
traduttore_add_test(tst_ocr_engine SOURCES tst_ocr_engine.cpp LABELS ocr TIMEOUT 120)
traduttore_add_test(tst_ocr_pictures SOURCES tst_ocr_pictures.cpp LABELS ocr TIMEOUT 60)
traduttore_add_test(tst_ocr_window SOURCES tst_ocr_window.cpp LABELS ocr TIMEOUT 120)

# Under Wine the tests draw on the offscreen platform, which finds no fonts
# of Windows: it is given the host's DejaVu fonts (fonts-dejavu-core).
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TRADUTTORE_TEST_FONT_DIR "Z:/usr/share/fonts/truetype/dejavu" CACHE STRING
      "Fonts for the offscreen platform of the tests under Wine")
  foreach(test tst_ocr_engine tst_ocr_pictures tst_ocr_window tst_terminal_translation)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QT_QPA_FONTDIR=${TRADUTTORE_TEST_FONT_DIR}")
  endforeach()
endif()

# Tesseract allocates a great deal: unwinding every allocation fully, as the
# asan stage does so that leaks in the speech libraries are known by their
# frames, makes these tests some fifteen times slower. They use none of them.
if(TRADUTTORE_SANITIZE STREQUAL "address")
  foreach(test tst_ocr_engine tst_ocr_pictures tst_ocr_window)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:intercept_strstr=0:fast_unwind_on_malloc=1:detect_stack_use_after_return=1")
  endforeach()
endif()
