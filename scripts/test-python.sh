#!/usr/bin/env bash
# Installs the Python package from this source tree into the virtual
# environment build/venv (Debian's interpreter and packages, no package index)
# and runs its tests against the installed package and the programs built in
# build/ (run scripts/test.sh, or build gridrun and arven there, first).
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's interpreter: the one Debian's numpy and pybind11 are installed for.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
export PYTHONDONTWRITEBYTECODE=1
[ -x build/venv/bin/python ] || "$python" -m venv --system-site-packages build/venv
build/venv/bin/pip install --quiet --no-cache-dir --no-build-isolation --no-index --no-deps --force-reinstall .
# From build/, so that only the installed package can be imported.
cd build
ARVEN_BUILD_DIR="$PWD" venv/bin/python -m pytest -q -p no:cacheprovider ../python/tests
