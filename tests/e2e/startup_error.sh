#!/usr/bin/env bash
# End to end: a start-up step that fails shows the "Zabu" message box with its
# text, start-up stops there, and the program still runs and ends on Escape.
# The failure: "Logs" is a file, so the log cannot be created.
#   startup_error.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
rm -rf Logs
echo "not a directory" > Logs
start_game

# The box is a top-level window titled "Zabu" (xdotool's search skips it).
find_box() { xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Zabu\":" { print $1; exit }'; }
box=""
for _ in $(seq 100); do
  box=$(find_box)
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended during start-up"
  sleep 0.1
done
[ -n "$box" ] || fail "no message box titled Zabu"
grep -q "Logs/log.txt" stderr || fail "the error text does not name the log file"

# Dismiss the box; the program goes on with the main window.
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --clearmodifiers Return
for _ in $(seq 50); do
  [ -z "$(find_box)" ] && break
  sleep 0.1
done
[ -n "$(find_box)" ] && fail "the message box did not close"

win=$(wait_for_window) || exit 1
quit_with_escape "$win"
[ -f Logs ] && [ ! -d Logs ] || fail "Logs was changed"
echo "PASS: $name showed the start-up error and went on"
