#!/usr/bin/env bash
# End to end: the shipped chat box holds the keyboard while it is open. With
# an own creature selected and stored in group 2, typing "sa2" in the box and
# pressing Escape starts no altar placement (no ghost under the pointer) and
# no Speed targeting (the pointer stays the normal one), recalls no group,
# sends nothing and does not quit; the same keys outside the box still act.
# Ctrl+V pastes the first line of a clipboard text set with xclip (its "é"
# arrives as the 8-bit code 233). The copy runs in a network namespace of
# its own (loopback only).
#   chat_keys.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
can_isolate || skip "needs root and unshare to run the game in a network namespace of its own"
command -v xclip >/dev/null || skip "needs xclip to set the clipboard"

xclip_pid=""
cleanup() {
  [ -n "$xclip_pid" ] && kill "$xclip_pid" 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}

mkdir -p Logs
: >Logs/AddLine.txt

panel=460x220+410+790        # the unit panel, bottom middle
dark_pixels() { count_pixels "$1" "$2" 5-22 5-22 5-24; }
panel_is() {  # <shown|hidden>
  shot "$work/now.ppm" || return 1
  seen="$(dark_pixels "$work/now.ppm" $panel) dark panel pixels"
  if [ "$1" = shown ]; then [ "${seen%% *}" -ge 30000 ]; else [ "${seen%% *}" -lt 500 ]; fi
}
# Where the pointer rests while keys are typed, and the square around it
# that a placement ghost or a targeting cursor would change.
rest=(1100 450)
around=220x220+990+340

start_game_isolated
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step
wait_until "the battlefield is not drawn" battlefield_drawn
wait_for_addline "Enjoy !"
cp now.ppm empty.ppm

# ---- An own creature, selected and stored in group 2. zabu-lite gives a new
# creature a random side: make them until one is ours.
own=""
for spot in "640 480" "520 560" "760 560" "400 480" "880 480" "640 620" "520 400" "760 400"; do
  read -r x y <<<"$spot"
  point_at "$x" "$y"
  xdotool key F2
  in_step
  wait_until "the creature at $x,$y is not drawn" screen_changed_from empty.ppm "40x40+$((x - 20))+$((y - 20))" -ge 40
  point_at "$x" "$y"
  side=""
  wait_until "no unit under the pointer at $x,$y" screen_cursor_side "$x" "$y"
  if [ "$side" = own ]; then own="$spot"; break; fi
done
[ -n "$own" ] || fail "no creature of our own side after 8 tries"
read -r ox oy <<<"$own"
point_at "$ox" "$oy"
xdotool click 1
in_step
wait_until "the unit panel does not show the selected creature" panel_is shown
# Ctrl must still be down when the game handles the 2.
xdotool keydown Control_L
in_step
xdotool key 2
in_step
xdotool keyup Control_L
point_at "${rest[@]}"
cp now.ppm rest.ppm

# Keys in the box type, and Escape only closes it.
type_in_box() {  # <text>: Enter, the text, Escape, then the pointer back at rest
  xdotool key Return
  xdotool type --delay 40 "$1"
  xdotool key Escape
  in_step
  running || fail "Escape in the chat box ended the game"
  point_at "${rest[@]}"
}
pointer_square_changed() { changed_pixels rest.ppm "$work/now.ppm" $around; }

type_in_box "sa2"
n=$(pointer_square_changed)
[ "$n" -lt 60 ] || fail "typing 'sa2' in the chat box changed $n pixels around the pointer (placement ghost or targeting cursor)"
panel_is shown || fail "the selection changed while typing in the chat box ($seen)"

# Group 2 is not recalled from the box: nothing selected (Shift + click
# takes the creature out of the selection), "2" typed.
xdotool keydown Shift_L
point_at "$ox" "$oy"
xdotool click 1
in_step
xdotool keyup Shift_L
wait_until "Shift + click does not empty the selection" panel_is hidden
type_in_box "2"
panel_is hidden || fail "typing '2' in the chat box recalled group 2 ($seen)"

# Nothing was sent or said: the box was cancelled.
for text in "sa2" "2"; do
  [ "$(addline_count_re "(^| : )$text\$")" = 0 ] || fail "the cancelled message '$text' reached the console"
done

# ---- Ctrl+V pastes the clipboard's first line, as 8-bit text.
printf 'caf\xc3\xa9 10.0.0.7\nsecond line' >clip.txt
xclip -selection clipboard -quiet -i clip.txt >/dev/null 2>&1 &
xclip_pid=$!
xdotool key Return
xdotool type --delay 40 "pasted: "
xdotool key ctrl+v
xdotool key Return
in_step
if [ "$name" = zabu ]; then prefix="Player #0 says : "; else prefix=""; fi
expected="${prefix}pasted: caf"$'\xe9'" 10.0.0.7"
wait_until "the pasted line did not arrive as '$expected'" addline_has "$expected"
[ "$(addline_count_re 'second line')" = 0 ] || fail "more than the clipboard's first line was pasted"
kill "$xclip_pid" 2>/dev/null
xclip_pid=""

# ---- The same keys outside the box act (so the checks above can see them).
xdotool key 2
in_step "${rest[@]}"
wait_until "'2' outside the chat box does not recall group 2" panel_is shown
point_at "${rest[@]}"
xdotool key s
wait_until "'s' outside the chat box shows no placement ghost" screen_changed_from rest.ppm $around -ge 300

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name: the chat box held the keyboard (no placement, targeting, recall or quit), Escape cancelled, Ctrl+V pasted"
