# Read-aloud: dialog open time, "Ascolta" to first sound, start-up cost of the
# window's engine. Run inside the headless audio env:
#   source scripts/audio-env.sh && audio_env_start && build/bench/bench_read_aloud; audio_env_stop
qt_add_executable(bench_read_aloud bench_read_aloud.cpp)
target_link_libraries(bench_read_aloud PRIVATE traduttore_bench_support traduttore_sink_recorder)
