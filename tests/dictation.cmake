# Dictation: utterance detection, the recognizer and the window's side of it.
add_library(traduttore_dictation_support STATIC
  support/dictation_audio.h support/dictation_audio.cpp
)
target_link_libraries(traduttore_dictation_support PUBLIC traduttore_test_support)

traduttore_add_test(tst_utterance_detector SOURCES tst_utterance_detector.cpp)
target_link_libraries(tst_utterance_detector PRIVATE traduttore_dictation_support)
