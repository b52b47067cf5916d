qt_add_executable(bench_shell bench_shell.cpp)
target_link_libraries(bench_shell PRIVATE traduttore_app Qt6::Network)

# Start-up and idle memory of the real program beside a floor window that
# links Qt Widgets only (see bench_startup.cpp). Network namespaces and
# /proc: Linux only.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  qt_add_executable(bench_startup_floor startup_floor.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/startup_stamps.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/linux/process_facts.cpp)
  target_include_directories(bench_startup_floor PRIVATE
    $<TARGET_PROPERTY:traduttore_platform,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(bench_startup_floor PRIVATE Qt6::Widgets)
  qt_add_executable(bench_startup bench_startup.cpp)
  target_link_libraries(bench_startup PRIVATE traduttore_bench_support traduttore_app Qt6::Network)
  target_compile_definitions(bench_startup PRIVATE
    FLOOR_PROGRAM="$<TARGET_FILE:bench_startup_floor>" PROGRAM="$<TARGET_FILE:traduttore>")
  add_dependencies(bench_startup bench_startup_floor traduttore)
  # CPU and memory of a run beside the floor, the voice listing's own CPU;
  # the program driven through a testability hook of its own.
  if(TARGET PkgConfig::SPEECHD)
    add_library(run_cost_hook SHARED run_cost_hook.cpp)
    target_link_libraries(run_cost_hook PRIVATE Qt6::Widgets)
    set_target_properties(run_cost_hook PROPERTIES PREFIX lib OUTPUT_NAME qttestability
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/run_cost_hook)
    qt_add_executable(bench_run_cost bench_run_cost.cpp)
    target_link_libraries(bench_run_cost PRIVATE traduttore_bench_support traduttore_test_support PkgConfig::SPEECHD)
    target_compile_definitions(bench_run_cost PRIVATE
      FLOOR_PROGRAM="$<TARGET_FILE:bench_startup_floor>" PROGRAM="$<TARGET_FILE:traduttore>"
      HOOK_DIR="$<TARGET_FILE_DIR:run_cost_hook>")
    add_dependencies(bench_run_cost bench_startup_floor traduttore run_cost_hook)
  endif()
endif()
