# Shared by the end-to-end scripts (sourced, not a test itself): a temporary
# copy of the game folder, the program started in it, bounded waits for what
# the game does, and cleanup that kills only the process this script started.
#   source game.bash <program> <game-folder>
#
# Nothing here waits a fixed time for the game: every wait polls its condition
# until it holds or a generous limit passes, so a slow or busy machine only
# makes a test slower, and a game that never does the thing still fails.
set -u
prog="$1"; game="$2"
name=$(basename "$prog")
work=$(mktemp -d /tmp/zabu-e2e-XXXXXX)
pid=""
# Longest wait for one thing the game should do, in seconds.
wait_limit=${ZABU_E2E_WAIT:-60}
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$work/now.ppm" ]; then
    # The last screenshot, for whoever looks into the failure.
    mkdir -p /tmp/zabu-e2e-shots
    local keep="/tmp/zabu-e2e-shots/failed-$(basename "$0" .sh)-$name.png"
    convert "$work/now.ppm" "$keep" 2>/dev/null && echo "last screenshot: $keep" >&2
  fi
  # The start of the log, and its end (the interface's listing fills the middle).
  [ -f "$work/Logs/log.txt" ] && { echo "--- log"; head -20 "$work/Logs/log.txt"; echo "..."; tail -30 "$work/Logs/log.txt"; } >&2
  [ -f "$work/stderr" ] && { echo "--- stderr"; cat "$work/stderr"; } >&2
  exit 1
}

cp -r "$game/." "$work/"
cp "$prog" "$work/"
cd "$work"

# start_game [command prefix...]: the prefix runs the program, e.g. "ip netns
# exec NS" to start it inside a network namespace (that command replaces
# itself with the program, so $pid is still the program's).
start_game() {
  "$@" "./$name" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
}

