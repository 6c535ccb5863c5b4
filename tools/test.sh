#!/usr/bin/env bash
# Builds and runs every test: a plain build, a build under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded engine and the serial line layer
# under ThreadSanitizer, and the fuzz targets for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
fuzz_seconds=${FUZZ_SECONDS:-60}

echo "== plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(parallel_jobs)"
(cd build && ctest --output-on-failure -j "$(parallel_jobs)")

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTERVANE_SANITIZE=ON \
  -DTERVANE_BENCH=OFF >/dev/null
cmake --build build-asan -j "$(parallel_jobs)"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$(parallel_jobs)")

# Only the tests of the engine and of the line layer (folder quillex): their
# worker threads, reader threads and shared locks are what the sanitizer is
# for, and the build stays small. tests/tsan.supp names what it cannot see
# inside Qt.
echo "== thread sanitizer build: engine and line layer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTERVANE_TSAN=ON \
  -DTERVANE_BENCH=OFF >/dev/null
cmake --build build-tsan --target tests_engine tests_quillex -j "$(parallel_jobs)"
(cd build-tsan && ctest --output-on-failure -j "$(parallel_jobs)" -L '^(engine|quillex)$')

echo "== fuzz targets, ${fuzz_seconds} s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTERVANE_FUZZ=ON -DTERVANE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzzers -j "$(parallel_jobs)"
tests/fuzz/run.sh build-fuzz/fuzz "$fuzz_seconds"
