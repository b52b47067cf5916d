# Voice dialog and speaking, against a fake engine.
traduttore_add_test(tst_tts_manager_dialog SOURCES tst_tts_manager_dialog.cpp)
traduttore_add_test(tst_speak_translation SOURCES tst_speak_translation.cpp)
