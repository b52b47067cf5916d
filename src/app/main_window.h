#pragma once

#include "speech/voice_info.h"
#include "translation/language_catalog.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QImage;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QShortcut;
class QSpinBox;
class QStatusBar;
class QThread;
class QVBoxLayout;
class HeldSpeechEngine;
class InputIntake;
class OcrThread;
class SpeechEngine;
class TranslationThread;
class TTSThread;
class VoiceInputThread;

// The program's one window: its controls, menus and shortcuts, and one
// handler per command. Platform work happens in jobs and services.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // Files named on the command line, handled once the window is on screen:
    // the one file is loaded into the input field as "Carica file" loads a
    // chosen one, with the same messages; more than one is refused.
    void load_files_when_shown(const QStringList &paths);

    // Runs work once the window's first frame is on screen (at once, queued,
    // when it already is), in the order asked.
    void run_after_first_frame(std::function<void()> work);

public slots:
    void update_internet_status();
    void select_lang_from();
    void select_lang_to();
    void swap_languages();
    void translate_text();
    void start_voice_input();
    void on_voice_input_ready(const QString &text);
    void on_voice_input_error(const QString &error_message);
    void display_translation(const QString &translation);
    void handle_error(const QString &error_message);
    void speak_translation();
    void on_tts_finished();
    void handle_tts_error(const QString &error_message);
    void save_text();
    void load_text_from_file();
    void open_tts_manager();
    void on_picture_text_ready(const QString &text);
    void on_picture_error(const QString &error_message);

private:
    void build_menus();
    void build_controls();
    void build_shortcuts();
    void show_lang_from(const QString &lang);
    void show_lang_to(const QString &lang);
    void show_voice_input_idle();
    bool is_connected() const;
    std::optional<VoiceInfo> choose_voice();
    void load_input_from(const QString &path);
    // Reads a picture's text into the input field: the file at path, or
    // picture when path is empty (a pasted one).
    void read_picture_into_input(const QString &path, const QImage &picture);
    bool reading_picture() const;
    void show_picture_reading_idle();
    QProgressBar *shown_progress_bar();
    void list_voices_after_first_frame();
    void show_settings_problems();
    class FirstFrameWatch;
    FirstFrameWatch *m_first_frame_watch = nullptr;
    void stop_jobs();

    QVBoxLayout *m_main_layout = nullptr;

    QStatusBar *status_bar = nullptr;
    QLabel *connection_status_label = nullptr;
    QMenuBar *menu_bar = nullptr;

    LanguageCodes language_codes;
    QStringList language_names;
    QString selected_lang_from;
    QString selected_lang_to;

    QLabel *lang_from_label = nullptr;
    QPushButton *lang_from_combo = nullptr; // a button that opens the language chooser
    QLabel *lang_to_label = nullptr;
    QPushButton *lang_to_combo = nullptr; // a button, like lang_from_combo
    QPushButton *swap_lang_button = nullptr;
    QLineEdit *input_text = nullptr;
    QPushButton *load_file_button = nullptr;
    QPushButton *translate_button = nullptr;
    QPushButton *voice_input_button = nullptr;
    QLineEdit *output_text = nullptr;
    QPushButton *save_button = nullptr;
    QLabel *speed_label = nullptr;
    QSpinBox *speed_spinbox = nullptr;
    QPushButton *speak_button = nullptr;
    QPushButton *exit_button = nullptr;
    QPushButton *tts_manager_button = nullptr;

    // Opened at start, in the background, and held for the window's lifetime,
    // otherwise unused on purpose: jobs and the voice listing open their own.
    std::unique_ptr<HeldSpeechEngine> engine;

    QList<VoiceInfo> selected_voices;
    std::optional<VoiceInfo> preferred_voice;

    QShortcut *shortcut_listen = nullptr; // Alt+A: reads aloud (the user listens)
    QShortcut *shortcut_translate = nullptr;
    QShortcut *shortcut_speak = nullptr; // Alt+P: dictation (the user speaks)
    QShortcut *shortcut_load_file = nullptr;
    QShortcut *shortcut_save = nullptr;
    QShortcut *shortcut_swap_lang = nullptr;
    QShortcut *shortcut_tts_manager = nullptr;
    QShortcut *shortcut_exit = nullptr;

    QProgressBar *progress_bar = nullptr;
    std::unique_ptr<TranslationThread> translation_thread;
    std::unique_ptr<VoiceInputThread> voice_input_thread;
    std::unique_ptr<TTSThread> tts_thread;
    std::unique_ptr<OcrThread> ocr_thread;
    InputIntake *m_intake = nullptr;
};
