#!/usr/bin/env bash
# End to end: two copies of the real program on two hosts, joined over the
# network as two players would. The hosts are two network namespaces joined by
# a veth pair (needs root and iproute2's ip); each copy runs inside its own
# namespace, in its own copy of the game folder, on its own X display (the
# caller's for the first, a second Xvfb for the second), and binds UDP port
# 240 there. Both use the shipped interface; what its AddLine receives is
# recorded in Logs/AddLine.txt.
#
# zabu: the second copy types "/connect <first> <second>" in the chat box and
# is told it is client #1 (recorded and drawn); chat typed in either copy
# reaches both consoles with the speaker's number (the first copy says
# "Player #1 joined from <second>", and "Player #1 left" when it goes); F2 in either copy makes the
# unit in both worlds, owned by the player who pressed it; Escape in the
# second copy frees its slot in the first copy's client table and ends the
# second copy with status 0.
# zabu-lite: its join goes out in its own format and is not answered, its chat
# and F2 stay local: the other copy sees nothing of them.
#
# Screenshots of both copies, taken before the second copy leaves, are kept
# as /tmp/zabu-e2e-shots/join-<program>-first.png and -second.png.
#   join.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"

first_ip=10.240.0.1
second_ip=10.240.0.2
# Names unique to this run; the namespaces are deleted by the cleanup trap
# (deleting a namespace deletes the veth end in it, and with it the pair).
ns1=zabu-ja-$$
ns2=zabu-jb-$$
veth1=zja$$
veth2=zjb$$
made_netns=""
xvfb_pid=""

# ---- Two copies: game.bash's helpers act on "the" copy ($work, $pid, the X
# display, the pointer); use_copy switches all of that between the two.
declare -A copy_work copy_pid copy_display copy_px copy_py copy_label
copy_label[1]=first
copy_label[2]=second
copy_work[1]=$work
copy_work[2]=$(mktemp -d /tmp/zabu-e2e-XXXXXX)
copy_display[1]=${DISPLAY:-}
current=1

save_copy() {
  copy_pid[$current]=$pid
  copy_px[$current]=$pointer_x
  copy_py[$current]=$pointer_y
}
use_copy() {  # <1|2>
  save_copy
  current=$1
  work=${copy_work[$1]}
  pid=${copy_pid[$1]:-}
  pointer_x=${copy_px[$1]:--1000}
  pointer_y=${copy_py[$1]:--1000}
  export DISPLAY=${copy_display[$1]:-}
  cd "$work" || exit 1
}

# Replaces game.bash's cleanup: both programs, the second X server, the
# namespaces and both folders. Kills only what this script started.
cleanup() {
  save_copy
  local n
  for n in 1 2; do
    [ -n "${copy_pid[$n]:-}" ] && kill "${copy_pid[$n]}" 2>/dev/null
  done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ -n "$made_netns" ]; then
    ip netns del "$ns1" 2>/dev/null
    ip netns del "$ns2" 2>/dev/null
    # Only still there when setting up failed before it was moved.
    ip link del "$veth1" 2>/dev/null
  fi
  cd /
  rm -rf "${copy_work[1]}" "${copy_work[2]}"
}

# Replaces game.bash's fail: tells about both copies.
fail() {
  echo "FAIL ($name): $*" >&2
  save_copy
  local n w keep
  for n in 1 2; do
    w=${copy_work[$n]}
    echo "=== ${copy_label[$n]} copy" >&2
    if [ -f "$w/now.ppm" ]; then
      mkdir -p /tmp/zabu-e2e-shots
      keep="/tmp/zabu-e2e-shots/failed-join-$name-${copy_label[$n]}.png"
      convert "$w/now.ppm" "$keep" 2>/dev/null && echo "last screenshot: $keep" >&2
    fi
    [ -f "$w/Logs/AddLine.txt" ] && { echo "--- AddLine record (last 40 lines)"; tail -n 40 "$w/Logs/AddLine.txt"; } >&2
    [ -s "$w/stderr" ] && { echo "--- stderr"; cat "$w/stderr"; } >&2
  done
  exit 1
}

