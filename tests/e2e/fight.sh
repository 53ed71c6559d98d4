#!/usr/bin/env bash
# End to end: a fight alone. F2 makes a creature, F3 one of the wild side to
# its east (the cursor over it turns red); the first is selected with a click
# and sent at the other with a right click. The attacked creature, idle, strikes
# back: two strikes are logged ("inflige"), one from each. With
# ZABU_SCREENSHOT_DIR set, the fight is kept there as fight-<program>.png
# (health bars, side colours, the minimap).
#   fight.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"

start_game
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step
wait_until "the battlefield is not drawn" battlefield_drawn

point_at 500 500
xdotool key F2
in_step 500 530
point_at 500 500
side=""
wait_until "the creature made by F2 shows no side" screen_cursor_side 500 500

point_at 620 500
xdotool key F3
in_step 620 530
point_at 620 500
side=""
wait_until "the creature made by F3 shows no side" screen_cursor_side 620 500
[ "$side" = enemy ] || fail "F3's creature is not of another side (cursor: $side)"

# Select the first (a click selects it whatever its side), then attack.
point_at 500 500
xdotool click 1
in_step
before=$(log_count 'Debug: inflige ')
point_at 620 500
xdotool click 3
in_step
wait_limit=20 wait_for_log "no strike and strike back within 20 s of the order" 'Debug: inflige ' $((before + 2))
running || fail "the program died in the fight"

if [ -n "${ZABU_SCREENSHOT_DIR:-}" ]; then
  # Alt held: every unit's bar shows.
  xdotool keydown alt
  in_step 700 700
  shot "$work/fight.ppm" && convert "$work/fight.ppm" "$ZABU_SCREENSHOT_DIR/fight-$name.png"
  xdotool keyup alt
fi

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name: F3 made a creature of another side, it was attacked and struck back"
