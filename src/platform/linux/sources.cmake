# What the Linux build defines of the platform headers.
target_sources(traduttore_platform PRIVATE
  linux/portable_settings.cpp
  linux/running_marker.cpp
  linux/system_voices.cpp
)
