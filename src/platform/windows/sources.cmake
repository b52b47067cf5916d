# What the Windows build defines of the platform headers.
target_sources(traduttore_platform PRIVATE
  windows/portable_settings.cpp
  windows/running_marker.cpp
  windows/system_voices.cpp
)
