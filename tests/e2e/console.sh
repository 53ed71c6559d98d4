#!/usr/bin/env bash
# End to end: the shipped console as a new player reads it. Page Up scrolls
# back to the welcome's title line, Page Down returns; "/help" shows every
# welcome line again with the keys it leaves out, and sends nothing; a chat
# message of 200 characters arrives whole and is drawn on two rows; "é"
# typed arrives as the 8-bit code 233 and is drawn (its row has the ink of
# "e" and more); after F1 (zabu) the
# console shows its recent lines again. The rows on screen are read from
# Logs/ConsoleRows.txt (the console script rewrites it when it exists) and
# from screenshots; screenshots of the console scrolled back and of the
# wrapped line are kept in /tmp/zabu-e2e-shots/. The copy runs in a network
# namespace of its own (loopback only).
#   console.sh <program> <game-folder>
source "$(dirname "$0")/game.bash" "$@"
can_isolate || skip "needs root and unshare to run the game in a network namespace of its own"

mkdir -p Logs /tmp/zabu-e2e-shots
: >Logs/AddLine.txt
: >Logs/ConsoleRows.txt

console=750x250+10+10     # the console's twelve rows, upper left
title="Welcome to Project Tavrin - Zabu"
if [ "$name" = zabu ]; then prefix="Player #0 says : "; else prefix=""; fi

# Row n (1..12) of the console on screen, "" past the rows; the scroll mark.
row() { sed -n "${1}p" Logs/ConsoleRows.txt; }
mark() { sed -n '13p' Logs/ConsoleRows.txt; }
rows_have() {  # <exact row>
  seen="rows: $(head -n 12 Logs/ConsoleRows.txt | tr '\n' '|')"
  LC_ALL=C grep -qxF -- "$1" <(head -n 12 Logs/ConsoleRows.txt)
}
# The number of the row holding that text exactly (0: none).
row_of() { local n; n=$(head -n 12 Logs/ConsoleRows.txt | LC_ALL=C grep -nxF -- "$1" | head -n1 | cut -d: -f1); echo "${n:-0}"; }

white_pixels() { count_pixels "$1" "$2" 85-100 85-100 85-100; }
# The screen region of console row n: 23 units apart from 18 units down, on a
# 1200-unit-high interface drawn 1024 pixels high.
row_region() {  # <n> <x> <width>
  local top=$(((18 + 23 * ($1 - 1)) * 1024 / 1200))
  echo "${3}x18+${2}+${top}"
}

start_game_isolated
win=$(wait_for_window) || exit 1
focus_window "$win"
in_step
wait_until "the battlefield is not drawn" battlefield_drawn
wait_for_addline "Enjoy !"
wait_for_addline "Connected"
in_step

# ---- Scroll-back: the title scrolled away during start-up; Page Up brings it.
rows_have "$title" && fail "the title is still on screen: start-up wrote fewer lines than the test expects"
shot live.ppm
pages=0
until rows_have "$title"; do
  ((pages < 6)) || fail "6 times Page Up do not show the title ($seen)"
  xdotool key Prior
  in_step
  pages=$((pages + 1))
done
mark | grep -q '^Scrolled back [0-9]* rows: Page Down for newer lines$' || fail "no scroll mark: '$(mark)'"
wait_until "the scrolled console is not drawn" screen_changed_from live.ppm $console -ge 500
convert now.ppm -crop 1000x300+0+0 "/tmp/zabu-e2e-shots/console-scrolled-$name.png"
for ((i = 0; i < pages; i++)); do xdotool key Next; done
in_step
[ "$(mark)" = "Scrolled back 0 rows: Page Down for newer lines" ] && xdotool key Next && in_step
mark | grep -q '^Scrolled' && fail "Page Down as often as Page Up did not return to the newest lines: '$(mark)'"

