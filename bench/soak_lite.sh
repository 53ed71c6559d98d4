#!/usr/bin/env bash
# Soak of the real zabu-lite under Xvfb, driven as a player would with
# xdotool: a few hundred creatures of both sides (zabu-lite's F2 picks the
# side at random), then for the given number of minutes (default 10) boxes of
# them are selected and sent at whatever stands elsewhere (an enemy under the
# pointer means an attack). No creatures are added after the start: the
# memory the program holds grows with what each frame draws (the driver's
# buffers), so a growing army would hide a leak behind honest growth.
# Every minute it prints the program's resident memory and the frame rate the
# interface wrote to the log. Verdict: no error box, resident memory at each
# minute after the first within 2% of the first's, a clean exit on Escape.
# Run by hand, from the project:
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/soak_lite.sh build/game [minutes]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
game=$(cd "${1:-build/game}" && pwd)
minutes=${2:-10}
source "$root/tests/e2e/game.bash" "$game/zabu-lite" "$game"

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0; }
last_fps() { grep -a "Debug: Frame rate: " Logs/log.txt | tail -n1 | grep -o '[0-9]* FPS' || echo "-"; }

start_game
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step
wait_until "the battlefield is not drawn" battlefield_drawn

# The army: a grid over the middle of the screen, one creature per point.
# F2 makes it at the ground point of the last frame: a short pause after each
# move, and the game caught up after each row.
made=0
for y in $(seq 260 40 740); do
  for x in $(seq 280 40 1000); do
    move_pointer "$x" "$y"
    sleep 0.15
    xdotool key F2
    made=$((made + 1))
  done
  in_step 1200 980
done
echo "army: $made creatures asked for"

# One round of play: a box somewhere, a right click somewhere else.
play_round() {
  local x1=$((200 + RANDOM % 700)) y1=$((200 + RANDOM % 450))
  move_pointer "$x1" "$y1"
  xdotool mousedown 1
  move_pointer $((x1 + 60)) $((y1 + 60))
  move_pointer $((x1 + 140)) $((y1 + 120))
  xdotool mouseup 1
  move_pointer $((200 + RANDOM % 880)) $((200 + RANDOM % 600))
  xdotool click 3
}

printf '%-7s %-10s %-10s\n' minute rss_kb frame_rate
first=0
status=0
for minute in $(seq 1 "$minutes"); do
  end=$((SECONDS + 60))
  while ((SECONDS < end)); do
    running || fail "the program ended during minute $minute"
    play_round
    in_step 1200 980
  done
  rss=$(rss_kb)
  printf '%-7s %-10s %-10s\n' "$minute" "$rss" "$(last_fps)"
  if [ "$minute" = 1 ]; then
    first=$rss
  elif (( rss * 100 > first * 102 || rss * 100 < first * 98 )); then
    echo "memory left 2% of minute 1's ($first kB) in minute $minute"
    status=1
  fi
done

grep -q "^Zabu:" stderr && fail "an error was shown: $(grep '^Zabu:' stderr | head -3)"
quit_with_escape "$win"
echo "frame-rate lines in the log: $(grep -ac 'Debug: Frame rate: ' Logs/log.txt)"
if [ $status -eq 0 ]; then echo "SOAK PASSED"; else echo "SOAK FAILED"; fi
exit $status
