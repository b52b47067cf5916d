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
  target_link_libraries(bench_startup PRIVATE traduttore_app Qt6::Network)
  target_compile_definitions(bench_startup PRIVATE
    FLOOR_PROGRAM="$<TARGET_FILE:bench_startup_floor>" PROGRAM="$<TARGET_FILE:traduttore>")
  add_dependencies(bench_startup bench_startup_floor traduttore)
endif()
