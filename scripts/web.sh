#!/usr/bin/env bash
# Builds the dating page (the field-work library compiled to WebAssembly with
# Debian's Emscripten, in build-wasm/) and serves it on 127.0.0.1 with
# Python's static file server, printing the address.  With --build-only it
# builds the site (build-wasm/site/) and stops.
# Usage: scripts/web.sh [--build-only] [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
if [ "${1:-}" = "--build-only" ]; then build_only=true; shift; fi
port=${1:-8000}

scripts/install-packages.sh emscripten
# Debian's em++ finds its JavaScript modules (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/wasm-toolchain.cmake" -DARVEN_WEB=ON \
  -DARVEN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-wasm -j2 --target web_site
$build_only && exit 0

echo "The dating page: http://127.0.0.1:$port/  (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-wasm/site
