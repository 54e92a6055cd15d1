#!/usr/bin/env bash
# `orlabrix md5` of a 1 GB file against `openssl md5` and `md5sum` of the same file,
# each as a whole process, best of a few runs with the file in the page cache.
# Prints wall-clock seconds, the ratios, and the peak memory of orlabrix md5.
set -euo pipefail
: "${ORLABRIX_BUILD_DIR:?set by scripts/bench}" "${ORLABRIX_BENCH_DIR:?set by scripts/bench}"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
runs=${ORLABRIX_BENCH_RUNS:-5}
size=1000000000
input="$ORLABRIX_BENCH_DIR/md5-1GB.bin"

if [ ! -f "$input" ] || [ "$(stat -c %s "$input")" -ne "$size" ]; then
  echo "generating $input"
  head -c "$size" /dev/urandom >"$input.partial"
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

ours=$("$cli" md5 "$input")
theirs=$(openssl md5 -r "$input" | cut -c1-32)
coreutils=$(md5sum "$input" | cut -c1-32)
if [ "$ours" != "$theirs" ] || [ "$ours" != "$coreutils" ]; then
  echo "digests differ: orlabrix $ours, openssl $theirs, md5sum $coreutils" >&2
  exit 1
fi

t_orlabrix=$(best_of "$cli" md5 "$input")
t_openssl=$(best_of openssl md5 "$input")
t_md5sum=$(best_of md5sum "$input")
peak_kib=$(/usr/bin/time -f %M "$cli" md5 "$input" 2>&1 >/dev/null | tail -n 1)

awk -v o="$t_orlabrix" -v s="$t_openssl" -v m="$t_md5sum" -v k="$peak_kib" -v runs="$runs" 'BEGIN {
  printf "md5 of 1 GB, best of %d runs:\n", runs
  printf "  orlabrix md5  %7.3f s  %7.1f MB/s\n", o, 1000 / o
  printf "  openssl md5   %7.3f s  %7.1f MB/s\n", s, 1000 / s
  printf "  md5sum        %7.3f s  %7.1f MB/s\n", m, 1000 / m
  printf "  ratio orlabrix/openssl  %.2f (target <= 1.10)\n", o / s
  printf "  ratio orlabrix/md5sum   %.2f\n", o / m
  printf "  peak memory of orlabrix md5  %.1f MiB (target < 32 MiB)\n", k / 1024
}'
