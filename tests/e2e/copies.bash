# Shared by the end-to-end scripts that play several copies at once, each on
# a host of its own (a network namespace) and an X display of its own
# (sourced after game.bash, not a test itself): game.bash's helpers act on
# "the" copy, use_copy switches between them; more X displays and game
# folders; the chat box; the world hashes a copy logged.
#   source copies.bash <number of copies>
# The script names its network namespaces in ns and sets made_netns once it
# starts making them: the cleanup deletes them.
copies=$1
declare -A copy_work copy_pid copy_display copy_px copy_py
copy_work[1]=$work
copy_display[1]=${DISPLAY:-}
for ((n = 2; n <= copies; n++)); do copy_work[$n]=$(mktemp -d /tmp/zabu-e2e-XXXXXX); done
current=1
xvfb_pids=()

save_copy() {
  copy_pid[$current]=$pid
  copy_px[$current]=$pointer_x
  copy_py[$current]=$pointer_y
}
use_copy() {  # <n>
  save_copy
  current=$1
  work=${copy_work[$1]}
  pid=${copy_pid[$1]:-}
  pointer_x=${copy_px[$1]:--1000}
  pointer_y=${copy_py[$1]:--1000}
  export DISPLAY=${copy_display[$1]:-}
  cd "$work" || exit 1
}

# Kills every copy (a stopped one is woken first) and the X servers started
# here; removes the game folders. For the script's cleanup.
end_copies() {
  save_copy
  local n
  for ((n = 1; n <= copies; n++)); do
    if [ -n "${copy_pid[$n]:-}" ]; then
      kill -CONT "${copy_pid[$n]}" 2>/dev/null
      kill "${copy_pid[$n]}" 2>/dev/null
    fi
  done
  for n in "${xvfb_pids[@]}"; do kill "$n" 2>/dev/null; done
  cd /
  for ((n = 1; n <= copies; n++)); do rm -rf "${copy_work[$n]}"; done
}
# Replaces game.bash's cleanup: the copies, then the namespaces.
cleanup() {
  end_copies
  if [ -n "${made_netns:-}" ]; then
    for n in "${ns[@]}"; do ip netns del "$n" 2>/dev/null; done
  fi
}

# An X display and a game folder for every copy but the first, and an empty
# console record (Logs/AddLine.txt) for every copy.
start_displays() {
  local n x end
  for ((n = 2; n <= copies; n++)); do
    x=$(mktemp -d /tmp/zabu-e2e-x-XXXXXX)
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$x/display" 2>"$x/log" &
    xvfb_pids+=($!)
    end=$((SECONDS + wait_limit))
    until [ -s "$x/display" ]; do
      ((SECONDS < end)) || fail "an X server did not start within $wait_limit s"
      sleep 0.1
    done
    copy_display[$n]=:$(head -n1 "$x/display")
    rm -rf "$x"
    cp -r "$game/." "${copy_work[$n]}/"
    cp "$prog" "${copy_work[$n]}/"
  done
  for ((n = 1; n <= copies; n++)); do
    mkdir -p "${copy_work[$n]}/Logs"
    : >"${copy_work[$n]}/Logs/AddLine.txt"
  done
}

# Types a line in the current copy's chat box and sends it.
chat() {
  xdotool key Return
  xdotool type --delay 30 "$1"
  xdotool key Return
  in_step
}

# "turn hash" lines of a copy's log, in the order join wants.
hashes() { grep -aoE 'World hash at turn [0-9]+: [0-9a-f]+' "${copy_work[$1]}/Logs/log.txt" | sed 's/World hash at turn //; s/: / /' | sort -k1,1; }
last_turn() { hashes "$1" | sort -n | tail -n1 | cut -d' ' -f1; }
reached_turn() { [ "$(last_turn "$1")" -ge "$2" ]; }  # <copy> <turn>
