#!/usr/bin/env bash
# Runs every fuzz target in a folder for a bounded time, all at once; fails
# when any of them found a crash, a leak or a hang.
set -uo pipefail
dir=$1
seconds=$2
src=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
names=()
for target in "$dir"/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name"
  [[ -d "$src/corpus/$name" ]] && cp -r "$src/corpus/$name/." "$work/$name/"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$name-" "$work/$name" >"$work/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${names[$i]}: $(grep -o 'Done [0-9]* runs' "$work/${names[$i]}.log" || echo done)"
  else
    echo "${names[$i]}: FAILED"
    tail -n 40 "$work/${names[$i]}.log"
    failed=1
  fi
done
exit $failed
