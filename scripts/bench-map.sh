#!/usr/bin/env bash
# Times the regional map at its finest spacing as a user runs it, without the
# picture: `arven map --spacing 0.1` with the table on standard output
# (discarded), best wall and processor seconds of N runs, then the
# instructions executed (callgrind, when valgrind is installed).  Run it when
# `uptime` shows the machine otherwise idle.  Usage:
# scripts/bench-map.sh [ARVEN [N]]   (default build/tools/arven/arven, 5 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
arven=${1:-build/tools/arven/arven}
runs=${2:-5}
[ -x "$arven" ] || { echo "bench-map.sh: no program at $arven (build it first)" >&2; exit 1; }
command -v /usr/bin/time > /dev/null || { echo "bench-map.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }
uptime
best=""
for _ in $(seq "$runs"); do
  line=$( { /usr/bin/time -f "%e %U %S" "$arven" map --spacing 0.1 > /dev/null; } 2>&1 | tail -n 1)
  read -r wall user sys <<< "$line"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  echo "wall ${wall} s, processor ${cpu} s"
  if [ -z "$best" ] || awk -v a="$wall" -v b="${best%% *}" 'BEGIN { exit !(a < b) }'; then best="$wall $cpu"; fi
done
echo "best: wall ${best%% *} s, processor ${best##* } s"
if command -v valgrind > /dev/null; then
  out=$(mktemp -d)
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" "$arven" map --spacing 0.1 > /dev/null 2> "$out/log"
  grep -o 'Collected : [0-9]*' "$out/log" | sed 's/Collected : /instructions: /'
  rm -rf "$out"
fi
