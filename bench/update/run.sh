#!/usr/bin/env bash
# `orlabrix update-family PKG XML` against the commands a user could run instead, on
# packages of 5, 153 and 501 MB and of 20,002 to 1,000,000 tiny entries, as rows of the
# table (bench/row.sh). Peers:
#   - Info-ZIP's update in place, `zip PKG CustomData/FamilyParameters.xml` in a folder
#     holding the document, then `sync PKG`;
#   - `cp PKG NEW`, then `sync NEW`: the floor of any update that writes a new file;
#   - at 153 MB, `unzip -q`, `zip -qr` of what it extracted, then `sync`: a weak peer.
# Each command a whole process on a fresh copy of the package on the same disk, warm
# cache, best of 3 (a command whose run takes more than 5 minutes runs once); each ends
# with its file on the disk (ours flushes it itself). Every update of ours is checked
# entry by entry, and so is the first of Info-ZIP's. Also rows of our peak memory and
# of our CPU time at 1,000,000 entries against 100,000. A missed target is reported,
# not an error: the script fails only when a command fails or an update is wrong.
#
# ORLABRIX_BENCH_MEGABYTES names the sized packages ("5 153 501" unless set) and
# ORLABRIX_BENCH_ENTRIES the tiny ones ("20002 100000 200002 1000000" unless set); an
# empty one measures none of its kind. The packages are made on the first run: the one
# of a million entries takes half a minute, its updates minutes.
set -euo pipefail
: "${ORLABRIX_BUILD_DIR:?set by scripts/bench}" "${ORLABRIX_BENCH_DIR:?set by scripts/bench}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../row.sh"
cli="$ORLABRIX_BUILD_DIR/cli/orlabrix"
check="$here/../../tests/package/check_update_result.py"
runs=${ORLABRIX_BENCH_RUNS:-3}
once_after=${ORLABRIX_BENCH_ONCE_AFTER:-300}
folder="$ORLABRIX_BENCH_DIR/update"
# Shared with bench/entries, which makes the same tiny packages the same way.
tiny_folder="$ORLABRIX_BENCH_DIR/tiny"
work="$folder/work"
document="$folder/FamilyParameters.xml"
read -r -a sized <<<"${ORLABRIX_BENCH_MEGABYTES-5 153 501}"
read -r -a tiny <<<"${ORLABRIX_BENCH_ENTRIES-20002 100000 200002 1000000}"
# make_package.py's ENTRIES and MEGABYTES for each size: 52, 2,102 and 502 entries.
declare -A shape=([5]="46 5" [153]="2000 161.5" [501]="476 527")

mkdir -p "$folder" "$tiny_folder"
printf '%s\n' '<?xml version="1.0" encoding="utf-8"?>' \
  '<family><category GUID="{7d1e0c55-9a3b-4f21-8e6d-1c2b3a4f5e60}"/><param name="width" value="1200"/></family>' \
  >"$document"
# Nothing of the update goes to the user's own data folder.
export XDG_DATA_HOME="$ORLABRIX_BENCH_DIR/xdg-data"

# A fresh copy of the package alone in the work folder beside the folder that holds
# the document for zip, all written out to the disk (so that no run pays for writing
# back what the one before left), its pages still in the cache.
fresh_copy() {
  cd "$folder"
  rm -rf "$work"
  mkdir -p "$work/doc/CustomData"
  cp "$document" "$work/doc/CustomData/FamilyParameters.xml"
  cp "$1" "$work/package.zip"
  sync
  # zip takes the document's name relative to the current folder.
  cd "$work/doc"
}

# Every command runs under /usr/bin/time, which gives the CPU time and the peak of ours,
# so that each pays the same for it.
stats="$folder/stats.txt"
log="$folder/last-command.log"
timed() { /usr/bin/time -f '%U %S %M' -o "$stats" "$@" >>"$log" 2>&1; }

ours() { timed "$cli" update-family "$work/package.zip" "$document"; }
zip_in_place() { timed zip "$work/package.zip" CustomData/FamilyParameters.xml && sync "$work/package.zip"; }
copy() { timed cp "$work/package.zip" "$work/new.zip" && sync "$work/new.zip"; }
unzip_zip() {
  timed unzip -q "$work/package.zip" -d "$work/extracted" \
    && (cd "$work/extracted" && timed zip -qr "$work/new.zip" .) && sync "$work/new.zip"
}

# verify PACKAGE WHO: the update of a fresh copy of PACKAGE did its work.
verify() {
  local said
  said=$(python3 "$check" "$work/package.zip" "$1" "$document")
  if [ "$said" != new ]; then
    echo "$2 left a wrong package: $said" >&2
    exit 1
  fi
}

