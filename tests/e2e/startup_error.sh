#!/usr/bin/env bash
# End to end: a start-up step that fails shows the "Zabu" message box with its
# text, start-up stops there, and the program still runs and ends on Escape.
# The failure: "Logs" is a file, so the log cannot be created.
#   startup_error.sh <program> <game-folder>
set -u
prog="$1"; game="$2"
work=$(mktemp -d /tmp/zabu-e2e-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/stderr" ] && { echo "--- stderr"; cat "$work/stderr"; }; exit 1; }

cp -r "$game/." "$work/"
cp "$prog" "$work/"
cd "$work"
rm -rf Logs
echo "not a directory" > Logs
"./$(basename "$prog")" >"$work/stdout" 2>"$work/stderr" &
pid=$!

# The box is a top-level window titled "Zabu" (xdotool's search skips it).
find_box() { xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Zabu\":" { print $1; exit }'; }
box=""
for _ in $(seq 100); do
  box=$(find_box)
  [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended during start-up"
  sleep 0.1
done
[ -n "$box" ] || fail "no message box titled Zabu"
grep -q "Logs/log.txt" stderr || fail "the error text does not name the log file"

# Dismiss the box; the program goes on with the main window.
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --clearmodifiers Return
for _ in $(seq 50); do
  [ -z "$(find_box)" ] && break
  sleep 0.1
done
[ -n "$(find_box)" ] && fail "the message box did not close"

win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name '^GlWindow$' 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no main window after the error"
kill -0 "$pid" 2>/dev/null || fail "the program died after the error"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool key --clearmodifiers Escape
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running 5 s after Escape"
wait "$pid"; rc=$?
pid=""
[ $rc -eq 0 ] || fail "exit status $rc"
[ -f Logs ] && [ ! -d Logs ] || fail "Logs was changed"
echo "PASS: $(basename "$prog") showed the start-up error and went on"
