#!/usr/bin/env bash
# Builds the benchmarks (release, no sanitizers) and runs each of them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELTOR_BUILD_BENCH=ON
cmake --build build-bench --parallel "$(nproc)"
# The start benchmark shows the program's window; without a display it runs under Xvfb.
runner=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    runner=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
fi
for program in build-bench/bench/bin/*; do
    # The folder also holds a link to Resources, which passes -x as every folder does.
    [ -f "$program" ] && [ -x "$program" ] || continue
    name="$(basename "$program")"
    # Arguments go to the Google Benchmark programs; the timing programs take their own.
    arguments=()
    grep -q "benchmark/benchmark.h" "bench/$name.cpp" && arguments=("$@")
    echo "== $name"
    (cd build-bench/bench/bin && "${runner[@]}" "./$name" "${arguments[@]}")
done
