#!/usr/bin/env bash
# Builds the grid program and runs it in a scratch working directory that holds
# the bundled coefficient file; type the epoch at the prompt.  The report
# grid_arven.ma.3.dat stays in that directory, whose path is printed at the end.
# First installs the Debian packages the build needs (as the test command
# does), with its messages on standard error and without touching standard
# input, which belongs to the program's dialogue.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh < /dev/null >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j2 --target gridrun > /dev/null
program="$PWD/build/tools/gridrun/gridrun"
scratch=$(mktemp -d)
cp data/ARV_coeff_00.inp "$scratch/"
cd "$scratch"
status=0
"$program" || status=$?
echo "Report: $scratch/grid_arven.ma.3.dat (exit status $status)" >&2
exit $status
