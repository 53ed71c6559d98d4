#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build (unit tests, tests
# that need a display under Xvfb, benchmark smoke runs, the format check),
# then the unit tests again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzzer.
#   scripts/test.sh           reuses the build folders it finds
#   scripts/test.sh --fresh   removes them first: builds everything from nothing
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS=$(nproc)
status=0

if [ "${1:-}" = --fresh ]; then
  rm -rf build build-asan "${FUZZ_BUILD_DIR:-build-fuzz}"
fi

scripts/setup.sh build || exit 1
(cd build && ctest --output-on-failure -j"$JOBS") || status=1

scripts/setup.sh build-asan -DZABU_SANITIZE=ON -DZABU_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug || exit 1
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$JOBS" -LE display) || status=1

# The fuzzers, briefly, as a regression check (long runs: fuzz/run.sh 600).
bash fuzz/run.sh 15 || status=1

if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
exit $status
