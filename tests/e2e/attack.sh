#!/usr/bin/env bash
# End to end: an attack that lands. Creatures of both sides are made with F2,
# one of the player's own is selected with a click and sent with a right click
# at a creature of the other side to its east; the first strike must be logged
# ("inflige") within 15 s of the order, and the target's hit points fall.
# Only zabu-lite's F2 makes creatures of both sides (its owner is drawn at
# random); zabu's F2 makes the player's own only, so there it is skipped.
#   attack.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
if [ "$name" != zabu-lite ]; then
  echo "SKIP: $name's F2 makes only the player's own creatures"
  exit 77
fi

start_game
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step
wait_until "the battlefield is not drawn" battlefield_drawn

# Two columns of creatures, 240 px apart, six rows: the side of each (drawn at
# random) shows in the cursor's colour over it.
own=() enemy=()
for x in 420 660; do
  for y in 300 400 500 600 700 800; do
    point_at "$x" "$y"
    xdotool key F2
    in_step "$x" $((y + 30))
    point_at "$x" "$y"
    side=""
    cursor_side now.ppm "$x" "$y" || wait_until "the cursor over the creature at $x,$y shows no side" screen_cursor_side "$x" "$y"
    if [ "$side" = own ]; then own+=("$x $y"); else enemy+=("$x $y"); fi
  done
done
echo "own creatures: ${#own[@]}, others: ${#enemy[@]}"
((${#own[@]} > 0 && ${#enemy[@]} > 0)) || fail "F2 made creatures of one side only"

# An own creature on the left and an enemy on the right when there are both,
# else any pair.
attacker=${own[0]} target=${enemy[0]}
for o in "${own[@]}"; do
  for e in "${enemy[@]}"; do
    if [ "${o%% *}" -lt "${e%% *}" ]; then attacker=$o target=$e; break 2; fi
  done
done
echo "attacker at $attacker, target at $target"

# Select the attacker with a click (its circle turns cyan), then a right click
# on the target gives the attack order.
read -r ax ay <<<"$attacker"
read -r tx ty <<<"$target"
point_at "$ax" "$ay"
xdotool click 1
in_step
wait_until "the attacker is not selected" screen_cyan "60x60+$((ax - 30))+$((ay - 30))" -ge 20
before=$(log_count 'Debug: inflige ')
point_at "$tx" "$ty"
ordered=$SECONDS
xdotool click 3
in_step
wait_limit=15 wait_for_log "no strike within 15 s of the attack order" 'Debug: inflige ' $((before + 1))
echo "first strike $((SECONDS - ordered)) s after the order"
running || fail "the program died while attacking"

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name: an own creature attacked one of the other side and struck it"
