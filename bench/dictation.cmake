# Dictation: upload size against raw PCM, delay from end of speech to request.
find_package(Qt6 REQUIRED COMPONENTS Test)
if(TARGET traduttore_dictation_support)
  qt_add_executable(bench_dictation bench_dictation.cpp)
  target_link_libraries(bench_dictation PRIVATE traduttore_dictation_support)
endif()
