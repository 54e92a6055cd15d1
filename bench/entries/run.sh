#!/usr/bin/env bash
# The memory of `orlabrix check` as the entries grow: its peak resident memory per
# entry on packages of 100,000, 200,002 and 1,000,000 tiny entries (about 100 bytes each, as
# bench/update/make_package.py --tiny makes them, the same files as bench/update's),
# against a budget of 512 bytes an entry (target 1.0), as rows of the table
# (bench/row.sh). A missed target is reported, not an error. The update's rows on the
# same packages are bench/update's.
#
# Its wall time against `unzip -tq` on the same package right after (target 1.0).
#
# ORLABRIX_BENCH_ENTRIES names the sizes to measure, "100000 200002 1000000" unless set.
set -euo pipefail
: "${ORLABRIX_BUILD_DIR:?set by scripts/bench}" "${ORLABRIX_BENCH_DIR:?set by scripts/bench}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../row.sh"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
folder="$ORLABRIX_BENCH_DIR/tiny"
read -r -a sizes <<<"${ORLABRIX_BENCH_ENTRIES-100000 200002 1000000}"

mkdir -p "$folder"
export XDG_DATA_HOME="$ORLABRIX_BENCH_DIR/xdg-data"

for entries in "${sizes[@]}"; do
  package="$folder/package-$entries.zip"
  python3 "$here/../update/make_package.py" --tiny "$package" "$entries"
  stats=$(mktemp)
  if ! /usr/bin/time -f '%U %S %e %M' -o "$stats" "$cli" check "$package" >"$folder/last-check.log" 2>&1; then
    echo "failed: orlabrix check $package" >&2
    cat "$folder/last-check.log" >&2
    exit 1
  fi
  read -r user system wall kib < <(tail -n 1 "$stats")
  # Info-ZIP's test of every entry on the same file, right after, the same way.
  if ! /usr/bin/time -f '%U %S %e %M' -o "$stats" unzip -tq "$package" >/dev/null 2>&1; then
    echo "failed: unzip -tq $package" >&2
    exit 1
  fi
  read -r _ _ unzip_wall _ < <(tail -n 1 "$stats")
  rm -f "$stats"
  count=$(python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' "$package")
  echo "$count entries: check $user s user, $system s system, $wall s wall, $kib KiB"
  echo "$count entries: unzip -tq $unzip_wall s wall"
  label=$(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$count")
  bench_row "orlabrix check, $label tiny entries" "$wall" "s" "unzip -tq" "$unzip_wall" 1.0 "$kib"
  bench_row "orlabrix check, $(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$count") tiny entries, peak" \
    "$(awk -v k="$kib" -v n="$count" 'BEGIN { printf "%.0f", k * 1024 / n }')" "B/entry" \
    "budget" 512 1.0 "$kib"
done
