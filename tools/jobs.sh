# Sourced by the build and test scripts: how many jobs this machine can take
# now. A compile of the larger sources with debug information, or under a
# sanitizer, takes up to about 1.5 GiB, and a shared machine may have far
# less memory free than cores; so one job per 1.5 GiB of the memory
# available when asked, at least one, at most one per core.
parallel_jobs() {
  local cores available jobs
  cores=$(nproc)
  available=$(awk '/^MemAvailable:/ { print $2; exit }' /proc/meminfo 2>/dev/null || true)
  jobs=$(( ${available:-0} / (3 * 1024 * 1024 / 2) ))
  (( jobs < 1 )) && jobs=1
  (( jobs > cores )) && jobs=$cores
  echo "$jobs"
}
