#!/usr/bin/env bash
# End to end: a short game played as a person would, with xdotool against the
# real program under Xvfb. Creates three creatures with F2, selects them with a
# box, moves them, stores them as group 1, recalls the group, places an altar
# with 'S' and a click, and quits with Escape. Checks the log and screenshots.
# Every step waits (bounded) until the game shows it has handled the input
# before the next step depends on it: see point_at and in_step in game.bash.
#   play.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
box=300x240+490+400                 # the screen region around the three creatures
creatures=("600 480" "680 500" "640 560")
altar_area=160x160+320+620          # where the altar goes
# Pixels of an enemy's selection circle (drawn into the red channel only).
red_pixels() { count_pixels "$1" "$2" 60-100 0-60 0-35; }

start_game
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step
# The start screenshot must show the battlefield, not a window still black.
wait_until "the battlefield is not drawn" battlefield_drawn
cp now.ppm shot_start.ppm

# Three creatures around the middle of the screen: F2 makes one under the
# pointer, at the ground point of the last frame.
for p in "${creatures[@]}"; do
  point_at $p
  xdotool key F2
done
in_step
if [ "$name" = zabu ]; then
  wait_for_log "three creation lines expected" 'Debug: Unit [0-9]* Created at position : ' 3
  [ "$(log_count 'Debug: Unit [0-9]* Created at position : ')" = 3 ] || fail "three creation lines expected"
fi
# Each creature is drawn where it was made (the pointer is away from them).
creatures_drawn() {
  shot now.ppm || return 1
  local p x y
  for p in "${creatures[@]}"; do
    read -r x y <<<"$p"
    seen="$(changed_pixels shot_start.ppm now.ppm "40x40+$((x - 20))+$((y - 20))") changed pixels at $p"
    [ "${seen%% *}" -ge 40 ] || return 1
  done
}
wait_until "the three creatures are not drawn" creatures_drawn
cp now.ppm shot_created.ppm
[ "$(cyan_pixels shot_created.ppm $box)" -lt 20 ] || fail "circles before anything is selected"

# Whose creature each is (cursor_side, game.bash): zabu makes the player's
# own; zabu-lite picks a side at random.
own=0
for p in "${creatures[@]}"; do
  point_at $p
  side=""
  cursor_side now.ppm $p || wait_until "the cursor over the creature at $p shows no side" screen_cursor_side $p
  [ "$side" = own ] && own=$((own + 1))
done
echo "own creatures: $own of ${#creatures[@]}"
[ "$name" = zabu ] && [ "$own" -ne 3 ] && fail "F2 made a creature that is not the player's"
in_step

# Box selection around them. The release selects what the last frame's
# picking pass found inside the box, so that frame must show the whole box.
point_at 520 420
xdotool mousedown 1
point_at 600 500
point_at 760 640
xdotool mouseup 1
in_step
if [ "$own" -gt 0 ]; then
  # The own creatures in the box are selected: a cyan circle (some 70 pixels)
  # around each.
  wait_until "no selection circles after the box" screen_cyan $box -ge $((30 * own))
else
  # Only enemies in the box: the first one found is selected, its circle red.
  red_before=$(red_pixels shot_created.ppm $box)
  enemy_circle() {
    shot now.ppm || return 1
    seen="$(red_pixels now.ppm $box) red pixels, $red_before before"
    [ "${seen%% *}" -ge $((red_before + 30)) ]
  }
  wait_until "no selection circle after the box (enemy creatures only)" enemy_circle
  [ "$(cyan_pixels now.ppm $box)" -lt 20 ] || fail "own circles, but every creature is an enemy's"
fi
cp now.ppm shot_selected.ppm

# Move them up and to the right; the route is logged.
point_at 900 300
xdotool click 3
if [ "$name" = zabu ]; then
  wait_for_log "no route in the log" 'Debug: path : '
  wait_for_log "no end of route in the log" 'Debug: end path'
fi

# Store as group 1 (Ctrl must still be down when the game handles the 1),
# click the bare ground, recall the group.
xdotool keydown Control_L
in_step
xdotool key 1
in_step
xdotool keyup Control_L
point_at 200 900
xdotool click 1
xdotool key 1

# 'S' and a click place the altar; the first selected creature goes to build it.
# While placing, the game draws the altar's ghost under the pointer instead of
# its cursor.
xdotool key s
move_pointer 400 700
wait_until "no altar ghost under the pointer after S" screen_changed_from shot_created.ppm $altar_area -ge 500
cp now.ppm shot_ghost.ppm
xdotool click 1
# Placed: the cursor is back (a ghost still placing would follow the pointer).
move_pointer 900 800
wait_until "still placing after the click (no cursor at 900,800)" cursor_drawn_at 900 800
# The altar stands where the ghost was: the region changed from grass.
wait_until "no altar drawn" screen_changed_from shot_created.ppm $altar_area -ge 500
cp now.ppm shot_built.ppm
running || fail "the program died while playing"

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
mkdir -p /tmp/zabu-e2e-shots
for f in shot_*.ppm; do convert "$f" "/tmp/zabu-e2e-shots/${f%.ppm}.png"; done
echo "PASS: $name played: creatures created, selected, moved, grouped, altar placed"
