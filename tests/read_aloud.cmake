# Voice dialog and speaking, against a fake engine.
traduttore_add_test(tst_tts_manager_dialog SOURCES tst_tts_manager_dialog.cpp)
traduttore_add_test(tst_speak_translation SOURCES tst_speak_translation.cpp)

# The real engines on the headless audio server.
traduttore_add_test(tst_qt_speech_engine
  SOURCES tst_qt_speech_engine.cpp support/sink_recorder.h support/sink_recorder.cpp
  LABELS audio TIMEOUT 120)
if(TARGET PkgConfig::SPEECHD)
  traduttore_add_test(tst_speechd_engine
    SOURCES tst_speechd_engine.cpp support/sink_recorder.h support/sink_recorder.cpp
    LABELS audio TIMEOUT 120)
endif()
