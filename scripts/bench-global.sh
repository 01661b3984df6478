#!/usr/bin/env bash
# Counts with callgrind the instructions per point of the global model's
# field (bench/bench_global.cpp) against the plain spherical-harmonic
# reference: each sweep function is run once over the benchmark's points and
# only the instructions inside it are counted (a curve's points are its
# epochs; a design's, its sites).  Prints one line per sweep:
# its name, the instructions per point, and the ratio to the reference.
# Usage: scripts/bench-global.sh [BENCH_GLOBAL]
#   BENCH_GLOBAL  default build-bench/bench/bench_global (a build configured
#                 with -DARVEN_BENCHMARKS=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
bench=$(realpath "${1:-build-bench/bench/bench_global}")
[ -x "$bench" ] || { echo "bench-global.sh: no program at $bench (build it first)" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "bench-global.sh: needs valgrind (Debian package valgrind)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
points=$(grep -o 'POINTS = [0-9]*' bench/bench_global.cpp | grep -o '[0-9]*$')
# count BENCHMARK SWEEP: instructions inside SWEEP over one iteration of BENCHMARK.
count() {
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" --collect-atstart=no \
    "--toggle-collect=*::$2(*" "$bench" "--benchmark_filter=^$1\$" --benchmark_min_time=0 \
    > "$out/stdout" 2> "$out/log"
  local iterations
  iterations=$(awk -v name="$1" '$1 == name { print $6 }' "$out/stdout")
  [ "$iterations" = 1 ] || { echo "bench-global.sh: $1 ran $iterations iterations, expected 1" >&2; exit 1; }
  grep -o 'Collected : [0-9]*' "$out/log" | sed 's/Collected : //'
}
reference=$(count BM_Reference reference_sweep)
report() {  # report NAME INSTRUCTIONS
  awk -v n="$1" -v c="$2" -v p="$points" -v r="$reference" \
    'BEGIN { printf "%-14s %8.0f instructions per point  %.3f x reference\n", n, c / p, c / r }'
}
report reference "$reference"
for pair in BM_PlainField:plain_sweep BM_PreparedEpoch:prepared_sweep BM_Curve:curve_sweep BM_SiteDesign:design_sweep; do
  name=${pair%%:*}
  sweep=${pair##*:}
  grep -q "^void $name(" bench/bench_global.cpp || continue
  report "${sweep%_sweep}" "$(count "$name" "$sweep")"
done