# ---- /help: every welcome line again, the keys it leaves out, nothing sent.
chat() {
  xdotool key Return
  xdotool type --delay "${2:-30}" "$1"
  xdotool key Return
  in_step
}
welcome=()
while IFS= read -r line; do welcome+=("$line"); done < <(sed -n "/^$title\$/,/^Enjoy !\$/p" Logs/AddLine.txt | grep -v '^$')
((${#welcome[@]} >= 24)) || fail "the welcome text has ${#welcome[@]} lines"
chat "/help"
wait_for_addline "  - Page Up / Page Down to scroll the console back and forth"
for line in "${welcome[@]}"; do wait_for_addline "$line" 2; done
for line in "  - Delete to kill the first selected unit" "  - Zerg: F4 to cast its own spell on itself" \
  "  - F5 to damage the one selected unit by 500"; do
  wait_for_addline "$line"
done
[ "$(addline_count "${prefix}/help")" = 0 ] || fail "/help went out as a chat message"

# ---- A long chat line: whole, on two rows.
long=""
while ((${#long} < 200)); do long+="The quick brown fox jumps over the lazy dog $((${#long} / 44)). "; done
long=${long:0:200}
long=${long% }x   # no blank at the end: the line is compared whole
chat "$long" 8
wait_for_addline "$prefix$long"
wrapped_rows() {
  local n
  for ((n = 1; n <= 11; n++)); do
    local a b
    a=$(row $n)
    b=$(row $((n + 1)))
    if [ "${a:0:${#prefix}+9}" = "${prefix}The quick" ] && [ -n "$b" ]; then
      # The second row is indented; the two join with a blank into the line.
      [ "$a ${b#"${b%%[! ]*}"}" = "$prefix$long" ] && { long_row=$n; return 0; }
      seen="rows $n and $((n + 1)): '$a' / '$b'"
    fi
  done
  return 1
}
long_row=0
wait_until "the 200-character line is not on two rows of the console" wrapped_rows
wrapped_drawn() {
  shot now.ppm || return 1
  seen="$(white_pixels now.ppm "$(row_region $((long_row + 1)) 100 600)") white pixels in its second row"
  [ "${seen%% *}" -ge 300 ]
}
wait_until "the second row of the long line is not drawn" wrapped_drawn
convert now.ppm -crop 1000x300+0+0 "/tmp/zabu-e2e-shots/console-wrapped-$name.png"

# ---- Latin-1: "é" typed is the code 233, and the font draws it. The
# test display's keyboard has no "é" key and refuses a new layout: xdotool
# maps the letter onto a spare key for each press and puts the key back at
# once, and the game's window library sometimes reads the press after that.
# So the press is tried a few times; one must arrive, as the code 233.
chat "e"
for ((try = 1; try <= 8; try++)); do
  xdotool key Return
  xdotool key --delay 100 eacute
  xdotool key Return
  in_step
  addline_has "${prefix}"$'\xe9' && break
done
# The row of "é" has more ink than the row of "e": its accent is drawn.
accent_drawn() {
  local plain accented
  plain=$(row_of "${prefix}e")
  accented=$(row_of "${prefix}"$'\xe9')
  ((plain > 0 && accented > 0)) || { seen="not both on the rows"; return 1; }
  shot now.ppm || return 1
  local a p
  p=$(white_pixels now.ppm "$(row_region "$plain" 10 600)")
  a=$(white_pixels now.ppm "$(row_region "$accented" 10 600)")
  seen="$a white pixels in the row of e-acute, $p in the row of e"
  ((a >= p + 4))
}
wait_until "the accented letter is not drawn" accent_drawn
latin="${prefix}"$'\xe9'

# ---- F1 (zabu): a fresh interface shows the recent lines again.
if [ "$name" = zabu ]; then
  : >Logs/ConsoleRows.txt
  xdotool key F1
  in_step
  wait_for_log "no second load" 'Debug: Interface Loaded' 2
  wait_until "after F1 the console does not show its recent lines" rows_have "$latin"
fi

quit_with_escape "$win"
grep -q "^Zabu:" stderr && fail "an error was shown"
echo "PASS: $name: scrolled back to the title, /help, a wrapped 200-character line, Latin-1 typed and drawn"