# measure PACKAGE COMMAND...: best of $runs runs of each COMMAND, taken in turn, each on
# a fresh copy. Sets best[COMMAND] (s); for ours also cpu (user + system, best, s) and
# peak (the largest peak resident memory, KiB).
declare -A best
measure() {
  local package=$1 command round start end seconds user system kib
  shift
  local -A once=()
  best=()
  cpu=
  peak=0
  for round in $(seq "$runs"); do
    for command in "$@"; do
      [ -n "${once[$command]:-}" ] && continue
      fresh_copy "$package"
      : >"$log"
      start=$(date +%s%N)
      if ! "$command"; then
        echo "failed: $command on $package" >&2
        cat "$log" >&2
        exit 1
      fi
      end=$(date +%s%N)
      seconds=$(awk -v n=$((end - start)) 'BEGIN { printf "%.4f", n / 1e9 }')
      read -r user system kib < <(tail -n 1 "$stats")
      echo "$command, round $round: $seconds s; its last process: $user s user, $system s system, $kib KiB"
      if [ "$command" = ours ]; then
        verify "$package" "orlabrix update-family"
        cpu=$(awk -v u="$user" -v s="$system" -v c="$cpu" 'BEGIN { t = u + s; if (c != "" && c < t) t = c; printf "%.2f", t }')
        [ "$kib" -gt "$peak" ] && peak=$kib
      elif [ "$command" = zip_in_place ] && [ "$round" = 1 ]; then
        verify "$package" "zip"
      fi
      if [ -z "${best[$command]:-}" ] || awk -v a="$seconds" -v b="${best[$command]}" 'BEGIN { exit !(a < b) }'; then
        best[$command]=$seconds
      fi
      if awk -v a="$seconds" -v b="$once_after" 'BEGIN { exit !(a > b) }'; then
        echo "$command took more than $once_after s: measured once"
        once[$command]=1
      fi
    done
  done
  cd "$folder"
  rm -rf "$work"
}

# 1000000 as "1,000,000"; a file of 153331822 bytes as "153" (MB).
thousands() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
megabytes() { awk -v b="$(stat -c %s "$1")" 'BEGIN { m = b / 1e6; f = m < 10 ? "%.2f" : m < 100 ? "%.1f" : "%.0f"; printf f, m }'; }
entry_count() { python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' "$1"; }

for size in "${sized[@]}"; do
  [ -n "${shape[$size]:-}" ] || { echo "no package of $size MB: 5, 153 or 501" >&2; exit 1; }
  read -r entries mb <<<"${shape[$size]}"
  package="$folder/package-${entries}x${mb}.zip"
  python3 "$here/make_package.py" "$package" "$entries" "$mb"
  operation="orlabrix update-family, $(megabytes "$package") MB in $(thousands "$(entry_count "$package")") entries"
  echo "$operation"
  if [ "$size" = 153 ]; then
    measure "$package" ours zip_in_place copy unzip_zip
  else
    measure "$package" ours zip_in_place copy
  fi
  if [ "$size" -ge 150 ]; then zip_target=1.0 copy_target=2.0; else zip_target=1.5 copy_target=-; fi
  bench_row "$operation" "${best[ours]}" s "zip in place, then sync" "${best[zip_in_place]}" "$zip_target" "$peak"
  bench_row "$operation" "${best[ours]}" s "cp, then sync" "${best[copy]}" "$copy_target" "$peak"
  if [ "$size" = 153 ]; then
    bench_row "$operation" "${best[ours]}" s "unzip, zip -r, sync (weak)" "${best[unzip_zip]}" - "$peak"
    bench_row "$operation, peak" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" MiB \
      budget 64 1.0 "$peak"
  fi
done

declare -A tiny_cpu tiny_peak
for count in "${tiny[@]}"; do
  package="$tiny_folder/package-$count.zip"
  python3 "$here/make_package.py" --tiny "$package" "$count"
  operation="orlabrix update-family, $(thousands "$(entry_count "$package")") tiny entries ($(megabytes "$package") MB)"
  echo "$operation"
  measure "$package" ours zip_in_place copy
  tiny_cpu[$count]=$cpu
  tiny_peak[$count]=$peak
  case $count in 20002 | 200002 | 1000000) zip_target=1.5 ;; *) zip_target=- ;; esac
  bench_row "$operation" "${best[ours]}" s "zip in place, then sync" "${best[zip_in_place]}" "$zip_target" "$peak"
  bench_row "$operation" "${best[ours]}" s "cp, then sync" "${best[copy]}" - "$peak"
  if [ "$count" = 1000000 ]; then
    bench_row "orlabrix update-family, 1,000,000 tiny entries, peak" \
      "$(awk -v k="$peak" -v n="$count" 'BEGIN { printf "%.0f", k * 1024 / n }')" B/entry \
      budget 600 1.0 "$peak"
  fi
done

# Ten times the entries may cost at most 11 times the CPU time.
if [ -n "${tiny_cpu[100000]:-}" ] && [ -n "${tiny_cpu[1000000]:-}" ]; then
  bench_row "orlabrix update-family CPU, 1,000,000 tiny entries" "${tiny_cpu[1000000]}" s \
    "same, 100,000 entries" "${tiny_cpu[100000]}" 11 "${tiny_peak[1000000]}"
fi
