#!/usr/bin/env bash
# End to end: start the real program in a temporary copy of the game folder
# (under the caller's X display), wait for its log header, check its window,
# send Escape and check that it ends cleanly within a few seconds.
#   startup.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
start_game

# The log header (bounded wait).
for _ in $(seq 100); do
  [ -s Logs/log.txt ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended during start-up"
  sleep 0.1
done
[ -s Logs/log.txt ] || fail "no log after 10 s"
head -n1 Logs/log.txt | grep -qaP '^\d\d:\d\d:\d\d:\d\d\d Initialisation\r$' || fail "first log line is not the header"

win=$(wait_for_window) || exit 1
sleep 1  # a few frames
kill -0 "$pid" 2>/dev/null || fail "the program died while running"
quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name started, showed its window and ended on Escape"
