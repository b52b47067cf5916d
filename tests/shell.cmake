traduttore_add_test(tst_connectivity SOURCES tst_connectivity.cpp LABELS shell TIMEOUT 60)
# Its fakes listen through Qt Network, which the program itself does not link.
target_link_libraries(tst_connectivity PRIVATE Qt6::Network)
traduttore_add_test(tst_text_files SOURCES tst_text_files.cpp LABELS shell TIMEOUT 60)
# Real full-disk and permission failures need Linux mounts, limits and capabilities.
traduttore_add_test(tst_file_commands SOURCES tst_file_commands.cpp LABELS shell TIMEOUT 120
  LINUX_ONLY)
traduttore_add_test(tst_process_exit SOURCES tst_process_exit.cpp LABELS shell TIMEOUT 60)
traduttore_add_test(tst_background_job SOURCES tst_background_job.cpp LABELS shell TIMEOUT 60)
