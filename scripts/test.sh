#!/usr/bin/env bash
# Builds everything in build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
scripts/test-python.sh
# The dating page in a real browser, against the native tool just built.
scripts/test-web.sh
