traduttore_add_test(tst_language_catalog SOURCES tst_language_catalog.cpp)
traduttore_add_test(tst_chunking SOURCES tst_chunking.cpp)
traduttore_add_test(tst_translate_protocol SOURCES tst_translate_protocol.cpp)
traduttore_add_test(tst_http_client SOURCES tst_http_client.cpp)
traduttore_add_test(tst_translate_client SOURCES tst_translate_client.cpp)
traduttore_add_test(tst_service_bounds SOURCES tst_service_bounds.cpp)
traduttore_add_test(tst_main_window SOURCES tst_main_window.cpp)
traduttore_add_test(tst_translation_window SOURCES tst_translation_window.cpp)

traduttore_add_test(tst_long_texts SOURCES tst_long_texts.cpp)
traduttore_add_test(tst_libretranslate_client SOURCES tst_libretranslate_client.cpp)
traduttore_add_test(tst_translation_engines SOURCES tst_translation_engines.cpp)
# The *_proxy variables are libproxy's; Windows reads its own settings.
traduttore_add_test(tst_system_proxy SOURCES tst_system_proxy.cpp LINUX_ONLY)
# The program translating in a terminal, run as a process against the fakes.
traduttore_add_test(tst_terminal_translation SOURCES tst_terminal_translation.cpp LABELS shell
  TIMEOUT 120)
target_compile_definitions(tst_terminal_translation PRIVATE BUILT_PROGRAM="$<TARGET_FILE:traduttore>")
add_dependencies(tst_terminal_translation traduttore)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_libraries(tst_terminal_translation PRIVATE util)
endif()
if(TARGET tst_system_proxy)
  # A child that lists the descriptors it was started with.
  target_compile_definitions(tst_system_proxy PRIVATE
    LIST_DESCRIPTORS="$<TARGET_FILE:list_descriptors>")
  add_dependencies(tst_system_proxy list_descriptors)
endif()
