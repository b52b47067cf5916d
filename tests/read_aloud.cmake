# Voice dialog and speaking, against a fake engine.
traduttore_add_test(tst_tts_manager_dialog SOURCES tst_tts_manager_dialog.cpp)
