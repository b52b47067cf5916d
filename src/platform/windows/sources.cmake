# What the Windows build defines of the platform headers.
target_sources(traduttore_platform PRIVATE
  windows/config_location.cpp
  windows/core_dumps.cpp
  windows/file_status.cpp
  windows/heap.cpp
  windows/library_pages.cpp
  windows/private_descriptors.cpp
  windows/console.cpp
  windows/portable_settings.cpp
  windows/process_end.cpp
  windows/process_facts.cpp
  windows/running_marker.cpp
  windows/settings_system.cpp
  windows/system_proxy.cpp
  windows/system_voices.cpp
  windows/resolver.h
  windows/tcp_attempt.cpp
)
# Its headers for the shared sources (resolver.h).
target_include_directories(traduttore_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows)
target_link_libraries(traduttore_platform PRIVATE ws2_32)
