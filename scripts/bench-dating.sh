#!/usr/bin/env bash
# Batch dating's cost, measured by hand: builds arven and the benchmark's
# input writer in build-bench/ (Release), writes 10,000 synthetic samples
# (bench/arven/batch_input.hpp) every one at its own site and ten per site,
# and reports for `arven date --batch` over 0..1900 AD in one-year steps
#   - callgrind instructions per sample (the whole run less a one-sample run,
#     over 10,000), with the functions that take the most;
#   - wall and CPU seconds on every processor, the best of three runs, and
#     samples per second from the wall time.
# Time it on an otherwise idle machine (`uptime` load well below the number
# of processors).  Usage: scripts/bench-dating.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
scripts/install-packages.sh valgrind
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DARVEN_BENCHMARKS=ON -DARVEN_TESTS=OFF > /dev/null
cmake --build build-bench -j2 --target arven make_batch_input > /dev/null
arven=$PWD/build-bench/tools/arven/arven
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-bench/bench/arven/make_batch_input 1 1 > "$work/one.csv"
build-bench/bench/arven/make_batch_input 10000 1 > "$work/own.csv"
build-bench/bench/arven/make_batch_input 10000 10 > "$work/ten.csv"

instructions() {
  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$work/cg.$1" "$arven" date --batch "$work/$1.csv" \
    > /dev/null 2> "$work/cg.$1.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg.$1.log"
}
startup=$(instructions one)
for input in own ten; do
  total=$(instructions $input)
  echo "$input: $(( (total - startup) / 10000 )) instructions per sample (callgrind; $total in all, $startup to start)"
  callgrind_annotate --inclusive=no "$work/cg.$input" 2> /dev/null | grep -E '^ *[0-9,]+ \(' | sed -n 2,9p |
    sed -E 's/ \[[^]]*\]$//' | cut -c1-140
done

echo "load: $(uptime)"
for input in own ten; do
  best=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$arven" date --batch "$work/$input.csv" > /dev/null
    read -r wall user sys < "$work/time"
    if [ -z "$best" ] || awk -v a="$wall" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then
      best="$wall $user $sys"
    fi
  done
  read -r wall user sys <<< "$best"
  echo "$input: best of $runs: $wall s wall, $user s user + $sys s system CPU;" \
    "$(awk -v w="$wall" 'BEGIN { printf "%.0f", 10000 / w }') samples per second"
done
