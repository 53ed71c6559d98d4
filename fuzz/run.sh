#!/usr/bin/env bash
# Builds the asset-reader, interface-loader, script-host and network fuzzers with clang and runs each for the given number
# of seconds (default 30), starting from the seed corpora and the corpus kept
# from earlier runs. Exits non-zero when a fuzzer finds a crash, leak or hang.
# FUZZ_BUILD_DIR overrides the build folder (default build-fuzz).
set -euo pipefail
secs=${1:-30}
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DZABU_FUZZ=ON -DZABU_TESTS=OFF -DZABU_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_tga fuzz_mdx fuzz_glf fuzz_interface fuzz_scripts fuzz_transmit fuzz_seeds
# Absolute from here on: a harness may change the working directory while it runs.
build=$(cd "$build" && pwd)
"$build/fuzz/fuzz_seeds" "$build/fuzz/seeds"
status=0
for name in tga mdx glf interface scripts transmit; do
  corpus="$build/fuzz/corpus/$name"
  mkdir -p "$corpus" "$build/fuzz/artifacts/$name"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "fuzz_$name: ${secs}s"
  seeds=()
  [ -d "$build/fuzz/seeds/$name" ] && seeds=("$build/fuzz/seeds/$name")
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "${dict[@]}" -artifact_prefix="$build/fuzz/artifacts/$name/" "$corpus" "${seeds[@]}" \
      > "$build/fuzz/$name.log" 2>&1; then
    echo "fuzz_$name FAILED (see $build/fuzz/$name.log)"
    tail -n 40 "$build/fuzz/$name.log"
    status=1
  fi
  grep -E "^(Done|stat::number_of_executed_units)" "$build/fuzz/$name.log" || true
done
exit $status
