#!/usr/bin/env bash
# How the costs grow with the number of entries: `orlabrix update-family` and
# `orlabrix check` on generated packages of 100,000 and 1,000,000 tiny entries (about
# 100 bytes each, in folders of a few thousand, as bench/update/make_package.py makes
# them), each a whole process on a fresh copy of the package. Rows (bench/row.sh):
# the CPU time (user + system) of the update at 1,000,000 entries against the same at
# 100,000 (target 12, for ten times the entries), and the peak memory of each command
# per entry against its budget (1 KiB for the update, 512 bytes for the check). A
# missed target is reported, not an error.
#
# The package of 1,000,000 entries takes minutes to make and to update (removing a
# work folder of a million files mostly waits for the disk): ORLABRIX_BENCH_ENTRIES
# names the sizes to measure, "100000 1000000" unless set.
set -euo pipefail
: "${ORLABRIX_BUILD_DIR:?set by scripts/bench}" "${ORLABRIX_BENCH_DIR:?set by scripts/bench}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../row.sh"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
check="$here/../../tests/package/check_update_result.py"
folder="$ORLABRIX_BENCH_DIR/entries"
document="$folder/FamilyParameters.xml"
work="$folder/work"
read -r -a sizes <<<"${ORLABRIX_BENCH_ENTRIES:-100000 1000000}"

mkdir -p "$folder"
printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' \
  '<family><category GUID="{7d1e0c55-9a3b-4f21-8e6d-1c2b3a4f5e60}"/></family>' >"$document"
export XDG_DATA_HOME="$ORLABRIX_BENCH_DIR/xdg-data"

# measure NAME COMMAND...: runs COMMAND once; sets NAME_cpu (user + system, s),
# NAME_user (s), NAME_wall (s) and NAME_kib (peak resident KiB).
measure() {
  local name=$1 out
  shift
  out=$(mktemp)
  if ! /usr/bin/time -f '%U %S %e %M' -o "$out" "$@" >"$folder/last-command.log" 2>&1; then
    echo "failed: $*" >&2
    cat "$folder/last-command.log" >&2
    rm -f "$out"
    return 1
  fi
  read -r user system wall kib < <(tail -n 1 "$out")
  rm -f "$out"
  printf -v "${name}_cpu" '%s' "$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')"
  printf -v "${name}_user" '%s' "$user"
  printf -v "${name}_wall" '%s' "$wall"
  printf -v "${name}_kib" '%s' "$kib"
}

declare -A cpu user wall update_kib check_kib
for entries in "${sizes[@]}"; do
  package="$folder/package-$entries.zip"
  # About 100 bytes an entry, a few more entries than asked (the folder entries).
  python3 "$here/../update/make_package.py" "$package" "$entries" "$((entries / 10000))"
  rm -rf "$work"
  mkdir -p "$work"
  cp "$package" "$work/package.zip"
  sync
  measure update "$cli" update-family "$work/package.zip" "$document"
  said=$(python3 "$check" "$work/package.zip" "$package" "$document")
  if [ "$said" != new ]; then
    echo "the updated package of $entries entries is wrong: $said" >&2
    exit 1
  fi
  measure checked "$cli" check "$work/package.zip"
  rm -rf "$work"
  count=$(python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' "$package")
  cpu[$entries]=$update_cpu
  user[$entries]=$update_user
  wall[$entries]=$update_wall
  update_kib[$entries]=$update_kib
  check_kib[$entries]=$checked_kib
  echo "$entries entries ($count in the package): update ${update_cpu} s CPU, ${update_wall} s wall," \
    "${update_kib} KiB; check ${checked_cpu} s CPU, ${checked_wall} s wall, ${checked_kib} KiB"
  bench_row "orlabrix update-family, $count tiny entries, peak" \
    "$(awk -v k="$update_kib" -v n="$count" 'BEGIN { printf "%.0f", k * 1024 / n }')" "B/entry" \
    "budget" 1024 1.0 "$update_kib"
  bench_row "orlabrix check, $count tiny entries, peak" \
    "$(awk -v k="$checked_kib" -v n="$count" 'BEGIN { printf "%.0f", k * 1024 / n }')" "B/entry" \
    "budget" 512 1.0 "$checked_kib"
done

if [ -n "${cpu[100000]:-}" ] && [ -n "${cpu[1000000]:-}" ]; then
  bench_row "orlabrix update-family CPU, 1,000,000 tiny entries" "${cpu[1000000]}" s \
    "same, 100,000 entries" "${cpu[100000]}" 12 "${update_kib[1000000]}"
  # The system's share is mostly the file system's: it grows faster than the entries
  # once the extracted files are written back to the disk (each holds a page).
  bench_row "orlabrix update-family user CPU, 1,000,000 tiny entries" "${user[1000000]}" s \
    "same, 100,000 entries" "${user[100000]}" 12 "${update_kib[1000000]}"
  bench_row "orlabrix update-family wall, 1,000,000 tiny entries" "${wall[1000000]}" s \
    "same, 100,000 entries" "${wall[100000]}" - "${update_kib[1000000]}"
fi
