# Sourced by every bench/*/run.sh. A run.sh gives each figure it measured as one row of
# the table that scripts/bench prints at the end:
#
#   bench_row OPERATION OURS UNIT PEER PEER_FIGURE TARGET PEAK_KIB
#
# OURS and PEER_FIGURE in the same UNIT, measured in the same run; TARGET the highest
# ratio OURS/PEER_FIGURE that meets it, or "-" for none; PEAK_KIB the peak resident
# memory of our process in KiB (as /usr/bin/time -f %M gives it), or "-".
# The row is one tab-separated line in $ORLABRIX_BENCH_ROWS.

bench_row() {
  if [ $# -ne 7 ]; then
    echo "bench_row: 7 fields wanted, $# given: $*" >&2
    return 1
  fi
  : "${ORLABRIX_BENCH_ROWS:?set by scripts/bench}"
  local IFS=$'\t'
  printf '%s\n' "$*" >>"$ORLABRIX_BENCH_ROWS"
}

# peak_kib COMMAND...: the peak resident memory of one run of COMMAND, in KiB.
peak_kib() {
  local file
  file=$(mktemp)
  if ! /usr/bin/time -f %M -o "$file" "$@" >/dev/null 2>&1; then
    rm -f "$file"
    echo "failed: $*" >&2
    return 1
  fi
  tail -n 1 "$file"
  rm -f "$file"
}
