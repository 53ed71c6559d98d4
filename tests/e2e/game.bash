# Shared by the end-to-end scripts (sourced, not a test itself): a temporary
# copy of the game folder, the program started in it, bounded waits, and
# cleanup that kills only the process this script started.
#   source game.bash <program> <game-folder>
set -u
prog="$1"; game="$2"
name=$(basename "$prog")
work=$(mktemp -d /tmp/zabu-e2e-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/Logs/log.txt" ] && { echo "--- log"; head -50 "$work/Logs/log.txt"; } >&2
  [ -f "$work/stderr" ] && { echo "--- stderr"; cat "$work/stderr"; } >&2
  exit 1
}

cp -r "$game/." "$work/"
cp "$prog" "$work/"
cd "$work"

start_game() {
  "./$name" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
}

# Prints the id of the visible main window, waiting up to 10 s.
wait_for_window() {
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name '^GlWindow$' 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended during start-up"
    sleep 0.1
  done
  [ -n "$win" ] || fail "no visible window named GlWindow"
  echo "$win"
}

# Escape to the window; the program must end cleanly within 5 s.
quit_with_escape() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key --clearmodifiers Escape
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "still running 5 s after Escape"
  wait "$pid"
  local rc=$?
  pid=""
  [ $rc -eq 0 ] || fail "exit status $rc"
}
