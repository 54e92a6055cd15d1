#!/usr/bin/env bash
# GetCategoryGuid against the number of entries and the package size, and
# `orlabrix category` against `unzip -p` as whole processes, as rows of the table
# (bench/row.sh). Env: ORLABRIX_BUILD_DIR (a Release build with benchmarks),
# ORLABRIX_BENCH_DIR, ORLABRIX_BENCH_ROWS.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../row.sh"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
packages="$ORLABRIX_BENCH_DIR/package"
results="$ORLABRIX_BENCH_DIR/package-results.json"
runs=${ORLABRIX_BENCH_PROCESS_RUNS:-20}
document=CustomData/FamilyParameters.xml

python3 "$here/make_packages.py" "$packages"
# Temporary extraction folders go below this, not into the user's own data folder.
export XDG_DATA_HOME="$ORLABRIX_BENCH_DIR/xdg-data"
export ORLABRIX_BENCH_PACKAGES="$packages"

"$ORLABRIX_BUILD_DIR/bench/package/package_bench" --benchmark_min_time=0.5 \
  --benchmark_out="$results" --benchmark_out_format=json

# call_us NAME: microseconds per GetCategoryGuid call on package NAME.zip.
call_us() {
  python3 -c 'import json, sys
times = {b["name"].split("/")[-1]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
print(times[sys.argv[2]])' "$results" "$1"
}

# process_ms COMMAND...: mean wall-clock milliseconds of $runs whole processes,
# after one untimed run that warms the caches.
process_ms() {
  python3 - "$runs" "$@" <<'PY'
import subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
total = 0.0
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    total += time.perf_counter() - start
print(total / runs * 1e3)
PY
}

bench_row "GetCategoryGuid, 300 MB package" "$(call_us size-300MB)" us "same, 1 MB package" "$(call_us size-1MB)" \
  1.5 "$(peak_kib "$cli" category "$packages/size-300MB.zip")"
bench_row "GetCategoryGuid, 10,000 entries" "$(call_us entries-10000)" us "same, 10 entries" "$(call_us entries-10)" \
  - "$(peak_kib "$cli" category "$packages/entries-10000.zip")"
bench_row "orlabrix category, 300 MB package" "$(process_ms "$cli" category "$packages/size-300MB.zip")" ms \
  "unzip -p" "$(process_ms unzip -p "$packages/size-300MB.zip" "$document")" \
  - "$(peak_kib "$cli" category "$packages/size-300MB.zip")"
# The row of `orlabrix category` against `unzip -p` on entries-10000.zip, target 3, goes here.
