#!/usr/bin/env bash
# End to end: the game as a player installs it. `cmake --install` of the
# build into a temporary prefix puts the programs, their data and a launcher
# per program there; the installed launcher, started from elsewhere with
# XDG_DATA_HOME in the test's folder, makes the player's game folder there,
# the game starts in it, writes its log, and Escape ends it with status 0.
# For zabu, cpack also makes the .deb, whose contents and control files are
# checked. The copy runs in a network namespace of its own (loopback only).
#   install.sh <program> <game-folder>   (the build folder is the game folder's parent)
source "$(dirname "$0")/game.bash" "$@"
can_isolate || skip "needs root and unshare to run the game in a network namespace of its own"
build=$(cd "$game/.." && pwd)
[ -f "$build/cmake_install.cmake" ] || fail "no install script in $build"

prefix=$work/prefix
export XDG_DATA_HOME=$work/xdg
export HOME=$work/home
mkdir -p "$HOME"
cmake --install "$build" --prefix "$prefix" >install.log 2>&1 || fail "cmake --install failed: $(tail -5 install.log)"
for f in "bin/$name" "lib/zabu/$name"; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
for d in Data Interface Models Textures Fonts; do
  [ -n "$(ls -A "$prefix/share/zabu/$d" 2>/dev/null)" ] || fail "share/zabu/$d is not installed"
done

# Started by its launcher from another folder, as from a menu.
cd "$HOME"
folder=$XDG_DATA_HOME/zabu
unshare -n sh -c 'ip link set lo up && exec "$0"' "$prefix/bin/$name" >"$work/stdout" 2>"$work/stderr" &
pid=$!
win=$(wait_for_window) || exit 1
has_log() { [ -f "$folder/Logs/log.txt" ] && grep -q 'Debug: Interface Loaded' "$folder/Logs/log.txt"; }
wait_until "no log in the player's game folder $folder" has_log
for d in Data Interface Models Textures Fonts; do
  [ "$(readlink "$folder/$d")" = "$prefix/share/zabu/$d" ] || fail "$folder/$d does not lead to the installed data"
done
cd "$folder"
wait_for_log "the interface did not load" 'Debug: Interface Loaded'
grep -qa "Error" Logs/log.txt && fail "the installed game logged an error: $(grep -a Error Logs/log.txt | head -3)"
quit_with_escape "$win"
grep -q "^Zabu:" "$work/stderr" && fail "an error was shown: $(cat "$work/stderr")"

if [ "$name" = zabu ]; then
  cd "$work"
  cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >cpack.log 2>&1 || fail "cpack failed: $(tail -5 cpack.log)"
  deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n1)
  [ -n "$deb" ] || fail "cpack made no .deb"
  dpkg-deb -c "$deb" >contents.txt
  for f in ./usr/bin/zabu ./usr/bin/zabu-lite ./usr/lib/zabu/zabu ./usr/lib/zabu/zabu-lite \
    ./usr/share/zabu/Data/units.xml ./usr/share/zabu/Interface/Interface.xml ./usr/share/zabu/Fonts/Thorndale16.glf; do
    grep -q " $f\$" contents.txt || fail "the .deb has no $f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libsdl2 liblua5.1 libpugixml; do
    [[ $depends == *"$lib"* ]] || fail "the .deb does not depend on $lib: $depends"
  done
  dpkg-deb -e "$deb" control
  [ -x control/postinst ] || fail "the .deb has no postinst"
fi
echo "PASS: $name: installed into a prefix, started by its launcher in the player's folder, ended on Escape"
