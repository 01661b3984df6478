#!/usr/bin/env bash
# The dating page's browser tests: builds the page (scripts/web.sh), installs
# the test driver (puppeteer-core, exactly as tests/web/package-lock.json
# pins it) and runs tests/web/page_test.mjs in Debian's headless Chromium
# against the page served on 127.0.0.1, comparing with the native arven in
# build/ (built by scripts/test.sh).  Screenshots go to build-wasm/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh emscripten chromium
# npm comes with some Node.js packages and separately with Debian's.
command -v npm > /dev/null || scripts/install-packages.sh npm
scripts/web.sh --build-only
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
ARVEN_SITE="$PWD/build-wasm/site" ARVEN_TOOL="$PWD/build/tools/arven/arven" \
  ARVEN_SCREENSHOTS="$PWD/build-wasm/screenshots" \
  node --test-reporter=tap tests/web/page_test.mjs
