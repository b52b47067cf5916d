# Text from pictures: error rate, time on one core, memory and GUI stall.
qt_add_executable(bench_ocr bench_ocr.cpp)
target_link_libraries(bench_ocr PRIVATE traduttore_bench_support traduttore_test_support)
