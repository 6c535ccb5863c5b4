#!/usr/bin/env bash
# Runs every fuzz target in a folder for a bounded time, all at once; fails
# when any of them found a crash, a leak or a hang. The inputs that did are
# kept in FUZZ_ARTIFACTS (default: an "artifacts" folder beside the targets),
# which is printed; the rest of the work folder goes.
set -uo pipefail
dir=$1
seconds=$2
src=$(cd "$(dirname "$0")" && pwd)
artifacts=${FUZZ_ARTIFACTS:-$dir/artifacts}
rm -rf "$artifacts"
mkdir -p "$artifacts"
artifacts=$(cd "$artifacts" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
names=()
for target in "$dir"/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name" "$work/$name.tmp"
  [[ -d "$src/corpus/$name" ]] && cp -r "$src/corpus/$name/." "$work/$name/"
  # Temporary folders the target makes land in the work folder too.
  TMPDIR="$work/$name.tmp" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/$name-" "$work/$name" >"$work/$name.log" 2>&1 &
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
if [[ $failed -ne 0 ]]; then
  echo "inputs that failed are kept in $artifacts:"
  ls -l "$artifacts"
fi
exit $failed
