#!/usr/bin/env bash
# GetCategoryGuid against the number of entries and the package size, and
# `orlabrix category` against `unzip -p` as whole processes on the packages of 10,
# 1,000 and 10,000 entries and on the 300 MB one.
# Env: ORLABRIX_BUILD_DIR (a Release build with benchmarks), ORLABRIX_BENCH_DIR.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
packages="$ORLABRIX_BENCH_DIR/package"
results="$ORLABRIX_BENCH_DIR/package-results.json"
runs=${ORLABRIX_BENCH_PROCESS_RUNS:-41}

python3 "$here/make_packages.py" "$packages"
# Temporary extraction folders go below this, not into the user's own data folder.
export XDG_DATA_HOME="$ORLABRIX_BENCH_DIR/xdg-data"
export ORLABRIX_BENCH_PACKAGES="$packages"

"$ORLABRIX_BUILD_DIR/bench/package/package_bench" --benchmark_min_time=0.5 \
  --benchmark_out="$results" --benchmark_out_format=json

python3 - "$results" "$ORLABRIX_BUILD_DIR/cli/orlabrix" "$packages" "$runs" \
  "$ORLABRIX_BUILD_DIR/bench/package/zip_open_only" <<'PY'
import json, os, subprocess, sys, time

results, program, folder, runs, open_only = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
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
if 'entries-10000' in times and 'entries-10000-TZ' in times:
    print('ratio 10,000 entries, TZ unset/TZ set by the client: %.2f'
          % (times['entries-10000'] / times['entries-10000-TZ']))

# The lookups as a user runs them: with TZ unset, as on most desktops.
environment = {k: v for k, v in os.environ.items() if k != 'TZ'}
# orlabrix sets TZ to the system's zone where it is unset, so libzip's open alone is
# timed so too.
zoned = dict(environment, TZ=':/etc/localtime') if os.path.exists('/etc/localtime') else environment

def run(command, env=environment):
    # One untimed run warms the caches; the rest are timed, each a whole process.
    # The median and the best, which other work on the machine disturbs the least.
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=env)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=env)
        times.append(time.perf_counter() - start)
    times.sort()
    return times[len(times) // 2], times[0]

start = run([program, '--version'])
print('\nwhole processes, %d runs each (median / best, ms); orlabrix --version alone takes %.2f / %.2f'
      % (runs, start[0] * 1e3, start[1] * 1e3))
print('libzip open: a program that only opens the package with libzip (TZ set as orlabrix sets it), the least '
      'a lookup through libzip costs')
print('  %-18s %19s %19s %14s %19s' % ('package', 'orlabrix category', 'unzip -p', 'ratio (median)', 'libzip open'))
targets = {'entries-10000': 3.0}
for name in ('entries-10', 'entries-1000', 'entries-10000', 'size-300MB'):
    package = os.path.join(folder, name + '.zip')
    ours = run([program, 'category', package])
    peer = run(['unzip', '-p', package, 'CustomData/FamilyParameters.xml'])
    floor = run([open_only, package], zoned)
    ratio = ours[0] / peer[0]
    note = ''
    if name in targets:
        note = ' (target <= %.1f) %s' % (targets[name], 'ok' if ratio <= targets[name] else 'OVER TARGET')
    print('  %-18s %8.2f / %8.2f %8.2f / %8.2f %14.2f %8.2f / %8.2f%s'
          % (name, ours[0] * 1e3, ours[1] * 1e3, peer[0] * 1e3, peer[1] * 1e3, ratio, floor[0] * 1e3,
             floor[1] * 1e3, note))
PY
