#!/usr/bin/env bash
# `orlabrix update-family` on a package of about 300 MB in about 2,100 entries, against
# the same work done with Info-ZIP (`unzip -q`, then `zip -qr` of what it extracted) and
# against `unzip -q` alone, each a whole process on a fresh copy of the package on the
# same disk, median of a few runs, as rows of the table (bench/row.sh) with the peak
# memory of the update. A missed target is reported, not an error: the script fails
# only when a command fails.
set -euo pipefail
: "${ORLABRIX_BUILD_DIR:?set by scripts/bench}" "${ORLABRIX_BENCH_DIR:?set by scripts/bench}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../row.sh"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
check="$here/../../tests/package/check_update_result.py"
runs=${ORLABRIX_BENCH_RUNS:-3}
folder="$ORLABRIX_BENCH_DIR/update"
source_package="$folder/package-2000x320.zip"
document="$folder/FamilyParameters.xml"
work="$folder/work"
log="$folder/last-command.log"

mkdir -p "$folder"
# 2,000 data entries and about 100 folder entries; 320 requested gives about 300 MB.
python3 "$here/make_package.py" "$source_package" 2000 320
printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' \
  '<family><category GUID="{7d1e0c55-9a3b-4f21-8e6d-1c2b3a4f5e60}"/><param name="width" value="1200"/></family>' \
  >"$document"
# Nothing of the update goes to the user's own data folder.
export XDG_DATA_HOME="$ORLABRIX_BENCH_DIR/xdg-data"

# A fresh copy of the package alone in the work folder, written out to the disk, so
# that no run pays for writing back what the one before left in the page cache.
fresh_copy() {
  rm -rf "$work"
  mkdir -p "$work"
  cp "$source_package" "$work/package.zip"
  sync
}

# time_ns COMMAND...: the wall-clock nanoseconds of one run, its output in $log.
time_ns() {
  local start end
  start=$(date +%s%N)
  if ! "$@" >"$log" 2>&1; then
    echo "failed: $*" >&2
    cat "$log" >&2
    return 1
  fi
  end=$(date +%s%N)
  echo $((end - start))
}

# median_s COMMAND...: the median of $runs runs in seconds, each on a fresh copy.
median_s() {
  local times=() i t
  for i in $(seq "$runs"); do
    fresh_copy
    t=$(time_ns "$@") || exit 1
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'
}

update() { "$cli" update-family "$work/package.zip" "$document"; }
unzip_only() { unzip -q "$work/package.zip" -d "$work/extracted"; }
unzip_zip() { unzip_only && (cd "$work/extracted" && zip -qr "$work/new.zip" .); }

# The update must have done its work: every entry carried over, the new document in.
fresh_copy
update >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
said=$(python3 "$check" "$work/package.zip" "$source_package" "$document")
if [ "$said" != new ]; then
  echo "the updated package is wrong: $said" >&2
  exit 1
fi
entries=$(python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' "$source_package")
megabytes=$(($(stat -c %s "$source_package") / 1000000))

t_update=$(median_s update)
t_unzip_zip=$(median_s unzip_zip)
t_unzip=$(median_s unzip_only)
fresh_copy
/usr/bin/time -f %M -o "$folder/peak-kib.txt" "$cli" update-family "$work/package.zip" "$document" >"$log" 2>&1 \
  || { cat "$log" >&2; exit 1; }
peak_kib=$(tail -n 1 "$folder/peak-kib.txt")
rm -rf "$work"

operation="orlabrix update-family, $megabytes MB in $entries entries"
bench_row "$operation" "$t_update" s "unzip -q, then zip -qr" "$t_unzip_zip" 0.15 "$peak_kib"
# With 4 cores or more the extraction's threads must halve unzip's time.
if [ "$(nproc)" -ge 4 ]; then unzip_target=0.5; else unzip_target=1.0; fi
bench_row "$operation" "$t_update" s "unzip -q" "$t_unzip" "$unzip_target" "$peak_kib"
