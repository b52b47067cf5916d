# Text from pictures: the engine over Tesseract, picture decoding and its
# bounds, and the window's ways in.
traduttore_add_test(tst_ocr_engine SOURCES tst_ocr_engine.cpp LABELS ocr TIMEOUT 120)
traduttore_add_test(tst_ocr_pictures SOURCES tst_ocr_pictures.cpp LABELS ocr TIMEOUT 60)
traduttore_add_test(tst_ocr_window SOURCES tst_ocr_window.cpp LABELS ocr TIMEOUT 120)