# start_game_isolated: start_game inside a network namespace of its own with
# only loopback up. The copy binds port 240 there whatever else runs on this
# machine (another test, another copy), and its datagrams reach no other
# host. Needs root and unshare: check can_isolate first.
can_isolate() { [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null && command -v ip >/dev/null; }
start_game_isolated() {
  # unshare and sh each replace themselves: $pid is the program's.
  start_game unshare -n sh -c 'ip link set lo up && exec "$0" "$@"'
}
# skip <reason>: the script cannot run here (status 77, reported as skipped).
skip() {
  echo "SKIP ($name): $*"
  exit 77
}

# True while the program this script started runs.
running() { [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; }

# wait_until <what> <command...>
# Runs the command until it succeeds. Fails the test with <what> when
# wait_limit seconds pass first, or at once when the program has ended. A
# command may leave what it last measured in $seen for that message.
seen=""
wait_until() {
  local what=$1; shift
  local end=$((SECONDS + wait_limit))
  seen=""
  until "$@"; do
    running || fail "the program ended while waiting: $what${seen:+ (last seen: $seen)}"
    ((SECONDS < end)) || fail "$what (waited $wait_limit s${seen:+; last seen: $seen})"
    sleep 0.1
  done
}

# ---- The log

# Lines of Logs/log.txt that match an extended regular expression.
log_count() {
  local n
  n=$(grep -acE -- "$1" Logs/log.txt 2>/dev/null)
  echo "${n:-0}"
}
log_has_at_least() {
  seen="$(log_count "$1") matching lines"
  [ "${seen%% *}" -ge "$2" ]
}
# wait_for_log <what> <regex> [count]: waits for count (default 1) matching lines.
wait_for_log() { wait_until "$1" log_has_at_least "$2" "${3:-1}"; }

# ---- The console record
# The shipped interface appends every line its AddLine receives (console
# lines, and in zabu log lines too) to Logs/AddLine.txt when that file exists
# when it loads: create the file before start_game.

# Lines of the record equal to the text, byte for byte (the C locale: the
# record holds 8-bit text, which is no valid UTF-8).
addline_count() {
  local n
  n=$(LC_ALL=C grep -acxF -- "$1" "$work/Logs/AddLine.txt" 2>/dev/null)
  echo "${n:-0}"
}
# Lines of the record matching an extended regular expression.
addline_count_re() {
  local n
  n=$(LC_ALL=C grep -acE -- "$1" "$work/Logs/AddLine.txt" 2>/dev/null)
  echo "${n:-0}"
}
addline_has() {  # <exact line> [count]
  seen="$(addline_count "$1") lines '$1'"
  [ "${seen%% *}" -ge "${2:-1}" ]
}
addline_has_re() {  # <regex> [count]
  seen="$(addline_count_re "$1") lines matching '$1'"
  [ "${seen%% *}" -ge "${2:-1}" ]
}
# wait_for_addline <exact line> [count]: waits for count (default 1) such lines.
wait_for_addline() { wait_until "AddLine did not receive '$1'" addline_has "$@"; }
wait_for_addline_re() { wait_until "AddLine received no line matching '$1'" addline_has_re "$@"; }

# ---- The window

# Prints the id of the visible main window, waiting for it.
main_window() { xdotool search --onlyvisible --name '^GlWindow$' 2>/dev/null | head -n1; }
has_window() {
  [ -n "$(main_window)" ] && return 0
  seen="top-level windows: $(xwininfo -root -children 2>&1 | grep -oE '^ *0x[0-9a-f]* [^:]*|xwininfo: .*' | tr -s ' \n' ' ')"
  return 1
}
wait_for_window() {
  wait_until "no visible window named GlWindow" has_window
  main_window
}

# ---- Screenshots

# shot <file>: the whole screen (the game draws its own cursor into it). The
# files are PPM whatever their name says: quick to write and to read again.
shot() { import -window root "ppm:$1"; }
# count_pixels <image> <WxH+X+Y> <red> <green> <blue>: pixels of the region
# whose three channels lie inside the given ranges, each "low-high" in percent
# (both ends excluded; 0-100 is any value).
count_pixels() {
  local tests=() channel=0 range low high
  for range in "$3" "$4" "$5"; do
    low=${range%-*}; high=${range#*-}
    ((low > 0)) && tests+=( "(" -clone $channel -threshold "$low%" ")" )
    ((high < 100)) && tests+=( "(" -clone $channel -negate -threshold "$((100 - high))%" ")" )
    channel=$((channel + 1))
  done
  convert "$1" -crop "$2" +repage -alpha off -separate "${tests[@]}" -delete 0-2 \
    -evaluate-sequence min -format "%[fx:round(mean*w*h)]" info:
}
# Pixels of an own unit's selection circle: drawn into green and blue only,
# so the red of the grass below stays (under one half).
cyan_pixels() { count_pixels "$1" "$2" 0-50 60-100 60-100; }
# Pixels that differ by more than 20 % between two images inside a region.
changed_pixels() {
  local d
  d=$(compare -metric AE -fuzz 20% -extract "$3" "$1" "$2" null: 2>&1 || true)
  d=${d%% *}
  [[ $d =~ ^[0-9]+$ ]] && echo "$d" || echo 0
}

# Polled conditions; each takes a fresh screenshot into $work/now.ppm (kept
# for the caller) and compares a count: <region> <op: -ge|-lt|...> <n>.
screen_cyan() {  # <region> <op> <n>
  shot "$work/now.ppm" || return 1
  seen="$(cyan_pixels "$work/now.ppm" "$1") cyan pixels"
  [ "${seen%% *}" "$2" "$3" ]
}
screen_changed_from() {  # <reference image> <region> <op> <n>
  shot "$work/now.ppm" || return 1
  seen="$(changed_pixels "$1" "$work/now.ppm" "$2") changed pixels"
  [ "${seen%% *}" "$3" "$4" ]
}

# The battlefield is drawn: the middle of the screen is grass. Until its first
# frames the window is black, which cursor_drawn_at below does not tell apart
# from the cursor; wait for this before taking a reference screenshot.
battlefield_drawn() {
  shot "$work/now.ppm" || return 1
  seen="$(count_pixels "$work/now.ppm" 400x300+440+330 0-70 20-100 0-50) grass pixels of 120000"
  [ "${seen%% *}" -ge 100000 ]
}

# Whose unit is under the pointer: over an own unit the cursor turns cyan,
# over an enemy's red (the frame that draws the cursor there already knows).
cursor_side() {  # <image> <x> <y>: sets side
  local region="20x28+$2+$3"
  if [ "$(count_pixels "$1" "$region" 0-20 30-100 30-100)" -ge 40 ]; then side=own
  elif [ "$(count_pixels "$1" "$region" 30-100 0-15 0-15)" -ge 40 ]; then side=enemy
  else return 1
  fi
}
# The same on a fresh screenshot (now.ppm in the current folder).
screen_cursor_side() { shot now.ppm && cursor_side now.ppm "$@"; }

# ---- Input in step with the game

# The game's own cursor (the system pointer is hidden) has a black outline; an
# arrow drawn with its tip at (x, y) puts at least 60 near-black pixels into
# the 20 x 28 box below and right of (x, y). Nothing else on the map is that dark.
cursor_drawn_at() {
  shot "$work/now.ppm" || return 1
  seen="$(count_pixels "$work/now.ppm" "20x28+$1+$2" 0-15 0-15 0-15) dark pixels there"
  [ "${seen%% *}" -ge 60 ]
}

# point_at <x> <y>: moves the pointer and waits until the game has drawn its
# cursor there. Then every input sent before has been handled and a whole
# frame (with its picking pass and the ground point under the pointer) has
# run after it. The pointer must come from at least 30 px away.
pointer_x=-1000; pointer_y=-1000
move_pointer() {
  xdotool mousemove "$1" "$2"
  pointer_x=$1; pointer_y=$2
}
point_at() {
  move_pointer "$1" "$2"
  wait_until "the game did not draw its cursor at $1,$2" cursor_drawn_at "$1" "$2"
}

# in_step [x y]: waits until the game has handled everything sent so far, by
# parking the pointer at (x, y) (default 900, 800: bare ground), or 40 px to
# the right when it is there already. Key state the game reads while handling
# a later event (Ctrl held, say) is then what the script set before it.
in_step() {
  local x=${1:-900} y=${2:-800}
  local dx=$((pointer_x - x)) dy=$((pointer_y - y))
  ((dx * dx + dy * dy < 900)) && x=$((x + 40))
  point_at "$x" "$y"
}

# Focuses the main window so that keys reach it.
focus_window() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; }

# Escape to the window; the program must end cleanly (status 0) within the wait limit.
quit_with_escape() {
  focus_window "$1"
  xdotool key --clearmodifiers Escape
  local end=$((SECONDS + wait_limit))
  while running && ((SECONDS < end)); do sleep 0.1; done
  running && fail "still running $wait_limit s after Escape"
  wait "$pid"
  local rc=$?
  pid=""
  [ $rc -eq 0 ] || fail "exit status $rc"
}
