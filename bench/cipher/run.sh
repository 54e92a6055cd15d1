#!/usr/bin/env bash
# `orlabrix md5` of a 1 GB file against `openssl md5` and `md5sum` of the same file,
# each as a whole process, best of a few runs with the file in the page cache, as rows
# of the table (bench/row.sh).
set -euo pipefail
: "${ORLABRIX_BUILD_DIR:?set by scripts/bench}" "${ORLABRIX_BENCH_DIR:?set by scripts/bench}"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../row.sh"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
runs=${ORLABRIX_BENCH_RUNS:-5}
size=1000000000
input="$ORLABRIX_BENCH_DIR/md5-1GB-aes-ctr.bin"

# The same bytes on every machine: AES-128 in counter mode over zeros, a fixed key.
if [ ! -f "$input" ] || [ "$(stat -c %s "$input")" -ne "$size" ]; then
  echo "generating $input"
  head -c "$size" /dev/zero \
    | openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f -iv 00000000000000000000000000000000 \
      >"$input.partial"
  mv "$input.partial" "$input"
fi
cat "$input" >/dev/null

# best_of COMMAND...: the shortest wall-clock time of $runs runs, in seconds.
best_of() {
  local best="" start end elapsed
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    elapsed=$((end - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ours=$("$cli" md5 "$input" | cut -c1-32)
theirs=$(openssl md5 -r "$input" | cut -c1-32)
coreutils=$(md5sum "$input" | cut -c1-32)
if [ "$ours" != "$theirs" ] || [ "$ours" != "$coreutils" ]; then
  echo "digests differ: orlabrix $ours, openssl $theirs, md5sum $coreutils" >&2
  exit 1
fi

t_orlabrix=$(best_of "$cli" md5 "$input")
peak=$(peak_kib "$cli" md5 "$input")
bench_row "orlabrix md5, 1 GB file" "$t_orlabrix" s "openssl md5" "$(best_of openssl md5 "$input")" 1.10 "$peak"
bench_row "orlabrix md5, 1 GB file" "$t_orlabrix" s "md5sum" "$(best_of md5sum "$input")" - "$peak"
