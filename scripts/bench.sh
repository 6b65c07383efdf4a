#!/usr/bin/env bash
# Builds the benchmarks (release, no sanitizers) and runs each of them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELTOR_BUILD_BENCH=ON
cmake --build build-bench --parallel "$(nproc)"
for program in build-bench/bench/bin/*; do
    # The folder also holds a link to Resources, which passes -x as every folder does.
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    (cd build-bench/bench/bin && "./$(basename "$program")" "$@")
done
