#!/usr/bin/env bash
# End to end: the game's own interface as a player meets it. The welcome text
# on the console after start-up, and the error of a script that fails while
# the interface loads; Enter, "hello", Enter puts the chat line on
# the console (zabu: "Player #0 says : hello" back from its own server;
# zabu-lite: the text itself, nothing sent); a malformed /connect shows the
# usage line; selecting a creature fills the unit panel; F1 reloads the
# interface and the HUD is back (zabu; zabu-lite keeps it). Lines are checked
# on the screen by pixels and in what "AddLine" received (the console script
# records it when Logs/AddLine.txt exists at start-up).
#   hud.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
mkdir -p Logs
: >Logs/AddLine.txt
# A script that fails while the interface loads: its error must reach the
# console although the first load's log lines are not forwarded.
echo "error('broken on purpose')" >Interface/Broken.lua
sed -i 's|<Frame name="LoadReport"|<Include lua="Interface/Broken.lua"/>\n  &|' Interface/Interface.xml
grep -q 'Broken.lua' Interface/Interface.xml || fail "could not add the broken script"

console=900x280+10+10        # the console's twelve lines, upper left
panel=460x220+410+790        # the unit panel, bottom middle
fps=140x26+1140+8            # the frame rate, upper right

# White text pixels (the console, the panel and the HUD draw white on dark).
white_pixels() { count_pixels "$1" "$2" 85-100 85-100 85-100; }
screen_white() {  # <region> <op> <n>
  shot "$work/now.ppm" || return 1
  seen="$(white_pixels "$work/now.ppm" "$1") white pixels"
  [ "${seen%% *}" "$2" "$3" ]
}
# Pixels of the panel's lit HP segments (their bright upper half; the grass
# is darker), and of its dark background (no grass pixel is that dark and grey).
green_pixels() { count_pixels "$1" "$2" 25-65 65-100 20-60; }
dark_pixels() { count_pixels "$1" "$2" 5-22 5-22 5-24; }
screen_green() {  # <region> <op> <n>
  shot "$work/now.ppm" || return 1
  seen="$(green_pixels "$work/now.ppm" "$1") green pixels"
  [ "${seen%% *}" "$2" "$3" ]
}

start_game
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step
wait_until "the battlefield is not drawn" battlefield_drawn

# The welcome text reached the console script and is drawn.
wait_for_addline "Welcome to Project Tavrin - Zabu"
wait_for_addline "Enjoy !"
wait_until "no console text on the screen" screen_white $console -ge 1500
wait_until "no frame rate on the screen" screen_white $fps -ge 20
wait_for_addline "Error: Interface/Broken.lua:1: broken on purpose"
other_errors() { grep -a "Error" Logs/log.txt | grep -v "broken on purpose"; }
other_errors >/dev/null && fail "the interface logged an error: $(other_errors | head -3)"

# Chat: a line of its own on the console.
shot before_chat.ppm
xdotool key Return
xdotool type --delay 40 "hello"
xdotool key Return
in_step
if [ "$name" = zabu ]; then chat_line="Player #0 says : hello"; else chat_line="hello"; fi
wait_for_addline "$chat_line"
# The chat line is drawn in the console's first free row or scrolls the rest:
# the console region changes.
wait_until "the chat line is not drawn" screen_changed_from before_chat.ppm $console -ge 150

# A /connect without two addresses sends nothing and shows the usage.
xdotool key Return
xdotool type --delay 40 "/connect 10.0.0"
xdotool key Return
in_step
wait_for_addline "Usage: /connect <ip_server> <ip_self>, two dotted IPv4 addresses, e.g. /connect 192.168.0.2 192.168.0.3"

# A creature, selected: the unit panel with its green HP bar.
[ "$(dark_pixels now.ppm $panel)" -lt 500 ] || fail "a unit panel before anything is selected"
point_at 640 480
xdotool key F2
in_step
[ "$name" = zabu ] && wait_for_log "no creature made" 'Debug: Unit [0-9]* Created at position : '
creature_drawn() { screen_changed_from before_chat.ppm 40x40+620+460 -ge 40; }
wait_until "the creature is not drawn" creature_drawn
point_at 640 480
xdotool click 1
in_step
wait_until "the unit panel shows no HP bar" screen_green $panel -ge 1000
[ "$(dark_pixels now.ppm $panel)" -ge 30000 ] || fail "the unit panel has no background"
wait_until "the unit panel shows no text" screen_white $panel -ge 300
cp now.ppm shot_panel.ppm

# F1: the interface again from its files; the HUD is back.
xdotool key F1
in_step
if [ "$name" = zabu ]; then
  wait_for_log "no second load" 'Debug: Interface Loaded' 2
fi
wait_until "no frame rate after F1" screen_white $fps -ge 20
wait_until "no unit panel after F1" screen_green $panel -ge 1000
if [ "$name" = zabu ]; then
  # Forwarded as it happens on a reload, and not a second time from the log.
  wait_for_addline "Error: Interface/Broken.lua:1: broken on purpose" 2
  [ "$(addline_count "Error: Interface/Broken.lua:1: broken on purpose")" = 2 ] || fail "the load error was shown twice in one load"
fi
other_errors >/dev/null && fail "the interface logged an error: $(other_errors | head -3)"

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name showed the console, the chat line, the usage line, the unit panel, and the HUD after F1"
