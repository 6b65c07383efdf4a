#!/usr/bin/env bash
# Installs what is missing, builds VELTOR Tromz (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)" --target VeltorTromz_Standalone
exec "build/VELTOR Tromz/VELTOR Tromz" "$@"
