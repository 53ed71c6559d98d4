#!/usr/bin/env bash
# Sets everything up, builds, and starts zabu in the game folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
cd build/game
exec ./zabu
