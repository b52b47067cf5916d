# Stalls of the GUI thread during every kind of action. Run inside the
# headless audio env for speech-dispatcher and the virtual microphone.
qt_add_executable(bench_responsiveness bench_responsiveness.cpp)
target_link_libraries(bench_responsiveness PRIVATE traduttore_bench_support traduttore_dictation_support)
