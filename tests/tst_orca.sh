#!/usr/bin/env bash
# Functions here run through wait_until and the exit trap.
# shellcheck disable=SC2317
# Orca, the screen reader, reads the program on a headless X server, and its
# debug log says what it spoke. Checks: the window title at start, every
# control's name (and description) on Tab in layout order, the spin box's
# value, filled fields read with their whole text (the input after Tab and
# Shift+Tab, a one-letter output, the file chooser's and the name prompt's
# fields), the file chooser's Italian buttons, a failed translation's box and
# the saved-file box read whole, the voice dialog after Alt+M and Down with
# no column header (last: a slow dialog holds up every key that follows).
# Prints what Orca said per Tab and how long the voice dialog took.
#
# Usage: tst_orca.sh PROGRAM   PROGRAM runs the real window with the
# connectivity probe answered locally (the closing tests' probe).
# Exit status: 0 passed, 1 failed, 77 skipped (Orca or its X server cannot start).
set -uo pipefail

PROGRAM="${1:?usage: tst_orca.sh PROGRAM}"
PROGRAM="$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The voice dialog must be announced within this many seconds of Alt+M (the
# goal is 2 s; the bound leaves room for a busy machine).
DIALOG_BOUND_S=10
# Every other wait ends as soon as Orca has said what is expected; the limit
# only ends a step that went wrong.
STEP_TIMEOUT_S=30

failures=0
skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "PASS: $*"; }

for tool in orca script Xvfb xdotool dbus-daemon /usr/libexec/at-spi-bus-launcher \
    /usr/libexec/at-spi2-registryd spd-say; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/install-deps.sh installs it)"
done

# A private home, runtime directory, audio server and speech-dispatcher.
# shellcheck source=scripts/audio-env.sh
source "$ROOT/scripts/audio-env.sh"
audio_env_start || skip "the private audio server did not start"
WORK="$AUDIO_ENV_DIR/orca"
mkdir -p "$WORK/home"
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export GSETTINGS_BACKEND=memory LC_ALL=C.UTF-8 LANG=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

