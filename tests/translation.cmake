traduttore_add_test(tst_language_catalog SOURCES tst_language_catalog.cpp)
traduttore_add_test(tst_chunking SOURCES tst_chunking.cpp)
traduttore_add_test(tst_translate_protocol SOURCES tst_translate_protocol.cpp)
traduttore_add_test(tst_translate_client SOURCES tst_translate_client.cpp)
traduttore_add_test(tst_main_window SOURCES tst_main_window.cpp)
traduttore_add_test(tst_translation_window SOURCES tst_translation_window.cpp)

# The real window in a child process, driven over stdin by the closing tests.
qt_add_executable(closing_probe closing_probe.cpp)
target_link_libraries(closing_probe PRIVATE traduttore_test_support)
traduttore_add_test(tst_closing SOURCES tst_closing.cpp)
target_compile_definitions(tst_closing PRIVATE CLOSING_PROBE="$<TARGET_FILE:closing_probe>")
add_dependencies(tst_closing closing_probe)
