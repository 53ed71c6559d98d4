#!/usr/bin/env bash
# End to end: start the real program in a temporary copy of the game folder
# (under the caller's X display), wait for its log header, check its window,
# let it draw frames, send Escape and check that it ends cleanly. Every wait
# is bounded (game.bash).
#   startup.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
start_game

# The log header.
log_written() { [ -s Logs/log.txt ]; }
wait_until "no log" log_written
head -n1 Logs/log.txt | grep -qaP '^\d\d:\d\d:\d\d:\d\d\d Initialisation\r$' || fail "first log line is not the header"

win=$(wait_for_window) || exit 1
focus_window "$win"
# Frames: the game draws its cursor where the pointer goes, twice.
in_step
in_step
running || fail "the program died while running"
quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name started, showed its window and ended on Escape"
