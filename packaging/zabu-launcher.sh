#!/bin/sh
# Starts an installed Zabu program (named like this launcher: zabu or
# zabu-lite) in a game folder of the player's own. The game reads its data
# relative to the folder it starts in and writes Logs/ there, so each player
# gets a writable folder under $XDG_DATA_HOME (~/.local/share when unset)
# whose data folders link to the installed ones.
set -eu
program=$(basename "$0")
case "$program" in
  zabu | zabu-lite) ;;
  *) program=zabu ;;
esac
# The prefix this launcher was installed into: <prefix>/bin/<program>.
prefix=$(dirname "$(dirname "$(readlink -f "$0")")")
data="$prefix/share/zabu"
[ -d "$data/Data" ] || { echo "$program: no game data in $data" >&2; exit 1; }
if [ -n "${XDG_DATA_HOME:-}" ]; then
  folder="$XDG_DATA_HOME/zabu"
else
  folder="${HOME:?neither XDG_DATA_HOME nor HOME is set}/.local/share/zabu"
fi
mkdir -p "$folder"
for part in Data Interface Models Textures Fonts; do
  # A link is renewed at every start (it follows an upgrade or another
  # prefix); a real folder of the player's own (an interface changed by
  # hand, say) is left alone.
  if [ -L "$folder/$part" ] || [ ! -e "$folder/$part" ]; then
    ln -sfn "$data/$part" "$folder/$part"
  fi
done
cd "$folder"
exec "$prefix/lib/zabu/$program" "$@"
