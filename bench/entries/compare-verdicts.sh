#!/usr/bin/env bash
# Runs `orlabrix check --json` with two builds over the same packages and shows
# where their outputs or exit statuses differ: a change to the reading that is
# meant to be only faster must show none.
#   bench/entries/compare-verdicts.sh OLD_ORLABRIX NEW_ORLABRIX [PKG...]
# Without PKG: every .zip under tests/data, and the tiny packages of bench/entries
# where they were made (build-bench/data/tiny, or ORLABRIX_BENCH_DIR/tiny).
# A build kept elsewhere with its libraries beside it (a copy of build-bench/cli/orlabrix
# with libOrlaBrix*.so*) runs with them. Exits 1 when any differs.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_ORLABRIX NEW_ORLABRIX [PKG...]" >&2
  exit 2
fi
old=$1 new=$2
shift 2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
packages=("$@")
if [ ${#packages[@]} -eq 0 ]; then
  shopt -s nullglob
  packages=("$root"/tests/data/*.zip "${ORLABRIX_BENCH_DIR:-$root/build-bench/data}"/tiny/package-*.zip)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each build in a home of its own, so that neither sees what the other kept.
mkdir -p "$work/old-home" "$work/new-home"
libraries() { [ -e "$(dirname "$1")/libOrlaBrixTools.so.1" ] && dirname "$1"; }
old_libraries=$(libraries "$old") new_libraries=$(libraries "$new")
differ=0
for package in "${packages[@]}"; do
  LD_LIBRARY_PATH=$old_libraries HOME="$work/old-home" XDG_DATA_HOME="$work/old-home/data" XDG_CONFIG_HOME="$work/old-home/config" \
    "$old" check --json "$package" >"$work/old.out" 2>"$work/old.err"
  echo "exit $?" >>"$work/old.out"
  LD_LIBRARY_PATH=$new_libraries HOME="$work/new-home" XDG_DATA_HOME="$work/new-home/data" XDG_CONFIG_HOME="$work/new-home/config" \
    "$new" check --json "$package" >"$work/new.out" 2>"$work/new.err"
  echo "exit $?" >>"$work/new.out"
  if ! diff -u "$work/old.out" "$work/new.out" >"$work/diff" || ! diff -q "$work/old.err" "$work/new.err" >/dev/null; then
    echo "differs: $package"
    cat "$work/diff"
    diff -u "$work/old.err" "$work/new.err"
    differ=1
  fi
done
echo "${#packages[@]} packages compared, $([ $differ = 0 ] && echo none differs || echo some differ)"
exit $differ