PIDS=()
children_of() { cat /proc/"$1"/task/*/children 2>/dev/null; }
cleanup() {
    local pid all=()
    for pid in "${PIDS[@]}"; do
        # shellcheck disable=SC2207
        all+=("$pid" $(children_of "$pid"))
    done
    for ((i = ${#all[@]} - 1; i >= 0; i--)); do kill -TERM "${all[i]}" 2>/dev/null; done
    for pid in "${all[@]}"; do
        for _ in $(seq 1 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$pid" 2>/dev/null
    done
    audio_env_stop
}
trap cleanup EXIT

wait_until() { # seconds command...
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# X server on a free display.
: >"$WORK/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
wait_until 20 test -s "$WORK/display" || skip "Xvfb did not start: $(tail -3 "$WORK/xvfb.log")"
DISPLAY=":$(head -1 "$WORK/display")"
export DISPLAY

# Private session bus, then the accessibility bus and its registry.
: >"$WORK/bus"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$WORK/session.socket" \
    --print-address=6 6>"$WORK/bus" >"$WORK/dbus.log" 2>&1 &
PIDS+=($!)
wait_until 20 test -s "$WORK/bus" || skip "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS="$(head -1 "$WORK/bus")"
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 --screen-reader=1 \
    >"$WORK/bus-launcher.log" 2>&1 &
PIDS+=($!)
a11y_bus() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' '
}
a11y_bus_up() { test -n "$(a11y_bus)"; }
wait_until 20 a11y_bus_up || skip "at-spi-bus-launcher did not start"
A11Y_BUS="$(a11y_bus)"
/usr/libexec/at-spi2-registryd >"$WORK/registryd.log" 2>&1 &
PIDS+=($!)
registry_up() {
    dbus-send --bus="$A11Y_BUS" --print-reply=literal --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.a11y.atspi.Registry \
        2>/dev/null | grep -q true
}
wait_until 20 registry_up || skip "at-spi2-registryd did not start"

# Orca speaks through speech-dispatcher into the null speaker. Its debug
# file is written in blocks unless it is a terminal: script(1) gives it one
# and copies every line into the log at once. Orca names its own process
# "orca" and refuses to start while another process of this user bears that
# name, whatever its session: while another run of this test (or the user's
# own Orca) is on, this one skips.
ORCA_LOG="$WORK/orca-debug.log"
ORCA="$(command -v orca)"
ORCA_PYTHON="$(sed -n '1s/^#! *//p' "$ORCA")"
script -qfec "exec $ORCA_PYTHON $ORCA --debug-file /dev/tty" "$ORCA_LOG" </dev/null \
    >"$WORK/orca.out" 2>&1 &
PIDS+=($!)

# What Orca spoke, one "seconds-of-day<TAB>text" line per utterance; key
# echo ("'tab ' {") is left out.
spoken() {
    sed -n "s/^\([0-9]*\):\([0-9]*\):\([0-9.]*\) - SPEECH OUTPUT: '\(.*\)'{.*$/\1 \2 \3\t\4/p" \
        "$ORCA_LOG" 2>/dev/null | awk -F'\t' '{ split($1, t, " "); printf "%.6f\t%s\n", t[1] * 3600 + t[2] * 60 + t[3], $2 }'
}
count() { spoken | wc -l; }
more_than() { [ "$(count)" -gt "$1" ]; }
said_since() { spoken | tail -n +"$(($1 + 1))" | cut -f2-; }
heard_since() { # index text...: every text is part of some utterance after index
    local said text
    said="$(said_since "$1")"
    shift
    for text in "$@"; do
        grep -qF -- "$text" <<<"$said" || return 1
    done
}
now() { date +%H:%M:%S.%N | awk -F: '{ printf "%.6f\n", $1 * 3600 + $2 * 60 + $3 }'; }
quote_all() { sed "s/.*/'&'/" | paste -sd' ' -; }
# Qt hands each key to the screen reader first; when no answer comes in time
# it logs keyEventError and delivers the key late.
key_errors() { grep -c 'keyEventError' "$WORK/program.err"; }

wait_until 30 heard_since 0 "Screen reader on" ||
    skip "Orca did not start: $(tail -5 "$ORCA_LOG" | tr '\r\n' '  ')"
pass "Orca started"

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed; Orca's log: $ORCA_LOG (removed at exit; set TRADUTTORE_KEEP_ORCA_LOG=DIR to keep it)"
        [ -n "${TRADUTTORE_KEEP_ORCA_LOG:-}" ] && cp "$ORCA_LOG" "$WORK/program.err" "$TRADUTTORE_KEEP_ORCA_LOG"/
        exit 1
    fi
    echo "All checks passed"
    exit 0
}
# A program that has ended cannot be read: the remaining checks would only
# wait out their limits.
program_ended() { ! audio_env_alive "$PROGRAM_PID"; }
section() {
    echo "$1"
    if program_ended; then
        fail "the program ended while being read: $(grep -v keyEventError "$WORK/program.err" | head -3 | tr '\n' ' ')"
        finish
    fi
}

