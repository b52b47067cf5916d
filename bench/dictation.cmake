# Dictation: upload size against raw PCM, delay from end of speech to request.
qt_add_executable(bench_dictation bench_dictation.cpp)
target_link_libraries(bench_dictation PRIVATE traduttore_dictation_support)
