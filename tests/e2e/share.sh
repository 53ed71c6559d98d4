#!/usr/bin/env bash
# End to end: one battle on every screen. Three copies of the real zabu on
# three hosts (network namespaces: the first copy's host is joined to each of
# the others by a veth pair; needs root and iproute2), each on its own X
# display. The second copy joins by typing "/connect"; both players make
# creatures (F2), select them, and give orders on both sides: moves, a
# Shift-queued path, attacks on the other player's creatures, an altar (S and
# a click), casts (F4), a Delete. After a while the third copy joins the game
# in progress. Every copy logs its world hash every 250 turns: the test
# checks that all copies logged the same hash at every turn they share, and
# that the screenshots of the first two copies, taken once the battle has
# calmed down, show the units at the same places.
#
# Where the kernel has the netem queueing discipline, the link of the second
# copy loses 5 % of its packets and delays the rest by 50 ms each way
# (SHARE_NETEM=0 turns that off); where it has not, the test says so and runs
# on a clean link (the loss and delay are also covered by the headless shared
# game test, with a simulated link).
#
# zabu-lite has no shared game: it is skipped.
#   share.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
[ "$name" = zabu ] || { echo "SKIP ($name): zabu-lite has no shared game"; exit 77; }

skip() {
  echo "SKIP ($name): $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces (ip netns) and bind port 240"
command -v ip >/dev/null || skip "needs iproute2's ip for network namespaces"

host_a=10.241.1.1   # the first copy, on its link to the second
member_b=10.241.1.2
host_c=10.241.2.1   # the first copy, on its link to the third
member_c=10.241.2.2
ns=(zabu-sa-$$ zabu-sb-$$ zabu-sc-$$)
made_netns=""
play_seconds=${SHARE_SECONDS:-60}

source "$(dirname "$0")/copies.bash" 3
fail() {
  echo "FAIL ($name): $*" >&2
  save_copy
  local n w keep
  for n in 1 2 3; do
    w=${copy_work[$n]}
    echo "=== copy $n" >&2
    if [ -f "$w/now.ppm" ]; then
      mkdir -p /tmp/zabu-e2e-shots
      keep="/tmp/zabu-e2e-shots/failed-share-$n.png"
      convert "$w/now.ppm" "$keep" 2>/dev/null && echo "last screenshot: $keep" >&2
    fi
    [ -f "$w/Logs/AddLine.txt" ] && { echo "--- console record (last 30 lines)"; grep -v 'bytes sent' "$w/Logs/AddLine.txt" | tail -n 30; } >&2
    [ -f "$w/Logs/log.txt" ] && { echo "--- hashes"; grep -a 'World hash' "$w/Logs/log.txt" | tail -n 8; } >&2
    [ -s "$w/stderr" ] && { echo "--- stderr"; cat "$w/stderr"; } >&2
  done
  exit 1
}

# ---- The hosts
made_netns=yes
{
  ip netns add "${ns[0]}" && ip netns add "${ns[1]}" && ip netns add "${ns[2]}" &&
    ip link add zsa$$ type veth peer name zsb$$ && ip link add zsc$$ type veth peer name zsd$$ &&
    ip link set zsa$$ netns "${ns[0]}" && ip link set zsc$$ netns "${ns[0]}" &&
    ip link set zsb$$ netns "${ns[1]}" && ip link set zsd$$ netns "${ns[2]}" &&
    ip -n "${ns[0]}" addr add $host_a/24 dev zsa$$ && ip -n "${ns[0]}" addr add $host_c/24 dev zsc$$ &&
    ip -n "${ns[1]}" addr add $member_b/24 dev zsb$$ && ip -n "${ns[2]}" addr add $member_c/24 dev zsd$$ &&
    for n in 0 1 2; do ip -n "${ns[$n]}" link set lo up || exit 1; done &&
    ip -n "${ns[0]}" link set zsa$$ up && ip -n "${ns[0]}" link set zsc$$ up &&
    ip -n "${ns[1]}" link set zsb$$ up && ip -n "${ns[2]}" link set zsd$$ up
} 2>"${copy_work[2]}/ip.err" || skip "cannot make network namespaces and veth pairs here: $(cat "${copy_work[2]}/ip.err")"

netem="off"
if [ "${SHARE_NETEM:-1}" != 0 ]; then
  if ip netns exec "${ns[0]}" tc qdisc add dev zsa$$ root netem loss 5% delay 50ms 2>"${copy_work[2]}/tc.err" &&
    ip netns exec "${ns[1]}" tc qdisc add dev zsb$$ root netem loss 5% delay 50ms 2>>"${copy_work[2]}/tc.err"; then
    netem="5 % loss, 50 ms delay each way"
  else
    echo "NOTE: no netem here ($(head -n1 "${copy_work[2]}/tc.err")): the link is clean"
  fi
fi

# ---- Two more X displays
start_displays

# ---- Helpers

right_click() { point_at "$1" "$2"; xdotool click 3; }
start_copy() {  # <n>
  use_copy "$1"
  start_game ip netns exec "${ns[$(($1 - 1))]}"
  win[$1]=$(wait_for_window) || exit 1
  focus_window "${win[$1]}"
  in_step
  wait_for_addline "Connected"
  wait_until "copy $1 does not draw the battlefield" battlefield_drawn
  cp now.ppm start.ppm
}
created_at_least() { [ "$(grep -ac 'Unit [0-9]* Created' Logs/log.txt)" -ge "$1" ]; }

# ---- The first two copies; the second joins

start_copy 1
start_copy 2
chat "/connect $host_a $member_b"
wait_for_addline "You are client #1"
wait_for_addline_re "^Joined the shared game at turn [0-9]+: [0-9]+ units$"
use_copy 1
wait_for_addline_re "^Player #1 joined the shared game at turn [0-9]+$"

# ---- Creatures on both sides: three each, in two groups facing each other.
mine1=("520 430" "560 470" "520 510")
mine2=("780 430" "740 470" "780 510")
for p in "${mine1[@]}"; do use_copy 1; point_at $p; xdotool key F2; done
for p in "${mine2[@]}"; do use_copy 2; point_at $p; xdotool key F2; done
for n in 1 2; do
  use_copy $n
  wait_until "copy $n does not make its three creatures" created_at_least 3
done

select_box() {  # <x1> <y1> <x2> <y2>: a box over own creatures
  point_at "$1" "$2"
  xdotool mousedown 1
  point_at $((($1 + $3) / 2)) $((($2 + $4) / 2))
  point_at "$3" "$4"
  xdotool mouseup 1
  in_step
}

# Both players select creatures and play: moves, a queued path, a cast, an
# altar. The second player's creature at the bottom of its group stays where
# F2 put it, so the first player can aim an attack at it.
start_time=$SECONDS
use_copy 1; select_box 480 390 600 550
use_copy 2; select_box 700 390 820 490
use_copy 1; right_click 600 600
use_copy 2; right_click 700 350
use_copy 1
xdotool keydown shift; right_click 640 650; right_click 560 680; xdotool keyup shift; in_step
use_copy 2; xdotool key F4; in_step   # a cast
# The altar: S and a click by the first player's first creature.
use_copy 1; xdotool key s; move_pointer 420 720; sleep 0.5; xdotool click 1; in_step
# Attacks, once the moves have ended: the first player's walkers on the
# standing creature (three on one: it dies), the second player's pair on the
# altar being built.
sleep 4
use_copy 1; select_box 480 560 700 720; right_click 780 510
use_copy 2; select_box 600 280 800 420; right_click 420 720
while ((SECONDS - start_time < play_seconds / 2)); do
  use_copy 1; in_step
  use_copy 2; in_step
  sleep 2
done

# ---- A third copy joins the game in progress.
start_copy 3
chat "/connect $host_c $member_c"
wait_for_addline_re "^Joined the shared game at turn [0-9]+: [0-9]+ units$"
# More play: a move in the second copy, a Delete in the first.
use_copy 2; right_click 640 300
use_copy 1; xdotool key Delete; in_step
while ((SECONDS - start_time < play_seconds)); do
  for n in 1 2 3; do use_copy $n; in_step; done
  sleep 2
done

# ---- Calm: everyone moves their units to bare ground and stops; the
# screenshots are taken once every copy has reported two more hashes.
use_copy 1; select_box 300 250 1000 800; right_click 400 300
use_copy 2; select_box 300 250 1000 800; right_click 900 300
for n in 1 2 3; do use_copy $n; point_at 200 900; xdotool click 1; in_step 200 900; done
last=$(last_turn 1)
for n in 1 2 3; do
  wait_until "copy $n reports no hash after turn $((last + 500))" reached_turn $n $((last + 500))
done
mkdir -p /tmp/zabu-e2e-shots
for n in 1 2 3; do
  use_copy $n
  in_step 200 900
  convert now.ppm "/tmp/zabu-e2e-shots/share-$n.png"
done

# ---- The same world: every turn two copies both reported has one hash.
for n in 2 3; do
  common=$(join <(hashes 1) <(hashes $n) | wc -l)
  differ=$(join <(hashes 1) <(hashes $n) | awk '$2 != $3' | wc -l)
  [ "$common" -ge 3 ] || fail "copy $n shares only $common hash turns with the first"
  [ "$differ" = 0 ] || fail "copy $n differs from the first at $differ of $common turns: $(join <(hashes 1) <(hashes $n) | awk '$2 != $3' | head -n3)"
  echo "copy $n: $common turns compared, all the same"
done
grep -aq "The game has diverged" "${copy_work[1]}/Logs/log.txt" && fail "the host saw a divergence"
# The battle was fought: strikes landed, and the first two copies, together
# from the start, computed the same strikes up to the last turn both reported.
common_turn=$(join <(hashes 1) <(hashes 2) | sort -n | tail -n1 | cut -d' ' -f1)
strikes_until() {  # <copy>: strikes logged before the common turn's hash
  awk -v t="World hash at turn $common_turn:" 'index($0, t) { exit } /inflige/ { n++ } END { print n + 0 }' \
    "${copy_work[$1]}/Logs/log.txt"
}
strikes1=$(strikes_until 1)
strikes2=$(strikes_until 2)
echo "strikes until turn $common_turn: first $strikes1, second $strikes2"
[ "$strikes1" -ge 1 ] || fail "no strike landed in the first copy"
[ "$strikes1" = "$strikes2" ] || fail "the first copy struck $strikes1 times, the second $strikes2"

# ---- The same places on the screens: the units (what differs from each
# copy's own empty battlefield) cover the same pixels in the first two copies.
for n in 1 2; do
  use_copy $n
  convert start.ppm now.ppm -compose difference -composite -crop 1000x540+140+260 +repage \
    -colorspace gray -threshold 12% "units.png"
done
both=$(convert "${copy_work[1]}/units.png" "${copy_work[2]}/units.png" -compose multiply -composite -format "%[fx:round(mean*w*h)]" info:)
one=$(convert "${copy_work[1]}/units.png" -format "%[fx:round(mean*w*h)]" info:)
two=$(convert "${copy_work[2]}/units.png" -format "%[fx:round(mean*w*h)]" info:)
echo "unit pixels: first $one, second $two, in both $both"
[ "$one" -ge 100 ] || fail "the first copy draws no units in the battlefield region ($one pixels)"
((both * 10 >= one * 8 && both * 10 >= two * 8)) || fail "the units are not at the same places (first $one, second $two, both $both pixels)"

for n in 3 2 1; do
  use_copy $n
  quit_with_escape "${win[$n]}"
  grep -q "^Zabu:" stderr && fail "copy $n showed an error"
done
echo "PASS: $name: three copies, one battle ($netem), the same hashes throughout, the same places on screen"
