# What the Linux build defines of the platform headers.
target_sources(traduttore_platform PRIVATE
  linux/config_location.cpp
  linux/core_dumps.cpp
  linux/file_status.cpp
  linux/heap.cpp
  linux/library_pages.cpp
  linux/private_descriptors.cpp
  linux/console.cpp
  linux/portable_settings.cpp
  linux/process_end.cpp
  linux/process_facts.cpp
  linux/running_marker.cpp
  linux/settings_system.cpp
  linux/system_proxy.cpp
  linux/system_voices.cpp
  linux/resolver.h
  linux/tcp_attempt.cpp
)
# Its headers for the shared sources (resolver.h).
target_include_directories(traduttore_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/linux)
