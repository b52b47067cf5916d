traduttore_add_test(tst_toolkit_texts SOURCES tst_toolkit_texts.cpp LABELS a11y TIMEOUT 60)
