#!/usr/bin/env bash
# GetCategoryGuid against the number of entries and the package size, and
# `orlabrix category` against `unzip -p` as whole processes on the 300 MB package.
# Env: ORLABRIX_BUILD_DIR (a Release build with benchmarks), ORLABRIX_BENCH_DIR.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
packages="$ORLABRIX_BENCH_DIR/package"
results="$ORLABRIX_BENCH_DIR/package-results.json"
runs=${ORLABRIX_BENCH_PROCESS_RUNS:-20}

python3 "$here/make_packages.py" "$packages"
# Temporary extraction folders go below this, not into the user's own data folder.
export XDG_DATA_HOME="$ORLABRIX_BENCH_DIR/xdg-data"
export ORLABRIX_BENCH_PACKAGES="$packages"

"$ORLABRIX_BUILD_DIR/bench/package/package_bench" --benchmark_min_time=0.5 \
  --benchmark_out="$results" --benchmark_out_format=json

python3 - "$results" "$ORLABRIX_BUILD_DIR/cli/orlabrix" "$packages/size-300MB.zip" "$runs" <<'PY'
import json, subprocess, sys, time

results, program, big, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
times = {b['name'].split('/')[-1]: b['real_time'] for b in json.load(open(results))['benchmarks']}
print('\nGetCategoryGuid, microseconds per call:')
for name, value in times.items():
    print('  %-14s %10.1f' % (name, value))
if 'size-300MB' in times and 'size-1MB' in times:
    ratio = times['size-300MB'] / times['size-1MB']
    print('ratio 300MB/1MB (1,000 entries each): %.2f (target <= 1.5) %s'
          % (ratio, 'ok' if ratio <= 1.5 else 'OVER TARGET'))
if 'entries-10000' in times and 'entries-10' in times:
    print('ratio 10,000/10 entries: %.2f' % (times['entries-10000'] / times['entries-10']))

def run(command):
    # One untimed run warms the caches; the rest are timed, each a whole process.
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    best, total = float('inf'), 0.0
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        best, total = min(best, elapsed), total + elapsed
    return total / runs, best

ours = run([program, 'category', big])
peer = run(['unzip', '-p', big, 'CustomData/FamilyParameters.xml'])
start = run([program, '--version'])
print('\nwhole processes on the 300 MB package, %d runs each (mean / best, ms):' % runs)
print('  orlabrix category   %8.2f / %8.2f' % (ours[0] * 1e3, ours[1] * 1e3))
print('  unzip -p            %8.2f / %8.2f' % (peer[0] * 1e3, peer[1] * 1e3))
print('  orlabrix --version  %8.2f / %8.2f  (start-up alone, for reference)' % (start[0] * 1e3, start[1] * 1e3))
print('ratio orlabrix/unzip: %.2f (mean), %.2f (best)' % (ours[0] / peer[0], ours[1] / peer[1]))
PY
