#!/usr/bin/env bash
# End to end: a shared game of real zabu copies that a hostile party cannot
# break. Four hosts in network namespaces, each joined to the host's by a
# veth pair: the host copy (A), a member copy (B) that plays on, a third copy
# (D) that joins and then stops dead (SIGSTOP), and an attacker (C) running
# net_probe (ZABU_NET_PROBE). The attacks, one after another:
#   - Hellos from a client that never answers the Challenge: the host sends it
#     less than it sent (and never the world);
#   - 5,000 junk datagrams a second for 10 s: the host mutes the source and the
#     member stays in;
#   - datagrams forged in the host's name (sent from the host's address) to
#     the member: Refuse, End, Turns of creations, a future world, a Dropped:
#     the member ignores them all;
#   - a member that stops running: dropped after a few seconds, every console
#     says so, and the game runs on.
# At the end the host and the member have logged the same world hashes at
# every turn both reported.
# zabu-lite has no shared game: it is skipped.
#   hostile.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
[ "$name" = zabu ] || { echo "SKIP ($name): zabu-lite has no shared game"; exit 77; }

skip() {
  echo "SKIP ($name): $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces (ip netns) and bind port 240"
command -v ip >/dev/null || skip "needs iproute2's ip for network namespaces"
probe=${ZABU_NET_PROBE:-}
[ -x "$probe" ] || skip "needs net_probe (ZABU_NET_PROBE)"

# The host's address on each link, and the other end's.
host_b=10.242.1.1 member_b=10.242.1.2
host_c=10.242.2.1 attacker_c=10.242.2.2
host_d=10.242.3.1 member_d=10.242.3.2
ns=(zabu-xa-$$ zabu-xb-$$ zabu-xc-$$ zabu-xd-$$)
made_netns=""

# Copy 1 is the host, 2 the member, 3 the copy that stops.
source "$(dirname "$0")/copies.bash" 3
fail() {
  echo "FAIL ($name): $*" >&2
  save_copy
  local n w
  for n in 1 2 3; do
    w=${copy_work[$n]}
    echo "=== copy $n" >&2
    [ -f "$w/Logs/AddLine.txt" ] && { echo "--- console record (last 25 lines)"; grep -av 'bytes sent' "$w/Logs/AddLine.txt" | tail -n 25; } >&2
    [ -f "$w/Logs/log.txt" ] && { echo "--- hashes"; grep -a 'World hash' "$w/Logs/log.txt" | tail -n 6; } >&2
    [ -s "$w/stderr" ] && { echo "--- stderr"; cat "$w/stderr"; } >&2
  done
  exit 1
}

# ---- The hosts
made_netns=yes
# In a subshell: a step that fails ends the set-up only, and the test skips.
(
  for n in 0 1 2 3; do ip netns add "${ns[$n]}" || exit 1; done
  k=1
  for pair in "$host_b $member_b" "$host_c $attacker_c" "$host_d $member_d"; do
    set -- $pair
    ip link add zx$k$$ type veth peer name zy$k$$ &&
      ip link set zx$k$$ netns "${ns[0]}" && ip link set zy$k$$ netns "${ns[$k]}" &&
      ip -n "${ns[0]}" addr add "$1/24" dev zx$k$$ && ip -n "${ns[$k]}" addr add "$2/24" dev zy$k$$ &&
      ip -n "${ns[0]}" link set zx$k$$ up && ip -n "${ns[$k]}" link set zy$k$$ up || exit 1
    k=$((k + 1))
  done
  for n in 0 1 2 3; do ip -n "${ns[$n]}" link set lo up || exit 1; done
) 2>"${copy_work[2]}/ip.err" || skip "cannot make network namespaces and veth pairs here: $(cat "${copy_work[2]}/ip.err")"

# ---- Two more X displays and game folders
start_displays

start_copy() {  # <copy> <namespace index>
  use_copy "$1"
  start_game ip netns exec "${ns[$2]}"
  win[$1]=$(wait_for_window) || exit 1
  focus_window "${win[$1]}"
  in_step
  wait_for_addline "Connected"
}
created() { grep -ac 'Unit [0-9]* Created' "${copy_work[$1]}/Logs/log.txt"; }
probe_in() {  # <namespace index> <args...>: net_probe there, in the host's game folder (it knows the data)
  local n=$1
  shift
  (cd "${copy_work[1]}" && ip netns exec "${ns[$n]}" "$probe" "$@")
}
field() {  # <probe line> <word before the number>: "sent 3 datagrams, 204 bytes" -> the bytes
  echo "$1" | grep -oE "$2 [0-9]+ datagrams, [0-9]+ bytes" | grep -oE '[0-9]+ bytes' | cut -d' ' -f1
}

# ---- The host and its member
start_copy 1 0
start_copy 2 1
chat "/connect $host_b $member_b"
wait_for_addline_re "^Joined the shared game at turn [0-9]+: [0-9]+ units$"
use_copy 1
wait_for_addline_re "^Player #1 joined the shared game at turn [0-9]+$"
point_at 600 500; xdotool key F2; in_step
use_copy 2
point_at 700 500; xdotool key F2; in_step

# ---- Hellos that never answer the Challenge: less back than sent
line=$(probe_in 2 hello "$host_c" "$attacker_c" 4) || fail "net_probe hello failed"
echo "$line"
in=$(field "$line" sent)
out=$(field "$line" received)
[ -n "$in" ] && [ -n "$out" ] || fail "cannot read the probe's figures: $line"
((in > 1000)) || fail "the probe sent only $in bytes"
((out <= in)) || fail "an unproved address got $out bytes for $in"
use_copy 1
addline_has_re "^Player #2 joins the shared game" && fail "the host sent its world to an unproved address"

# ---- Junk: 5,000 datagrams a second for 10 s
before=$(last_turn 1)
line=$(probe_in 2 junk "$host_c" 10 5000) || fail "net_probe junk failed"
echo "$line"
grep -aq "Muted $attacker_c for 10 s" "${copy_work[1]}/Logs/log.txt" || fail "the host never muted the flood"
use_copy 2
addline_has_re "dropped" && fail "the member was dropped during the flood"
use_copy 1
wait_until "the host stopped running turns after the flood" reached_turn 1 $((before + 500))

# ---- Datagrams forged in the host's name, from the host's own address
made=$(created 2)
line=$(probe_in 0 forge "$member_b" 200) || fail "net_probe forge failed"
echo "$line"
use_copy 2
in_step
sleep 1
addline_has_re "^The host (has left|dropped this copy)" && fail "a forged datagram made the member leave"
addline_has_re "^The host's unit and ability definitions differ" && fail "a forged Refuse was taken"
[ "$(created 2)" = "$made" ] || fail "forged turns created units in the member ($made before, $(created 2) after)"

# ---- A member that stops running: dropped, and the game runs on (the
# attacker holds slot 2 of the host's table: this copy is player #3)
start_copy 3 3
chat "/connect $host_d $member_d"
wait_for_addline_re "^Joined the shared game at turn [0-9]+: [0-9]+ units$"
use_copy 1
wait_for_addline_re "^Player #3 joined the shared game at turn [0-9]+$"
kill -STOP "${copy_pid[3]}"
stopped=$SECONDS
wait_for_addline "Player #3 fell behind: dropped from the shared game"
held=$((SECONDS - stopped))
use_copy 2
wait_for_addline "Player #3 fell behind: dropped from the shared game"
echo "the stopped member was dropped after about $held s"
((held <= 15)) || fail "the stopped member held the game $held s"
kill -CONT "${copy_pid[3]}"
use_copy 3
wait_for_addline_re "^The host dropped this copy from the shared game \(it fell behind\)|^The host is silent"

# ---- The same world for the host and its member
last=$(last_turn 1)
wait_until "the member reports no hash after turn $((last + 250))" reached_turn 2 $((last + 250))
common=$(join <(hashes 1) <(hashes 2) | wc -l)
differ=$(join <(hashes 1) <(hashes 2) | awk '$2 != $3' | wc -l)
[ "$common" -ge 3 ] || fail "the member shares only $common hash turns with the host"
[ "$differ" = 0 ] || fail "the member differs from the host at $differ of $common turns"
echo "host and member: $common turns compared, all the same"

for n in 3 2 1; do
  use_copy $n
  quit_with_escape "${win[$n]}"
  grep -q "^Zabu:" stderr && fail "copy $n showed an error"
done
echo "PASS: $name: unproved Hellos ($in bytes in, $out out), 5,000 junk datagrams a second, forged host datagrams and a stopped member: the game held"
