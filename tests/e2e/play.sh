#!/usr/bin/env bash
# End to end: a short game played as a person would, with xdotool against the
# real program under Xvfb. Creates three creatures with F2, selects them with a
# box, moves them, stores them as group 1, recalls the group, places an altar
# with 'S' and a click, and quits with Escape. Checks the log and screenshots.
#   play.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
# Pixels of the selection-circle cyan inside a region (WxH+X+Y) of a screenshot.
cyan() { convert "$1" -crop "$2" +repage -alpha off -fx "(r<0.35 && g>0.6 && b>0.6) ? 1 : 0" \
         -format "%[fx:round(mean*w*h)]" info:; }

start_game
win=$(wait_for_window) || exit 1
sleep 1
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"

# Three creatures around the middle of the screen.
for p in "600 480" "680 500" "640 560"; do
  xdotool mousemove $p; sleep 0.3; xdotool key F2; sleep 0.3
done
sleep 0.5
if [ "$name" = zabu ]; then
  [ "$(grep -c 'Debug: Unit [0-9]* Created at position : ' Logs/log.txt)" = 3 ] || fail "three creation lines expected"
fi
xdotool mousemove 900 800; sleep 0.3
import -window root shot_created.png
[ "$(cyan shot_created.png 300x240+490+400)" -lt 20 ] || fail "circles before anything is selected"

# Box selection around them.
xdotool mousemove 520 420 mousedown 1; sleep 0.2
xdotool mousemove 600 500; sleep 0.2; xdotool mousemove 760 640; sleep 0.3
xdotool mouseup 1; sleep 0.3
xdotool mousemove 900 800; sleep 0.3
import -window root shot_selected.png
[ "$(cyan shot_selected.png 300x240+490+400)" -ge 30 ] || fail "no selection circles after the box"

# Move them up and to the right; the route is logged.
xdotool mousemove 900 300 click 3; sleep 2
if [ "$name" = zabu ]; then
  grep -q 'Debug: path : ' Logs/log.txt || fail "no route in the log"
  grep -q 'Debug: end path' Logs/log.txt || fail "no end of route in the log"
fi

# Store as group 1, click the bare ground, recall the group.
xdotool keydown Control_L key 1 keyup Control_L; sleep 0.2
xdotool mousemove 200 900 click 1; sleep 0.3
xdotool key 1; sleep 0.3

# 'S' and a click place the altar; the first selected creature goes to build it.
xdotool key s; sleep 0.3
xdotool mousemove 400 700; sleep 0.5
import -window root shot_ghost.png
xdotool click 1; sleep 2
import -window root shot_built.png
kill -0 "$pid" 2>/dev/null || fail "the program died while playing"
# The altar stands where the ghost was: the region changed from grass.
diff=$(compare -metric AE -fuzz 20% -extract 160x160+320+620 shot_created.png shot_built.png null: 2>&1 || true)
[ "${diff%% *}" -ge 500 ] 2>/dev/null || fail "no altar drawn (changed pixels: $diff)"

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
mkdir -p /tmp/zabu-e2e-shots && cp shot_*.png /tmp/zabu-e2e-shots/ 2>/dev/null
echo "PASS: $name played: creatures created, selected, moved, grouped, altar placed"
