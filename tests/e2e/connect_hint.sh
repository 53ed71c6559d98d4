#!/usr/bin/env bash
# End to end: "/connect" to an address where nobody answers. The copy runs in
# a network namespace of its own with only loopback up; its join request to
# 127.0.0.9 comes back to itself from 127.0.0.1, which is not the address it
# carries (127.0.0.2), so it is refused there and no client number ever
# comes. Within 10 s (the wait is bounded at 10 s) the console says, once, that the other copy did not
# answer and what to check. zabu-lite's joins are never answered at all: it
# has no such line, and the script is skipped for it.
#   connect_hint.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
[ "$name" = zabu ] || skip "zabu-lite's join is never answered: there is nothing to wait for"
can_isolate || skip "needs root and unshare to run the game in a network namespace of its own"

mkdir -p Logs
: >Logs/AddLine.txt
hint="No answer from 127.0.0.9 after 5 s: check the address, that the game runs there, and that UDP port 240 reaches it"

start_game_isolated
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step
wait_for_addline "Client added to cell 0"

xdotool key Return
xdotool type --delay 30 "/connect 127.0.0.9 127.0.0.2"
xdotool key Return
in_step
wait_for_addline "Joining 127.0.0.9 as 127.0.0.2 ..."
wait_for_addline "264 bytes sent to 127.0.0.9"
wait_limit=10 wait_for_addline "$hint"
[ "$(addline_count_re '^You are client #[1-9]')" = 0 ] || fail "a client number came after all"
# Said once.
in_step 700 700
[ "$(addline_count "$hint")" = 1 ] || fail "the hint came $(addline_count "$hint") times"

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name: a join nobody answered was explained on the console"
