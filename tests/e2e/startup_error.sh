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
box_shown() {
  # SDL says so on stderr when it cannot open the box at all; no use waiting then.
  grep -q "cannot show the message box" stderr &&
    fail "no message box titled Zabu: SDL could not show it (its X11 box needs the X core fonts: package xfonts-base)"
  [ -n "$(find_box)" ]
}
wait_until "no message box titled Zabu" box_shown
box=$(find_box)
grep -q "Logs/log.txt" stderr || fail "the error text does not name the log file"

# Dismiss the box; the program goes on with the main window.
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --clearmodifiers Return
box_gone() { [ -z "$(find_box)" ]; }
wait_until "the message box did not close" box_gone

win=$(wait_for_window) || exit 1
quit_with_escape "$win"
[ -f Logs ] && [ ! -d Logs ] || fail "Logs was changed"
echo "PASS: $name showed the start-up error and went on"