# ---- The two hosts

# Without root or namespaces (a chroot or container without the rights) the
# test cannot run at all: it says why and is reported skipped (status 77), as
# the network unit test on two hosts is; CI runs it as root on a full system.
skip() {
  echo "SKIP ($name): $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces (ip netns) and bind port 240"
command -v ip >/dev/null || skip "needs iproute2's ip for network namespaces"
made_netns=yes
{
  ip netns add "$ns1" && ip netns add "$ns2" &&
    ip link add "$veth1" type veth peer name "$veth2" &&
    ip link set "$veth1" netns "$ns1" && ip link set "$veth2" netns "$ns2" &&
    ip -n "$ns1" addr add "$first_ip/24" dev "$veth1" &&
    ip -n "$ns2" addr add "$second_ip/24" dev "$veth2" &&
    # Each copy is also its own server at 127.0.0.1.
    ip -n "$ns1" link set lo up && ip -n "$ns2" link set lo up &&
    ip -n "$ns1" link set "$veth1" up && ip -n "$ns2" link set "$veth2" up
} 2>"${copy_work[2]}/ip.err" ||
  skip "cannot make network namespaces and a veth pair here: $(cat "${copy_work[2]}/ip.err")"

# ---- The second X display. A client inside a namespace reaches an X server
# through its socket file in /tmp/.X11-unix (abstract sockets belong to a
# network namespace), so both displays work from inside.
x2=$(mktemp -d /tmp/zabu-e2e-x-XXXXXX)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$x2/display" 2>"$x2/log" &
xvfb_pid=$!
end=$((SECONDS + wait_limit))
until [ -s "$x2/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || fail "the second X server ended: $(cat "$x2/log")"
  ((SECONDS < end)) || fail "the second X server did not start within $wait_limit s"
  sleep 0.1
done
copy_display[2]=:$(head -n1 "$x2/display")
rm -rf "$x2"

cp -r "$game/." "${copy_work[2]}/"
cp "$prog" "${copy_work[2]}/"
for n in 1 2; do
  mkdir -p "${copy_work[$n]}/Logs"
  : >"${copy_work[$n]}/Logs/AddLine.txt"
done

# ---- Helpers for this test

ns_of() { [ "$1" = 1 ] && echo "$ns1" || echo "$ns2"; }

# chat <text>: the player opens the chat box, types, and sends.
chat() {
  xdotool key Return
  xdotool type --delay 30 "$1"
  xdotool key Return
  in_step
}

# A unit made by F2 at (x, y) is drawn there: the 40 x 40 square around the
# point changed from the reference screenshot (the pointer is away from it).
unit_drawn() {  # <reference> <x> <y>
  screen_changed_from "$1" "40x40+$(($2 - 20))+$(($3 - 20))" -ge 40
}
# Nothing drawn there (checked once, after in_step: the copy has drawn frames
# since whatever could have put it there).
no_unit_drawn() {  # <reference> <x> <y>
  shot now.ppm || return 1
  local n
  n=$(changed_pixels "$1" now.ppm "40x40+$(($2 - 20))+$(($3 - 20))")
  [ "$n" -lt 40 ] || fail "the ${copy_label[$current]} copy drew something at $2,$3 ($n changed pixels)"
}

expect_side() {  # <x> <y> <own|enemy>
  point_at "$1" "$2"
  side=""
  cursor_side now.ppm "$1" "$2" ||
    wait_until "the cursor over $1,$2 shows no unit in the ${copy_label[$current]} copy" screen_cursor_side "$1" "$2"
  [ "$side" = "$3" ] || fail "the unit at $1,$2 is the ${copy_label[$current]} copy's $side, expected $3"
}

# Lines of the record that report a datagram sent (to anywhere).
sends() { addline_count_re '^[0-9]+ bytes sent to '; }

# The client line of the HUD, upper right under the frame rate.
hud_client=260x26+1010+28
hud_client_drawn() {  # <reference>
  screen_changed_from "$1" "$hud_client" -ge 80
}

# ---- Both copies start, each in its namespace

for n in 1 2; do
  use_copy $n
  start_game ip netns exec "$(ns_of $n)"
  win[$n]=$(wait_for_window) || exit 1
  focus_window "${win[$n]}"
  in_step
  # The endpoint is up (the second copy's join is sent once and never repeated).
  wait_for_addline "Connected"
  [ "$name" = zabu ] && wait_for_addline "Client added to cell 0"
  # The reference for what F2 and the HUD change: the battlefield without
  # units, the pointer parked by in_step.
  wait_until "the ${copy_label[$n]} copy does not draw the battlefield" battlefield_drawn
  cp now.ppm start.ppm
done

# ---- The second copy joins the first

use_copy 2
sends_before=$(sends)
chat "/connect $first_ip $second_ip"
wait_for_addline "Joining $first_ip as $second_ip ..."
if [ "$name" = zabu ]; then
  wait_for_addline "264 bytes sent to $first_ip"
  # The first copy puts it into slot 1 and tells it so.
  use_copy 1
  wait_for_addline_re "^New client : time = [0-9].* team = 2 race = 1 p = 0 s = 0 IP = ${second_ip//./\\.}\$"
  wait_for_addline "Client added to cell 1"
  wait_for_addline "Player #1 joined from $second_ip"
  wait_for_addline "8 bytes sent to $second_ip"
  use_copy 2
  wait_for_addline "You are client #1"
  wait_until "'You are client #1' is not drawn at the upper right" hud_client_drawn start.ppm
else
  # zabu-lite's join request is 268 bytes long; nothing answers it.
  wait_for_addline "268 bytes sent to $first_ip"
  [ "$(sends)" = $((sends_before + 1)) ] || fail "the join sent more than one datagram"
  # The first copy takes it into its table, and says so in words.
  use_copy 1
  wait_for_addline "A player joined from $second_ip"
  use_copy 2
fi

# ---- F2 in either copy: the unit under that copy's pointer. Both cameras
# start at the same place and neither scrolls (the pointer keeps away from
# the screen edges), so a unit made at a ground point shows at the same
# screen spot in both copies.
spot2=(640 480)   # made by the second copy
spot1=(760 560)   # made by the first copy

use_copy 2
point_at "${spot2[@]}"
xdotool key F2
in_step
wait_until "the second copy does not draw the unit it made" unit_drawn start.ppm "${spot2[@]}"
use_copy 1
in_step
if [ "$name" = zabu ]; then
  wait_until "the unit the second copy made is not drawn in the first" unit_drawn start.ppm "${spot2[@]}"
else
  no_unit_drawn start.ppm "${spot2[@]}"
fi

use_copy 1
point_at "${spot1[@]}"
xdotool key F2
in_step
wait_until "the first copy does not draw the unit it made" unit_drawn start.ppm "${spot1[@]}"
use_copy 2
in_step
if [ "$name" = zabu ]; then
  wait_until "the unit the first copy made is not drawn in the second" unit_drawn start.ppm "${spot1[@]}"
  # The first copy's creation line numbers its unit 1: its own world already
  # held the second copy's unit when F2 was pressed there.
  use_copy 1
  wait_for_addline_re "^Unit 1 Created at position : [0-9]+ [0-9]+\$"
  use_copy 2
  wait_for_addline_re "^Unit 0 Created at position : [0-9]+ [0-9]+\$"
  # Same units, same owners in both worlds: each player's own unit is
  # theirs (cyan) and the other's is an enemy (red) in both copies.
  expect_side "${spot2[@]}" own
  expect_side "${spot1[@]}" enemy
  use_copy 1
  expect_side "${spot1[@]}" own
  expect_side "${spot2[@]}" enemy
else
  no_unit_drawn start.ppm "${spot1[@]}"
fi

# ---- Chat typed in either copy

use_copy 2
sends_before=$(sends)
chat "hello from two"
use_copy 1
chat "hi from one"
if [ "$name" = zabu ]; then
  # Through the first copy's table: the speaker's client number in both.
  for n in 1 2; do
    use_copy $n
    wait_for_addline "Player #1 says : hello from two"
    wait_for_addline "Player #0 says : hi from one"
  done
  # The first copy relays to the second one too.
  use_copy 1
  wait_for_addline "264 bytes sent to $second_ip" 2
else
  # zabu-lite shows its own chat as it is, sends nothing, and the other copy
  # gets nothing: both copies have handled their chat when this is checked.
  use_copy 2
  wait_for_addline "hello from two"
  [ "$(sends)" = "$sends_before" ] || fail "the second copy sent a datagram for its chat"
  use_copy 1
  wait_for_addline "hi from one"
  for n in 1 2; do
    use_copy $n
    in_step
    [ "$(addline_count_re 'says : ')" = 0 ] || fail "a chat line with a speaker in the ${copy_label[$n]} copy"
  done
  use_copy 1
  [ "$(addline_count "hello from two")" = 0 ] || fail "the second copy's chat reached the first"
  use_copy 2
  [ "$(addline_count "hi from one")" = 0 ] || fail "the first copy's chat reached the second"
fi

# ---- Screenshots of both, kept for whoever looks at the run

mkdir -p /tmp/zabu-e2e-shots
for n in 1 2; do
  use_copy $n
  in_step
  convert now.ppm "/tmp/zabu-e2e-shots/join-$name-${copy_label[$n]}.png"
done

# Each line once: no copy was served twice, and only the joined one was told a number.
use_copy 1
[ "$(addline_count_re '^You are client #')" = 0 ] || fail "the first copy was told a client number"
if [ "$name" = zabu ]; then
  for n in 1 2; do
    use_copy $n
    for line in "Player #1 says : hello from two" "Player #0 says : hi from one"; do
      [ "$(addline_count "$line")" = 1 ] || fail "'$line' $(addline_count "$line") times in the ${copy_label[$n]} copy"
    done
  done
  use_copy 2
  [ "$(addline_count 'You are client #1')" = 1 ] || fail "'You are client #1' more than once"
else
  use_copy 2
  [ "$(addline_count_re '^You are client #')" = 0 ] || fail "zabu-lite's second copy was told a client number"
fi

# ---- Escape in the second copy: it leaves and ends

use_copy 1
relays_to_second=$(addline_count "264 bytes sent to $second_ip")
use_copy 2
quit_with_escape "${win[2]}"
grep -q "^Zabu:" stderr && fail "the second copy showed an error"
[ "$(addline_count "Connection closed")" = 1 ] || fail "the second copy did not close its endpoint"
if [ "$name" = zabu ]; then
  [ "$(addline_count "260 bytes sent to $first_ip")" = 1 ] || fail "the second copy sent no leave request"
  # Its slot in the first copy's table is freed: the line gives the time of
  # day as a fraction of a day (exponent form in the first 8.64 s after
  # midnight). It was the last slot, so no other client moves.
  use_copy 1
  wait_for_addline_re '^Client time (0|0\.[0-9]+|[1-9](\.[0-9]+)?e-0[5-9]) destroyed$'
  wait_for_addline "Player #1 left"
  [ "$(addline_count_re '^Client [0-9]+ moved to ')" = 0 ] || fail "a client moved after the last one left"
  # Relays go to the first copy alone now.
  chat "bye from one"
  wait_for_addline "Player #0 says : bye from one"
  [ "$(addline_count "264 bytes sent to $second_ip")" = "$relays_to_second" ] ||
    fail "the first copy still relays to the second after it left"
else
  # No leave request in zabu-lite: nothing is removed.
  use_copy 1
  in_step
  [ "$(addline_count_re ' destroyed$')" = 0 ] || fail "zabu-lite removed a client"
fi

quit_with_escape "${win[1]}"
grep -q "^Zabu:" stderr && fail "the first copy showed an error"
if [ "$name" = zabu ]; then
  echo "PASS: $name: joined as client #1 over the network, chat and units in both copies, slot freed on Escape"
else
  echo "PASS: $name: join sent and not answered, chat and units stayed local, both ended on Escape"
fi
