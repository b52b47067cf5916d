# Qt TextToSpeech (SAPI on Windows), everywhere.
traduttore_speech_engine(qt SOURCES qt_speech_engine.h qt_speech_engine.cpp)
