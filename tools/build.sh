#!/usr/bin/env bash
# Configures and builds the programs into build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(parallel_jobs)"
