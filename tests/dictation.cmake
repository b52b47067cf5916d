# Dictation: utterance detection, the recognizer and the window's side of it.
traduttore_add_test(tst_utterance_detector SOURCES tst_utterance_detector.cpp)
target_link_libraries(tst_utterance_detector PRIVATE traduttore_dictation_support)

traduttore_add_test(tst_speech_protocol SOURCES tst_speech_protocol.cpp)
target_link_libraries(tst_speech_protocol PRIVATE traduttore_dictation_support)

traduttore_add_test(tst_dictation_window SOURCES tst_dictation_window.cpp TIMEOUT 60)
target_link_libraries(tst_dictation_window PRIVATE traduttore_dictation_support)

# Needs the headless audio server that scripts/test.sh starts.
traduttore_add_test(tst_dictation_pipeline SOURCES tst_dictation_pipeline.cpp LABELS audio TIMEOUT 90)
target_link_libraries(tst_dictation_pipeline PRIVATE traduttore_dictation_support)

# The same job with no audio server to talk to.
traduttore_add_test(tst_dictation_no_microphone SOURCES tst_dictation_no_microphone.cpp TIMEOUT 60)
target_link_libraries(tst_dictation_no_microphone PRIVATE traduttore_dictation_support)
set_property(TEST tst_dictation_no_microphone APPEND PROPERTY ENVIRONMENT
  "PULSE_SERVER=unix:/nonexistent/traduttore-no-audio")

traduttore_add_test(tst_speech_client SOURCES tst_speech_client.cpp)
target_link_libraries(tst_speech_client PRIVATE traduttore_dictation_support)

# Faults of the audio system during a dictation in the real window; each case
# starts an audio server of its own.
traduttore_add_test(tst_dictation_audio_system SOURCES tst_dictation_audio_system.cpp
  LABELS audio TIMEOUT 300 LINUX_ONLY)
if(TARGET tst_dictation_audio_system)
target_link_libraries(tst_dictation_audio_system PRIVATE traduttore_dictation_support)
target_compile_definitions(tst_dictation_audio_system PRIVATE
  CLOSING_PROBE="$<TARGET_FILE:closing_probe>")
add_dependencies(tst_dictation_audio_system closing_probe)
endif()

# The program's own way to the audio half: the module, loaded at first use.
if(TARGET traduttore_dictation_audio)
  traduttore_add_test(tst_dictation_audio_module SOURCES tst_dictation_audio_module.cpp)
  set_target_properties(tst_dictation_audio_module PROPERTIES TRADUTTORE_LOADS_DICTATION_AUDIO ON)
  target_compile_definitions(tst_dictation_audio_module PRIVATE
    MODULE_DIR="$<TARGET_FILE_DIR:traduttore_dictation_audio>" PROGRAM="$<TARGET_FILE:traduttore>"
    WINDOW_MODULE="$<TARGET_FILE:traduttore_window>")
  add_dependencies(tst_dictation_audio_module traduttore_dictation_audio traduttore
    traduttore_window)
endif()
