# The voice list's order, speed to rate, and speech-dispatcher voice ids.
traduttore_add_test(tst_voice_order SOURCES tst_voice_order.cpp)
traduttore_add_test(tst_voice_listing SOURCES tst_voice_listing.cpp)
if(TARGET PkgConfig::SPEECHD)
  traduttore_add_test(tst_speechd_voice SOURCES tst_speechd_voice.cpp)
  # The voice listing over the service's socket, against a fake of it.
  traduttore_add_test(tst_speechd_listing SOURCES tst_speechd_listing.cpp LINUX_ONLY)
endif()

# Voice dialog and speaking, against a fake engine.
traduttore_add_test(tst_tts_manager_dialog SOURCES tst_tts_manager_dialog.cpp TIMEOUT 300)
traduttore_add_test(tst_speak_translation SOURCES tst_speak_translation.cpp)

# The real engines on the headless audio server.
traduttore_add_test(tst_qt_speech_engine SOURCES tst_qt_speech_engine.cpp LABELS audio TIMEOUT 120)
target_link_libraries(tst_qt_speech_engine PRIVATE traduttore_sink_recorder)
if(TARGET PkgConfig::SPEECHD)
  traduttore_add_test(tst_speechd_engine SOURCES tst_speechd_engine.cpp LABELS audio TIMEOUT 120)
  target_link_libraries(tst_speechd_engine PRIVATE traduttore_sink_recorder)
endif()

# What every read-aloud engine promises, over each engine this build
# registers (the real ones on the headless audio server; rows skip where an
# engine lacks a capability a check needs).
traduttore_add_test(tst_speech_engine_contract SOURCES tst_speech_engine_contract.cpp
  LABELS audio TIMEOUT 180)

# The engine named by the setting, chosen at run time (a Qt engine made here
# talks to the speech service: one audio test at a time).
traduttore_add_test(tst_speech_engine_choice SOURCES tst_speech_engine_choice.cpp LABELS audio)
