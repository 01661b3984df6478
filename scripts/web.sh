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

# Two libraries the page needs come from Debian for the host only: nettle
# (the coefficient files' SHA-256) and GeographicLib (the global models).
# Their source packages, of the host's versions, are fetched once with
# apt-get source (the machine's own Debian mirrors, through a private package
# list in build-wasm/sources, leaving the system's apt state alone) and the
# parts the page uses are compiled with it.
sources=$PWD/build-wasm/sources
apt_source=(apt-get -qq -o APT::Sandbox::User=root -o "Dir::Etc::SourceList=/dev/null"
            -o "Dir::Etc::SourceParts=$sources/sources.list.d" -o "Dir::State::Lists=$sources/lists"
            -o "Dir::Cache=$sources/cache")
# fetch_source SOURCE-PACKAGE HOST-PACKAGE TOP-FOLDER: prints the unpacked folder.
fetch_source() {
  local version upstream folder
  version=$(dpkg-query -W -f='${Version}' "$2")
  upstream=${version%-*}
  upstream=${upstream#*:}
  folder=$sources/$3-$upstream
  if [ ! -d "$folder" ]; then
    if [ ! -d "$sources/lists" ]; then
      mkdir -p "$sources/sources.list.d" "$sources/lists/partial" "$sources/cache/archives/partial"
      for list in /etc/apt/sources.list.d/*.sources; do
        [ -f "$list" ] && sed 's/^Types: *deb$/Types: deb-src/' "$list" > "$sources/sources.list.d/$(basename "$list")"
      done
      for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$list" ] && sed -n 's/^deb /deb-src /p' "$list" > "$sources/sources.list.d/$(basename "$list").list"
      done
      "${apt_source[@]}" update >&2
    fi
    (cd "$sources" && "${apt_source[@]}" source --download-only "$1=$version" >&2)
    tar -xzf "$sources/${1}_$upstream.orig.tar.gz" -C "$sources"
  fi
  echo "$folder"
}
nettle_source=$(fetch_source nettle nettle-dev nettle)
geographiclib_source=$(fetch_source geographiclib libgeographiclib-dev GeographicLib)
# libpng and zlib (the maps' PNG rasters): only their upstream sources are
# compiled, so the upstream tarball is all that is taken: that of the host's
# version, or of the newest Debian revision of the same upstream version when
# the mirror no longer holds the host's (the other files may then be missing).
fetch_upstream() {
  local version upstream folder tarball
  version=$(dpkg-query -W -f='${Version}' "$2")
  upstream=${version%-*}
  upstream=${upstream#*:}
  folder=$sources/$3-$upstream
  if [ ! -d "$folder" ]; then
    for request in "$1=$version" "$1"; do
      tarball=$(ls "$sources/${1}_$upstream".orig.tar.*[!c] 2> /dev/null || true)
      [ -n "$tarball" ] && break
      (cd "$sources" && "${apt_source[@]}" source --download-only "$request" >&2) || true
    done
    tarball=$(ls "$sources/${1}_$upstream".orig.tar.*[!c] 2> /dev/null || true)
    [ -n "$tarball" ] || { echo "cannot fetch the source of $1 $upstream" >&2; return 1; }
    tar -xf "$tarball" -C "$sources" || return 1
  fi
  echo "$folder"
}
png_source=$(fetch_upstream libpng1.6 libpng-dev libpng)
zlib_source=$(fetch_upstream zlib zlib1g-dev zlib)

# Debian's em++ finds its JavaScript modules (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/wasm-toolchain.cmake" -DARVEN_WEB=ON \
  -DARVEN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release -DGEOGRAPHICLIB_SOURCE_DIR="$geographiclib_source" -DNETTLE_SOURCE_DIR="$nettle_source" \
  -DPNG_SOURCE_DIR="$png_source" -DZLIB_SOURCE_DIR="$zlib_source" > /dev/null
cmake --build build-wasm -j2 --target web_site
$build_only && exit 0

echo "The dating page: http://127.0.0.1:$port/  (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-wasm/site
