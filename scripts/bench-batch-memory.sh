#!/usr/bin/env bash
# Batch dating's memory, measured by hand: builds arven and the benchmark's
# input writer in build-bench/ (Release), writes ROWS synthetic samples
# (bench/arven/batch_input.hpp, ten per site; default 10^6) and reports the
# peak resident memory (GNU time's maximum resident set size) of
# `arven date --batch` over 0..1900 AD in one-year steps, with the table
# written to --out and to standard output.  The rows are dated and written a
# window at a time, so the figure does not grow with ROWS.
# Usage: scripts/bench-batch-memory.sh [ROWS]
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DARVEN_BENCHMARKS=ON -DARVEN_TESTS=OFF > /dev/null
cmake --build build-bench -j2 --target arven make_batch_input > /dev/null
arven=$PWD/build-bench/tools/arven/arven
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/arven/make_batch_input "$rows" 10 > "$work/samples.csv"
echo "input: $rows rows, $(( $(stat -c %s "$work/samples.csv") / 1048576 )) MB"

# peak OUTPUT COMMAND...: runs COMMAND with its standard output to OUTPUT.
peak() {
  local output=$1
  shift
  # Exit status 2 (rows skipped) is a result too; the notices go to a file.
  /usr/bin/time -f "%M %e" -o "$work/time" "$@" > "$output" 2> "$work/notices" || [ $? -eq 2 ]
  read -r kb wall < <(tail -n 1 "$work/time")  # after a line on a non-zero status
  echo "$(( kb / 1024 )) MB peak resident memory ($kb kB), $wall s wall"
}
echo "--out file:      $(peak /dev/null "$arven" date --batch "$work/samples.csv" --out "$work/dated.csv")"
echo "  rows written:  $(grep -vc '^#' "$work/dated.csv") (with the column header)"
echo "standard output: $(peak "$work/stdout.csv" "$arven" date --batch "$work/samples.csv")"
