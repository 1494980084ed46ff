#!/usr/bin/env bash
# Builds the benchmarks and runs ours and the peers' (SimpleIni, inih's INIReader, Free Pascal's
# TMemIniFile, Python's configparser; for lumaro-ps3's PO exchange gettext's msgfmt --check and
# translate-toolkit's ini2po/po2ini) on the same files in one run, then prints the table of
# times, each peer's time divided by ours, and PASS/FAIL for each performance goal ("not judged" in
# a quick run).
#
#   bash bench/run-all.sh [--quick] [--strict] [--keep DIR]
#
#   --quick     one short run of everything (checks that it all builds and runs; times mean nothing)
#   --strict    exit 1 when a goal fails
#   --keep DIR  leave the files and the JSON results in DIR (default: a temporary folder, removed)
#
# Builds with the `bench` preset (build/bench). LUMARO_BENCH_BUILD_DIR=DIR uses that build folder
# instead: an existing one is only built, a new one is configured like the preset.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0 strict=0 keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --strict) strict=1 ;;
    --keep) keep=${2:?--keep needs a folder}; shift ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "run-all.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

build=${LUMARO_BENCH_BUILD_DIR:-}
if [ -z "$build" ]; then
  build=build/bench
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target lumaro_benchmarks
else
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMARO_BUILD_BENCHMARKS=ON -DLUMARO_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target lumaro_benchmarks
fi

if [ -n "$keep" ]; then
  work=$keep
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/lumaro-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
files=$work/files
results=$work/results
rm -rf "$files" "$results"
mkdir -p "$results"
"$build/bench/lumaro_bench_make_files" "$files" >/dev/null
export LUMARO_BENCH_DIR=$files

if [ $quick = 1 ]; then
  gbench=(--benchmark_min_time=0.01)
  peer_ms=1 peer_reps=1
else
  # Repetitions interleaved at random, medians reported: the machine may be busy with other work.
  gbench=(--benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
  peer_ms=200 peer_reps=5
fi

run_gbench() {  # name binary
  if [ -x "$2" ]; then
    echo "run-all: $1" >&2
    "$2" "${gbench[@]}" --benchmark_format=json >"$results/$1.json"
  else
    echo "run-all: $1 was not built (its library is missing), left out" >&2
  fi
}
run_gbench lumaro "$build/bench/lumaro_bench"
run_gbench simpleini "$build/bench/peers/peer_simpleini_bench"
run_gbench inireader "$build/bench/peers/peer_inireader_bench"
run_gbench exchange-inprocess "$build/bench/lumaro_exchange_bench"
run_gbench edit "$build/bench/lumaro_edit_bench"

# The write path's goals are about the save's own work. On a disk file system, renaming a new file
# over an old one makes the kernel write the new data out at the rename (ext4's auto_da_alloc), which
# no change of ours can remove: there the save is judged against that floor (Floor/RenameFile, in the
# same folder). The same load and save of de.ini run once more on a memory file system, where that
# floor is small, and the goal of the save against the load compares those two. A shared machine has
# slow spells of a second or so, long enough to cover all five repetitions of one of the two; fifteen
# shorter ones, interleaved, make it unlikely that no repetition of either runs outside such a spell.
memfs=""
if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
  memfs=$(mktemp -d /dev/shm/lumaro-bench.XXXXXX)
  trap 'rm -rf "$memfs"; [ -n "$keep" ] || rm -rf "$work"' EXIT
  cp -r "$files/." "$memfs/"
  echo "run-all: lumaro on tmpfs (load and save of de.ini)" >&2
  memfs_gbench=("${gbench[@]}")
  [ $quick = 1 ] || memfs_gbench=(--benchmark_min_time=0.1 --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true)
  LUMARO_BENCH_DIR=$memfs TMPDIR=$memfs "$build/bench/lumaro_bench" "${memfs_gbench[@]}" \
    --benchmark_filter='^Lumaro/(LoadFromFile/de|SaveToFile/de/nofsync)$|^Floor/(RenameFile|ReplaceFile)/de$' \
    --benchmark_format=json >"$results/memfs.json"
else
  echo "run-all: /dev/shm is no tmpfs here; the in-memory save goal is left out" >&2
fi

if [ -x "$build/bench/peers/fpc/peer_fpc_bench" ]; then
  echo "run-all: fpc" >&2
  "$build/bench/peers/fpc/peer_fpc_bench" "$files" "$peer_ms" "$peer_reps" >"$results/fpc.json"
else
  echo "run-all: the Free Pascal peer was not built (fpc is missing), left out" >&2
fi
echo "run-all: configparser" >&2
python3 bench/peers/configparser_bench.py "$files" --min-ms "$peer_ms" --repetitions "$peer_reps" >"$results/configparser.json"
echo "run-all: exchange (lumaro-ps3, msgfmt, ini2po, po2ini)" >&2
python3 bench/peers/exchange_bench.py "$files" "$build/tools/cli/lumaro-ps3" --min-ms "$peer_ms" --repetitions "$peer_reps" \
  >"$results/exchange.json"

# The mount's own type: statfs tells ext2, ext3 and ext4 apart by no number, so stat -f names all three.
files_fs=$(findmnt -n -o FSTYPE --target "$files" 2>/dev/null | head -n 1 || true)
[ -n "$files_fs" ] || files_fs=$(stat -f -c %T "$files")
report=(--files "$files" --files-fs "$files_fs")
[ $quick = 1 ] && report+=(--quick)
[ $strict = 1 ] && report+=(--strict)
python3 bench/report.py "${report[@]}" "$results"/*.json
