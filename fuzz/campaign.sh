#!/usr/bin/env bash
# A long fuzzing run: several workers per target at once, sharing one corpus per target. Workers
# 1, 4, 7, ... trace comparisons (they solve the operands of compares) and take inputs up to
# LUMARO_FUZZ_MAX_LEN; the others come from a build without that tracing, which runs about half as
# fast again, and take inputs up to LUMARO_FUZZ_SMALL_LEN, as most of what a parser can do fits in
# a few kilobytes and a large input costs as much as hundreds of small ones. Prints, per target, the
# executions of all its workers and the crash inputs saved; exits 1 when a worker found a crash.
#
#   bash fuzz/campaign.sh SECONDS WORKERS [TARGET...]
#
#   SECONDS  how long each worker runs
#   WORKERS  workers per target
#   TARGET   default: all five
#
# Builds build/fuzz (as .ci/extra-fuzz does) and build/fuzz-nocmp; the corpora grow in
# build/fuzz/corpus/<target>, crash inputs land in build/fuzz/artifacts/<target>/, each worker
# logs to build/fuzz/campaign/<target>.<n>.log. LUMARO_FUZZ_MAX_LEN defaults to 1048576,
# LUMARO_FUZZ_SMALL_LEN to 4096.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  sed -n '2,16p' "$0" >&2
  exit 2
fi
seconds=$1 workers=$2
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_ini_parse fuzz_component_roundtrip fuzz_form_reader fuzz_check fuzz_import)
maxLen=${LUMARO_FUZZ_MAX_LEN:-1048576}
smallLen=${LUMARO_FUZZ_SMALL_LEN:-4096}

configure() {  # build-dir trace-cmp
  [ -f "$1/CMakeCache.txt" ] && return 0
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DLUMARO_BUILD_FUZZERS=ON -DLUMARO_FUZZ_TRACE_CMP="$2" -DLUMARO_WERROR=ON \
    -DLUMARO_BUILD_TESTS=OFF -DLUMARO_BUILD_EXAMPLES=OFF -DLUMARO_BUILD_PACKAGES=OFF >/dev/null
}
configure build/fuzz ON
configure build/fuzz-nocmp OFF
cmake --build build/fuzz --target "${targets[@]}"
cmake --build build/fuzz-nocmp --target "${targets[@]}"

# No allocation stacks, a smaller quarantine and no filling of new blocks: the allocator's stack
# walks, the page faults of a large quarantine and the fill are a third of an execution of the
# allocation-heavy targets, and none of them finds a fault. A crash input, run again alone (with
# the defaults), reports in full.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=0:malloc_context_size=0:quarantine_size_mb=32:max_malloc_fill_size=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs=build/fuzz/campaign
mkdir -p "$logs"
stamp=$logs/.started
touch "$stamp"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t" "build/fuzz/artifacts/$t"
  for ((n = 1; n <= workers; n++)); do
    build=build/fuzz-nocmp len=$smallLen
    [ $((n % 3)) = 1 ] && build=build/fuzz len=$maxLen
    "$build/fuzz/$t" -max_total_time="$seconds" -max_len="$len" -timeout=60 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/artifacts/$t/" \
      "build/fuzz/corpus/$t" "build/fuzz/fuzz/seeds/$t" >"$logs/$t.$n.log" 2>&1 &
    pids+=($!)
  done
done
echo "campaign: ${#targets[@]} targets x $workers workers for ${seconds}s, logs in $logs" >&2
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

for t in "${targets[@]}"; do
  runs=0
  for ((n = 1; n <= workers; n++)); do
    units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.$n.log" | tail -1)
    runs=$((runs + ${units:-0}))
  done
  crashes=$(find "build/fuzz/artifacts/$t" -type f -newer "$stamp" | wc -l)
  printf '%s: %d executions, %d crash inputs\n' "$t" "$runs" "$crashes"
done
exit $status
