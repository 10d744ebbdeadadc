#!/usr/bin/env bash
# Installs what is missing, builds VELM and starts it (on the double-Gauss example when given no file).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target velm velm-cli duomir
file=${1:-}
if [ -z "$file" ] && [ -f "$top/examples/double-gauss.lns" ]; then file="$top/examples/double-gauss.lns"; fi
exec "$top/build/ui/velm" ${file:+"$file"}
