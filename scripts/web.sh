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

# The global models need GeographicLib, which Debian ships only for the host:
# its source package, the version of the host's libgeographiclib-dev, is
# fetched once with apt-get source (the machine's own Debian mirrors, through a
# private list in build-wasm/, leaving the system's apt state alone) and
# compiled with the page.
fetch_geographiclib() {
  local version upstream dir
  version=$(dpkg-query -W -f='${Version}' libgeographiclib-dev)
  upstream=${version%-*}
  upstream=${upstream#*:}
  dir=$PWD/build-wasm/geographiclib
  geographiclib_source=$dir/GeographicLib-$upstream
  [ -f "$geographiclib_source/src/SphericalEngine.cpp" ] && return
  rm -rf "$dir"
  mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && sed 's/^Types: *deb$/Types: deb-src/' "$list" > "$dir/sources.list.d/$(basename "$list")"
  done
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^deb /deb-src /p' "$list" > "$dir/sources.list.d/$(basename "$list").list"
  done
  local apt=(apt-get -qq -o APT::Sandbox::User=root -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$dir/sources.list.d"
             -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache")
  "${apt[@]}" update
  (cd "$dir" && "${apt[@]}" source --download-only "geographiclib=$version")
  tar -xzf "$dir/geographiclib_$upstream.orig.tar.gz" -C "$dir"
}
fetch_geographiclib

# Debian's em++ finds its JavaScript modules (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/wasm-toolchain.cmake" -DARVEN_WEB=ON \
  -DARVEN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release -DGEOGRAPHICLIB_SOURCE_DIR="$geographiclib_source" > /dev/null
cmake --build build-wasm -j2 --target web_site
$build_only && exit 0

echo "The dating page: http://127.0.0.1:$port/  (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-wasm/site
