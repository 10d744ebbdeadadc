#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite:
# the normal build (with the GUI smoke test under Xvfb, scripts/smoke-xcb.sh), then
# the same suite under AddressSanitizer and UBSan, then a short run of each fuzz
# target (scripts/fuzz.sh; longer runs are done by hand).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Let ccache share objects between clones of the project at different paths.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"
(cd "$top/build" && ctest --output-on-failure -j"$jobs")

if [ "${VELM_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake -S "$top" -B "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELM_SANITIZE=ON -DVELM_BUILD_BENCH=OFF >/dev/null
  cmake --build "$top/build-asan" -j"$jobs"
  (cd "$top/build-asan" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$jobs")
fi

if [ "${VELM_SKIP_FUZZ:-0}" != 1 ]; then
  "$top/scripts/fuzz.sh" "${VELM_FUZZ_SECONDS:-15}"
fi