# The program, with Qt's AT-SPI bridge on.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset QT_QPA_PLATFORMTHEME
# Its commands come through a pipe (see PROGRAM); it is closed with one at the
# end, once every key has been answered.
mkfifo "$WORK/program.in"
# It saves into a folder of its own; its translations fail at once (nothing
# listens on that port).
mkdir -p "$WORK/files"
(cd "$WORK/files" && CLOSING_PROBE_CONNECTED=1 CLOSING_PROBE_DIALOGS=user \
    TRADUTTORE_TRANSLATE_URL=http://127.0.0.1:1/translate_a/single exec "$PROGRAM") \
    <"$WORK/program.in" >"$WORK/program.out" 2>"$WORK/program.err" &
PROGRAM_PID=$!
PIDS+=("$PROGRAM_PID")
exec 7>"$WORK/program.in"
# A program that died must not take the script with it on the next command.
trap '' PIPE
TITLE="Traduttore di testi realizzato da Varrodine"
WINDOW="$(timeout 20 xdotool search --sync --name "^$TITLE\$" | head -1)"
[ -n "$WINDOW" ] || {
    fail "the window did not appear"
    exit 1
}

# Gives the window the keyboard (nothing else does without a window
# manager) and waits until Orca has announced it.
focus_window() {
    local n
    n="$(count)"
    xdotool windowfocus --sync "$WINDOW"
    wait_until "$STEP_TIMEOUT_S" heard_since "$n" "$TITLE frame"
}
# A dialog that goes away after the window took the focus takes the focus
# with it: wait for it to be gone first.
window_gone() { ! xdotool search --name "^$1\$" >/dev/null 2>&1; }
close_dialog() { # title
    xdotool key Escape
    wait_until "$STEP_TIMEOUT_S" window_gone "$1" || fail "the dialog '$1' did not close on Escape"
    focus_window || fail "the window was not announced again after the dialog '$1'"
}

start_n="$(count)"
t0="$(now)"
if focus_window; then
    t1="$(spoken | tail -n +"$((start_n + 1))" | grep -F "$TITLE frame" | head -1 | cut -f1)"
    pass "window title at start: '$TITLE frame' ($(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }') s after focus)"
else
    fail "the window title was not announced at start; Orca said: $(said_since "$start_n" | quote_all)"
fi
wait_until "$STEP_TIMEOUT_S" heard_since "$start_n" "Seleziona la lingua di origine, attualmente italiano" ||
    fail "the first control was not announced at start"

# One Tab; the first thing Orca says must be the next control's name, and
# its description must follow.
TAB_N=0
# Set before leaving a field whose text is selected: the field reports the
# lost selection after the next control's focus, and Orca's "Text
# unselected." must be waited for so that it is not taken for the first
# utterance of the key after.
LEAVING_SELECTED=0
tab_to() { # name description [key]
    local name="$1" description="$2" key="${3:-Tab}" n said first
    TAB_N=$((TAB_N + 1))
    n="$(count)"
    xdotool key "$key"
    wait_until "$STEP_TIMEOUT_S" heard_since "$n" "$name" "$description"
    if [ "$LEAVING_SELECTED" = 1 ]; then
        LEAVING_SELECTED=0
        wait_until "$STEP_TIMEOUT_S" heard_since "$n" "Text unselected."
    fi
    said="$(said_since "$n")"
    first="$(head -1 <<<"$said")"
    echo "  $key $TAB_N: $(quote_all <<<"$said")"
    if [[ "$first" != "$name"* ]]; then
        fail "$key $TAB_N: expected '$name' first, then '$description'"
        return 1
    fi
    grep -qF -- "$description" <<<"$said" || {
        fail "$key $TAB_N: '$name' without its description '$description'"
        return 1
    }
}

echo "Utterances per Tab, from the first control round to it again:"
TAB_ORDER=(
    "Seleziona la lingua di destinazione, attualmente inglese|Clicca per cambiare la lingua di destinazione"
    "Inverti la lingua di origine e destinazione|Clicca per invertire le lingue di origine e destinazione"
    "Area di testo per l'inserimento del testo da tradurre text|Inserisci qui il testo da tradurre"
    "Carica il testo da un file|Clicca per selezionare un file di testo da caricare"
    "Traduci il testo|Clicca per tradurre il testo inserito"
    "Avvia il riconoscimento vocale|Clicca per avviare il riconoscimento vocale"
    "Area di testo con il testo tradotto read only text|Area con il testo tradotto"
    "Salva il testo tradotto|Clicca per salvare il testo tradotto in un file"
    "Velocità di sintesi vocale, un valore maggiore equivale a una sintesi più veloce|Velocità voce"
    "Ascolta la traduzione|Clicca per ascoltare il testo tradotto tramite sintesi vocale"
    "Chiudi l'applicazione|Clicca per chiudere l'applicazione"
    "Gestione voci TTS|Apre una finestra per la gestione delle voci TTS presenti nel sistema"
    "Seleziona la lingua di origine, attualmente italiano|Clicca per cambiare la lingua di origine"
)
order_ok=1
order_n="$(count)"
for entry in "${TAB_ORDER[@]}"; do
    tab_to "${entry%%|*}" "${entry#*|}" || {
        order_ok=0
        break
    }
done
[ "$order_ok" = 1 ] && pass "every control announced on Tab in layout order, with its description"
# The spin box keeps Qt's own reading of its value.
if heard_since "$order_n" "Velocità di sintesi vocale, un valore maggiore equivale a una sintesi più veloce 150 spin button"; then
    pass "the spin box is read with its value, '150 spin button'"
else
    fail "the spin box was not read as '150 spin button'"
fi

# Back to a filled input field whose caret is not at the end: its name comes
# first, then its whole text, whether reached by Shift+Tab or by Tab.
INPUT="Area di testo per l'inserimento del testo da tradurre text"
INPUT_DESCRIPTION="Inserisci qui il testo da tradurre"
# key name description text: the field is announced by its name first, then
# its whole text follows, selected.
reads_whole() {
    local key="$1" name="$2" description="$3" text="$4" n said
    n="$(count)"
    tab_to "$name" "$description" "$key" || return 1
    said="$(said_since "$n")"
    # A single letter may come as an utterance of its own.
    if grep -qF -- " $text selected" <<<" $(tr '\n' ' ' <<<"$said")"; then
        pass "$key: '$name' read with its whole text '$text'"
    else
        fail "$key: '$name' without its whole text '$text'; Orca said: $(quote_all <<<"$said")"
    fi
}
section "A filled input field:"
for entry in "${TAB_ORDER[@]:0:3}"; do tab_to "${entry%%|*}" "${entry#*|}"; done
xdotool type --delay 30 "ciao mondo"
# With the caret away from the end, the selection that Tab makes moves it.
xdotool key Home
tab_to "Carica il testo da un file" "Clicca per selezionare un file di testo da caricare"
reads_whole shift+Tab "$INPUT" "$INPUT_DESCRIPTION" "ciao mondo"
LEAVING_SELECTED=1
tab_to "${TAB_ORDER[1]%%|*}" "${TAB_ORDER[1]#*|}" shift+Tab
reads_whole Tab "$INPUT" "$INPUT_DESCRIPTION" "ciao mondo"
LEAVING_SELECTED=1

# A field of one character, the read-only output (a translation of one letter).
section "A field of one character:"
echo "type output_text Z" >&7
for entry in "${TAB_ORDER[@]:3:3}"; do tab_to "${entry%%|*}" "${entry#*|}"; done
reads_whole Tab "${TAB_ORDER[6]%%|*}" "${TAB_ORDER[6]#*|}" "Z"

# The file chooser: Qt's own texts in Italian.
section "The file chooser:"
n="$(count)"
xdotool key alt+o
if wait_until "$STEP_TIMEOUT_S" heard_since "$n" "Seleziona file di testo dialog"; then
    # Into its file-name field, which has the focus.
    xdotool type --delay 30 "esempio.txt"
    for _ in $(seq 1 10); do
        heard_since "$n" "Annulla push button" && break
        m="$(count)"
        xdotool key Tab
        wait_until "$STEP_TIMEOUT_S" more_than "$m"
    done
    said="$(said_since "$n")"
    echo "  $(quote_all <<<"$said")"
    # Which of its labels Orca reads as the dialog opens varies with the
    # order of Qt's focus events; the button is reached by Tab every time.
    if grep -qF "Annulla push button" <<<"$said" && grep -qE "File di tipo:|Nome del file:" <<<"$said"; then
        pass "the file chooser speaks Italian ('Annulla', its labels)"
    else
        fail "the file chooser's Italian texts were not heard"
    fi
    if grep -qwE "Cancel|Open|Look in|File name|Files of type" <<<"$said"; then
        fail "the file chooser still speaks English"
    fi
    # Back to the file-name field: its whole text.
    m="$(count)"
    for _ in $(seq 1 5); do
        heard_since "$m" "Nome del file:" && break
        k="$(count)"
        xdotool key shift+Tab
        wait_until "$STEP_TIMEOUT_S" more_than "$k"
    done
    wait_until "$STEP_TIMEOUT_S" heard_since "$m" "esempio.tx"
    said="$(said_since "$m")"
    echo "  shift+Tab: $(quote_all <<<"$said")"
    # Its name first, then its whole text.
    if grep -qF -- " esempio.txt selected" <<<" $(sed -n '/^Nome del file:/,$p' <<<"$said" | tr '\n' ' ')"; then
        pass "the file chooser's file-name field is read by its name, then its whole text 'esempio.txt'"
    else
        fail "the file chooser's file-name field was not read with its whole text 'esempio.txt'"
    fi
else
    fail "the file chooser was not announced; Orca said: $(said_since "$n" | quote_all)"
fi
close_dialog "Seleziona file di testo"

# Boxes: their title and whole text are read as they open. The program
# prints each box it shows.
box_text() { # title: the text of the last box with that title
    sed -n "s/^box $1\t//p" "$WORK/program.out" | tail -1
}
box_shown() { test -n "$(box_text "$1")"; }
reads_box() { # index title
    local n="$1" title="$2" text
    if ! wait_until "$STEP_TIMEOUT_S" box_shown "$title"; then
        fail "the box '$title' did not open"
        return 1
    fi
    text="$(box_text "$title")"
    wait_until "$STEP_TIMEOUT_S" heard_since "$n" "$title" "$text"
    echo "  $(said_since "$n" | quote_all)"
    if heard_since "$n" "$title" && heard_since "$n" "$text"; then
        pass "the box '$title' is read with its whole text '$text'"
    else
        fail "the box '$title' was not read with its whole text '$text'"
    fi
}
section "A failed translation's box:"
n="$(count)"
xdotool key alt+t
reads_box "$n" "Errore di traduzione"
close_dialog "Errore di traduzione"

# Saving the translation: the name prompt's field, then the box.
section "Saving the translation:"
n="$(count)"
xdotool key alt+s
if wait_until "$STEP_TIMEOUT_S" heard_since "$n" "Salva traduzione"; then
    xdotool type --delay 30 "esempio.txt"
    # To its OK button (announced: a key sent sooner may find Orca's focus
    # still in the field, and the way back then goes unannounced).
    m="$(count)"
    xdotool key Tab
    wait_until "$STEP_TIMEOUT_S" heard_since "$m" "OK push button" ||
        fail "the prompt's OK button was not announced on Tab; Orca said: $(said_since "$m" | quote_all)"
    reads_whole shift+Tab "Nome file:" "" "esempio.txt"
    n="$(count)"
    xdotool key Return
    reads_box "$n" "Salvataggio riuscito"
    close_dialog "Salvataggio riuscito"
else
    fail "the file-name prompt was not announced; Orca said: $(said_since "$n" | quote_all)"
    close_dialog "Salva traduzione"
fi

# The voice dialog: its title soon after Alt+M, the list's name, and a
# voice after Down.
section "The voice dialog:"
errors_before_dialog="$(key_errors)"
spd-say -L 2>/dev/null | awk 'NR > 1 { sub(/\+.*/, "", $1); print $1 }' | sort -u >"$WORK/voice-names"
n="$(count)"
t0="$(now)"
xdotool key alt+m
if wait_until 40 heard_since "$n" "Gestione Voci TTS"; then
    t1="$(spoken | tail -n +"$((n + 1))" | grep -F "Gestione Voci TTS" | head -1 | cut -f1)"
    took="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')"
    echo "  Alt+M: $(said_since "$n" | quote_all)"
    echo "  time to announce the voice dialog: $took s"
    if awk -v t="$took" -v bound="$DIALOG_BOUND_S" 'BEGIN { exit !(t <= bound) }'; then
        pass "voice dialog title announced in $took s"
    else
        fail "voice dialog title announced only after $took s (bound $DIALOG_BOUND_S s)"
    fi
else
    fail "voice dialog title not announced within 40 s of Alt+M; Orca said: $(said_since "$n" | quote_all)"
fi
alt_m_n="$n"
n="$(count)"
xdotool key Down
voice_heard() { said_since "$n" | grep -qwFf "$WORK/voice-names"; }
if [ -s "$WORK/voice-names" ] && wait_until "$STEP_TIMEOUT_S" voice_heard; then
    echo "  Down: $(said_since "$n" | quote_all)"
    pass "a voice is spoken after Down"
else
    fail "no voice spoken after Down ($(wc -l <"$WORK/voice-names") voice names known); Orca said: $(said_since "$n" | quote_all)"
fi
# Qt keeps the tree's hidden header in the accessibility tree, as each row's
# column header: neither speech nor braille may show it.
header_lines="$(grep -c 'BRAILLE LINE:.*column header' "$ORCA_LOG")"
if heard_since "$alt_m_n" "column header" || [ "$header_lines" != 0 ]; then
    fail "a column header was announced in the voice tree ($header_lines braille lines)"
else
    pass "no column header announced in the voice tree"
fi
if heard_since "$alt_m_n" "Voci installate"; then
    pass "the voice list is announced as 'Voci installate'"
else
    fail "the voice list's name 'Voci installate' was not announced"
fi
close_dialog "Gestione Voci TTS"

echo "Key events Qt stopped waiting on Orca for (keyEventError): $(key_errors) in all, $(($(key_errors) - errors_before_dialog)) of them after Alt+M"

# Qt keeps a copy of each key until the screen reader has answered it: a key
# still unanswered when the program ends would be reported as a leak.
echo close >&7 || true
if wait_until "$STEP_TIMEOUT_S" program_ended; then
    wait "$PROGRAM_PID"
    status=$?
    unset 'PIDS[-1]'
    [ "$status" = 0 ] || fail "the program ended with status $status"
else
    fail "the program did not close"
fi

finish
