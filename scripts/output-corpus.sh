#!/usr/bin/env bash
# Writes a corpus of the tool's outputs (curves, datings, batches, maps and
# exports, regional and global, with and without uncertainties) into DIR and
# a SHA-256 list of them in DIR/SHA256SUMS.  Made once before a change that
# must not alter any output and once after it, the two lists are compared:
#   scripts/output-corpus.sh BUILD_DIR DIR [CURVES_DIR]
#   diff before/SHA256SUMS after/SHA256SUMS
# BUILD_DIR holds tools/arven/arven and bench/arven/make_batch_input (a build
# configured with -DARVEN_BENCHMARKS=ON).  CURVES_DIR holds the published
# reference curves Bulgaria_?.ref (default ../shared/data/curves); the
# reference-curve datings are left out when it is missing.  Diagnostics name
# files by their paths, so both runs use the same checkout and directories.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")
arven="$build/tools/arven/arven"
batch_input="$build/bench/arven/make_batch_input"
curves=$(realpath "${3:-../shared/data/curves}" 2> /dev/null || true)
[ -d "$curves" ] || curves=""
cd "$out"

run() {  # run NAME ARGS...: standard output to NAME.out, diagnostics to NAME.err, the exit status to NAME.status
    local name=$1
    shift
    set +e
    "$arven" "$@" > "$name.out" 2> "$name.err"
    echo $? > "$name.status"
    set -e
}

"$batch_input" 2000 1 > own.csv
"$batch_input" 2000 10 > ten.csv

# Regional model.
run curve-paris curve --lat 48.85 --lon 2.35 --from 0 --to 1900 --step 1
run curve-madrid-svg curve --lat 40.42 --lon -3.70 --step 25 --svg curve-madrid.svg
run curve-rome-magic curve --lat 41.9 --lon 12.5 --format magic --out curve-rome.magic
run curve-rome-chrono curve --lat 41.9 --lon 12.5 --format chronomodel --out rome
run date-paris date --lat 48.85 --lon 2.35 --dec 10 --inc 62 --a95 2.5 --out date-paris.csv --svg date-paris.svg
run date-athens date --lat 37.98 --lon 23.73 --dec -3 --inc 50 --a95 4 --level 0.68 --step 2
run date-misfit date --lat 48.85 --lon 2.35 --dec 120 --inc -20 --a95 2.5
run date-magic date --lat 48.85 --lon 2.35 --dec 10 --inc 62 --a95 2.5 --format magic
run batch-own date --batch own.csv --out batch-own.csv
run batch-ten date --batch ten.csv
run batch-magic date --batch ten.csv --format magic
for epoch in 0 1000 1500 1900; do
    run "map-$epoch" map --epoch "$epoch" --spacing 0.1
done
run map-svg map --epoch 1200 --spacing 0.5 --svg map-1200.svg --out map-1200.csv

# Global models, with and without their own errors.
for model in ARCH10k.1 ArchKalmag14k.r SHAWQ2k; do
    run "curve-$model" curve --model "$model" --lat 35.7 --lon 139.7 --from -100 --to 1900 --step 10
    run "date-$model" date --model "$model" --lat 41.9 --lon 12.5 --dec 5 --inc 58 --a95 3 --f 55 --f-error 3 \
        --from -100 --to 1900 --model-sigma 1,1,1 --out "date-$model.csv"
    run "map-$model" map --model "$model" --epoch 1000 --spacing 0.5
    run "batch-$model" date --model "$model" --batch ten.csv --from -100 --to 1900
done
run map-world map --model SHA.DIF.14k --epoch -500 --region -180,180,-90,90 --spacing 1
run compare compare --model ARCH10k.1 --model SHAWQ2k --model BIGMUDI4k.1 --lat 40.42 --lon -3.70 --from 0 --to 1900 --svg compare.svg \
    --out compare.csv

# Reference curves.
if [ -n "$curves" ]; then
    cp "$curves/Bulgaria_I.ref" "$curves/Bulgaria_F.ref" "$curves/Bulgaria_D.ref" .
    run ref-bulgaria date --curve-inc Bulgaria_I.ref --curve-f Bulgaria_F.ref --curve-site 42.7,23.3 --lat 43.2 \
        --lon 27.9 --dec 5 --inc 60 --a95 3 --f 60 --f-error 3 --from -1000 --to 1800
    run ref-bulgaria-faulty date --curve Bulgaria --lat 43.2 --lon 27.9 --dec 5 --inc 60 --a95 3
    rm Bulgaria_?.ref
fi

rm -f own.csv ten.csv
find . -type f ! -name SHA256SUMS -print0 | sort -z | xargs -0 sha256sum > SHA256SUMS
echo "$(wc -l < SHA256SUMS) outputs in $out"
