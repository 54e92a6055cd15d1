#!/usr/bin/env bash
# `orlabrix check -r` on a folder of 2,000 packages (about 100 MB), on all cores,
# against Info-ZIP's `unzip -tq` over the same files one after the other and with
# `xargs -P` on all cores, as rows of the table (bench/row.sh). Env:
# ORLABRIX_BUILD_DIR, ORLABRIX_BENCH_DIR, ORLABRIX_BENCH_ROWS.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../row.sh"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
folder="$ORLABRIX_BENCH_DIR/check"
cores=$(nproc)

python3 "$here/make_packages.py" "$folder"
list="$ORLABRIX_BENCH_DIR/check-list"
find "$folder" -name '*.zip' -print0 | sort -z >"$list"
echo "$(tr -cd '\0' <"$list" | wc -c) packages, $(du -sm "$folder" | cut -f1) MB"

# seconds COMMAND...: the median wall-clock time of 3 runs after one that warms the
# page cache; every run must pass.
seconds() {
  python3 -c 'import subprocess, sys, time
command = sys.argv[1:]
subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
times = []
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    times.append(time.perf_counter() - start)
print("%.3f" % sorted(times)[1])' "$@"
}

ours=$(seconds "$cli" check -r "$folder")
one_by_one=$(seconds sh -c 'xargs -0 -n 1 unzip -tq <"$1"' sh "$list")
parallel=$(seconds sh -c 'xargs -0 -n 1 -P "$2" unzip -tq <"$1"' sh "$list" "$cores")
peak=$(peak_kib "$cli" check -r "$folder")
bench_row "orlabrix check -r, 2,000 packages" "$ours" s "unzip -tq, xargs -P $cores" "$parallel" 1.0 "$peak"
bench_row "orlabrix check -r, 2,000 packages" "$ours" s "unzip -tq, one by one" "$one_by_one" - "$peak"
