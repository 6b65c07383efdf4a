#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each one from its seeds for a
# bounded time, one per core side by side. Fails when a target finds a crash, a sanitizer
# report, a leak, an input that runs too long or an allocation over the limit, and prints that
# input. Without clang the fuzz targets are skipped with a message.
#
# Each target gets VELTOR_FUZZ_SECONDS (60 by default). Where the cores cannot fit every
# target's full minute into the run's fuzzing time (VELTOR_FUZZ_BUDGET_SECONDS, 300 by
# default), each target's time is shortened to fit, never below a floor of 20 seconds, so a
# small machine still runs every target.
#
# `fuzz.sh build` only builds the targets and `fuzz.sh run` only runs the built ones, so the
# test command can build them while its tests run; with no argument it does both.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${VELTOR_FUZZ_SECONDS:-60}"
budget_seconds="${VELTOR_FUZZ_BUDGET_SECONDS:-300}"
shortest_seconds=20
# Each target may take up to 2 GB, so the count at a time stays within the machine's memory.
parallel_targets="$(nproc)"
[ "$parallel_targets" -gt 8 ] && parallel_targets=8

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
    echo "fuzz: clang is not installed, so the fuzz targets were not built or run"
    exit 0
fi

step="${1:-all}"
if [ "$step" != run ]; then
    generator=()
    if [ ! -f build-fuzz/CMakeCache.txt ] && command -v ninja >/dev/null; then
        generator=(-G Ninja)
    fi
    CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz "${generator[@]}" >/dev/null
    cmake --build build-fuzz --parallel "$(nproc)"
fi
[ "$step" = build ] && exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

work="$PWD/build-fuzz/run"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/crashes" "$work/logs" "$work/tmp"

run_target() {
    local name="$1"
    mkdir -p "$work/corpus/$name"
    # New inputs go into the first folder, so the seeds in the source tree stay as they are.
    TMPDIR="$work/tmp" "build-fuzz/bin/$name" \
        -max_total_time="$seconds" -seed="${VELTOR_FUZZ_SEED:-1}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$work/crashes/$name-" \
        "$work/corpus/$name" "fuzz/seeds/$name" >"$work/logs/$name.log" 2>&1
}

report_failure() {
    local name="$1"
    echo "fuzz: $name FAILED; the end of its log ($work/logs/$name.log):"
    tail -n 60 "$work/logs/$name.log"
    for input in "$work/crashes/$name-"*; do
        [ -f "$input" ] || continue
        echo "fuzz: the input that $name failed on ($(stat -c %s "$input") bytes), as base64:"
        head -c 4096 "$input" | base64 -w 76
        echo "fuzz: reproduce with: build-fuzz/bin/$name $input"
    done
}

targets=()
for program in build-fuzz/bin/*; do
    [ -x "$program" ] || continue
    targets+=("$(basename "$program")")
done

if [ -z "${VELTOR_FUZZ_SECONDS:-}" ] && [ "${#targets[@]}" -gt 0 ]; then
    rounds=$(( (${#targets[@]} + parallel_targets - 1) / parallel_targets ))
    fitted=$(( budget_seconds / rounds ))
    [ "$fitted" -lt "$seconds" ] && seconds="$fitted"
    [ "$seconds" -lt "$shortest_seconds" ] && seconds="$shortest_seconds"
fi
echo "fuzz: ${#targets[@]} targets, ${parallel_targets} at a time, ${seconds} s each"

declare -A running=()
failed=()
passed=0
wait_for_one() {
    local finished status=0
    wait -n -p finished "${!running[@]}" || status=$?
    local name="${running[$finished]}"
    unset "running[$finished]"
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        echo "fuzz: $name ran ${seconds} s clean ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/logs/$name.log" | grep -o '[0-9]*$' || echo '?') inputs)"
    else
        failed+=("$name")
        report_failure "$name"
    fi
}

for name in "${targets[@]}"; do
    while [ "${#running[@]}" -ge "$parallel_targets" ]; do
        wait_for_one
    done
    run_target "$name" &
    running[$!]="$name"
done
while [ "${#running[@]}" -gt 0 ]; do
    wait_for_one
done

echo "fuzz: ${passed} passed, ${#failed[@]} failed"
[ "${#failed[@]}" -eq 0 ]
