#!/usr/bin/env bash
# End to end: start the real program in a temporary copy of the game folder
# (under the caller's X display), wait for its log header, check its window,
# send Escape and check that it ends cleanly within a few seconds.
#   startup.sh <program> <game-folder>
set -u
prog="$1"; game="$2"
work=$(mktemp -d /tmp/zabu-e2e-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/Logs/log.txt" ] && { echo "--- log"; cat "$work/Logs/log.txt"; }; \
         [ -f "$work/stderr" ] && { echo "--- stderr"; cat "$work/stderr"; }; exit 1; }

cp -r "$game/." "$work/"
cp "$prog" "$work/"
cd "$work"
"./$(basename "$prog")" >"$work/stdout" 2>"$work/stderr" &
pid=$!

# The log header (bounded wait).
for _ in $(seq 100); do
  [ -s Logs/log.txt ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended during start-up"
  sleep 0.1
done
[ -s Logs/log.txt ] || fail "no log after 10 s"
head -n1 Logs/log.txt | grep -qaP '^\d\d:\d\d:\d\d:\d\d\d Initialisation\r$' || fail "first log line is not the header"

# The window, shown and named "GlWindow".
win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name '^GlWindow$' 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no visible window named GlWindow"

# A few frames, then Escape to the focused window.
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program died while running"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key --clearmodifiers Escape

for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "still running 5 s after Escape"; fi
wait "$pid"; rc=$?
pid=""
[ $rc -eq 0 ] || fail "exit status $rc"
[ -s stderr ] && { echo "--- stderr (not empty)"; cat stderr; }
echo "PASS: $(basename "$prog") started, showed its window and ended on Escape"
