# speech-dispatcher through its own library, wherever it is installed.
pkg_check_modules(SPEECHD IMPORTED_TARGET GLOBAL speech-dispatcher)
if(SPEECHD_FOUND)
  traduttore_speech_engine(speechd
    SOURCES speechd_voice.h speechd_voice.cpp speechd_ssip.h speechd_ssip.cpp
            speechd_engine.h speechd_engine.cpp
    LIBRARIES PkgConfig::SPEECHD)
endif()
