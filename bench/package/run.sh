#!/usr/bin/env bash
# GetCategoryGuid against the number of entries and the package size, and
# `orlabrix category` against `unzip -p` as whole processes on the packages of 10,
# 1,000 and 10,000 entries and on the 300 MB one, as rows of the table (bench/row.sh). Env: ORLABRIX_BUILD_DIR (a Release build with benchmarks),
# ORLABRIX_BENCH_DIR, ORLABRIX_BENCH_ROWS.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../row.sh"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
packages="$ORLABRIX_BENCH_DIR/package"
results="$ORLABRIX_BENCH_DIR/package-results.json"
runs=${ORLABRIX_BENCH_PROCESS_RUNS:-41}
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

# Median wall-clock milliseconds of $runs whole processes of a command, after one
# untimed run that warms the caches; the median is what other work on the machine
# disturbs the least.
timer='import subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    times.append(time.perf_counter() - start)
times.sort()
print(times[len(times) // 2] * 1e3)'

# process_ms COMMAND...: with TZ unset, as on most desktops.
process_ms() {
  env -u TZ python3 -c "$timer" "$runs" "$@"
}

# process_ms_zoned COMMAND...: with TZ set as orlabrix sets it where it is unset.
process_ms_zoned() {
  TZ=:/etc/localtime python3 -c "$timer" "$runs" "$@"
}

bench_row "GetCategoryGuid, 300 MB package" "$(call_us size-300MB)" us "same, 1 MB package" "$(call_us size-1MB)" \
  1.5 "$(peak_kib "$cli" category "$packages/size-300MB.zip")"
bench_row "GetCategoryGuid, 10,000 entries" "$(call_us entries-10000)" us "same, 10 entries" "$(call_us entries-10)" \
  - "$(peak_kib "$cli" category "$packages/entries-10000.zip")"
if python3 -c 'import json, sys
sys.exit(0 if any(b["name"].endswith("/entries-10000-TZ") for b in json.load(open(sys.argv[1]))["benchmarks"]) else 1)' "$results"; then
  bench_row "GetCategoryGuid, 10,000 entries, TZ unset" "$(call_us entries-10000)" us "same, TZ set by the client" \
    "$(call_us entries-10000-TZ)" - -
fi
for name in entries-10 entries-1000 entries-10000 size-300MB; do
  target=-
  [ "$name" = entries-10000 ] && target=3
  bench_row "orlabrix category, $name" "$(process_ms "$cli" category "$packages/$name.zip")" ms \
    "unzip -p" "$(process_ms unzip -p "$packages/$name.zip" "$document")" \
    "$target" "$(peak_kib "$cli" category "$packages/$name.zip")"
done
# The least a lookup through libzip costs: a program that only opens the package.
bench_row "libzip open only, entries-10000" \
  "$(process_ms_zoned "$ORLABRIX_BUILD_DIR/bench/package/zip_open_only" "$packages/entries-10000.zip")" ms \
  "unzip -p" "$(process_ms unzip -p "$packages/entries-10000.zip" "$document")" - -
