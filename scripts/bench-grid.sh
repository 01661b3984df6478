#!/usr/bin/env bash
# Counts the instructions (callgrind) of one whole grid run at epoch 1500
# against those of the input/output floor: a C program that reads the same
# epoch and coefficient file and writes a report of the same records and
# widths, with no field computation.  Both run in one scratch directory
# holding the bundled coefficient file; prints both counts and their ratio.
# Usage: scripts/bench-grid.sh FLOOR_SOURCE [GRIDRUN]
#   FLOOR_SOURCE  the floor program's C source (built here with cc -O2)
#   GRIDRUN       default build/tools/gridrun/gridrun
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: scripts/bench-grid.sh FLOOR_SOURCE [GRIDRUN]" >&2; exit 2; }
floor_source=$(realpath "$1")
gridrun=$(realpath "${2:-build/tools/gridrun/gridrun}")
[ -x "$gridrun" ] || { echo "bench-grid.sh: no program at $gridrun (build it first)" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "bench-grid.sh: needs valgrind (Debian package valgrind)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cc -O2 -o "$out/floor" "$floor_source"
cp data/ARV_coeff_00.inp "$out/"
count() {
  (cd "$out" && echo 1500 | valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" "$@" > /dev/null 2> "$out/log")
  grep -o 'Collected : [0-9]*' "$out/log" | sed 's/Collected : //'
}
floor=$(count "$out/floor")
grid=$(count "$gridrun")
echo "floor:   $floor instructions"
echo "gridrun: $grid instructions"
awk -v g="$grid" -v f="$floor" 'BEGIN { printf "ratio:   %.3f\n", g / f }'
