#!/usr/bin/env bash
# End to end: the real program loads a small test interface from
# "Interface/Interface.xml" (a dark panel with a text, and handlers that write
# what they get into a file through the script io library): console lines
# reach "AddLine", typed characters reach "OnKeyDown" (control characters
# with Ctrl among them), selecting a creature
# reaches "OnEvent" (not in zabu-lite), and F1
# reloads the interface (not in zabu-lite). Checks the record, the log and a
# screenshot.
#   interface.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"

mkdir -p Interface
cat >Interface/Record.lua <<'EOF'
-- Appends one line per call to e2e-record.txt.
local out = io.open("e2e-record.txt", "a")
function Record(text) out:write(text, "\n") out:flush() end
function AddLine(text) Record("line " .. text) end
EOF
cat >Interface/Interface.xml <<'EOF'
<Ui>
  <Include lua="Interface/Record.lua"/>
  <Frame name="Panel" width="500" height="250" EnableKeyboard="true">
    <Anchor point="TOPLEFT" relativePoint="TOPLEFT" x="0" y="0"/>
    <FontString name="Label" text="Test interface">
      <Anchor point="CENTER" relativePoint="CENTER"/>
    </FontString>
    <Scripts>
      <OnLoad>Record("loaded")</OnLoad>
      <OnKeyDown>Record("key " .. arg1)</OnKeyDown>
      <OnEvent>Record("event " .. event .. " " .. GetNbUnitSelect())</OnEvent>
    </Scripts>
  </Frame>
</Ui>
EOF

record_count() {
  local n
  n=$(grep -acxF -- "$1" e2e-record.txt 2>/dev/null)
  echo "${n:-0}"
}
record_has() {  # <exact line> [count]
  seen="$(record_count "$1") lines '$1'"
  [ "${seen%% *}" -ge "${2:-1}" ]
}
wait_for_record() { wait_until "the interface did not record '$1'" record_has "$@"; }

start_game
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step

wait_for_record "loaded"
wait_for_log "no load report" 'Debug: Interface Loaded'
# The welcome text is written after the load, so it reaches "AddLine"; log
# lines do too, except in zabu-lite.
wait_for_record "line Welcome to Project Tavrin - Zabu"
wait_for_record "line Enjoy !"
if [ "$name" = zabu ]; then
  wait_for_record "line -Interface : 1600x1200"
else
  [ "$(record_count 'line -Interface : 1600x1200')" = 0 ] || fail "zabu-lite forwarded a log line"
fi

# The panel: 500 x 250 interface units at the top left, 400 x 200 pixels on
# the 1280 x 1024 screen, drawn dark grey (0.1) over the grass.
panel_drawn() {
  shot now.ppm || return 1
  seen="$(count_pixels now.ppm 300x60+20+130 3-15 3-15 3-15) dark grey pixels"
  [ "${seen%% *}" -ge 15000 ]
}
wait_until "the panel is not drawn" panel_drawn
# The label's white text near the panel's centre.
[ "$(count_pixels now.ppm 200x40+100+80 90-100 90-100 90-100)" -ge 20 ] || fail "the label is not drawn"

# Typed characters: text input for the letters, key-down for Enter and Backspace.
xdotool type --delay 50 "hi"
xdotool key Return BackSpace
in_step
for code in 104 105 13 8; do wait_for_record "key $code"; done
# Control characters, as the keys report them with Ctrl: Ctrl+V 22, Ctrl+A 1,
# Ctrl+Backspace 127; not the letters themselves.
xdotool key ctrl+v ctrl+a ctrl+BackSpace
in_step
for code in 22 1 127; do wait_for_record "key $code"; done
[ "$(record_count 'key 118')" = 0 ] || fail "Ctrl+V also typed a 'v'"

# A creature made with F2 and clicked: the selection is cleared, then the
# creature added, and each change reaches "OnEvent".
point_at 640 480
xdotool key F2
in_step
[ "$name" = zabu ] && wait_for_log "no creature made" 'Debug: Unit [0-9]* Created at position : '
point_at 640 480
xdotool click 1
in_step
if [ "$name" = zabu ]; then
  wait_for_record "event 1 0"
  wait_for_record "event 1 1"
  # F1: a fresh script state loads the interface again.
  xdotool key F1
  in_step
  wait_for_record "loaded" 2
  wait_for_log "no second load" 'Debug: Interface Loaded' 2
  xdotool type "i"
  in_step
  # One state's handler per key: the reloaded interface records it once.
  wait_for_record "key 105" 2
  [ "$(record_count 'key 105')" = 2 ] || fail "a key reached more than one script state"
else
  [ "$(record_count 'event 1 0')" = 0 ] || fail "zabu-lite delivered an event"
  xdotool key F1
  in_step
  [ "$(record_count 'loaded')" = 1 ] || fail "F1 reloaded the interface in zabu-lite"
fi

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name loaded the test interface, delivered keys and events, reloaded on F1"
