#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest (under Xvfb when no
# display is available) while the fuzz targets of the file readers build; then runs those
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Ninja starts a library's files as soon as the headers they need exist, not after every
# library below it is built, so the build keeps every core busy to its end.
generator=()
if [ ! -f build-tests/CMakeCache.txt ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
fi
# Line tables only (-g1): the sanitizers' reports still name every function, file and line,
# and the build takes about a fifth less time.
cmake -S . -B build-tests "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DVELTOR_SANITIZE=ON -DVELTOR_BUILD_TESTS=ON
cmake --build build-tests --parallel "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The fuzz targets build at the lowest priority while the tests run, on the processor time
# that the tests leave idle (they wait on displays, child programs and files).
fuzz_build_log="$PWD/build-tests/fuzz-build.log"
setsid nice -n 19 bash scripts/fuzz.sh build >"$fuzz_build_log" 2>&1 &
fuzz_build=$!
trap 'kill -- -"$fuzz_build" 2>/dev/null || true' EXIT

run_ctest=(ctest --test-dir build-tests --output-on-failure --parallel "$(nproc)" --timeout 900)
if [ -z "${DISPLAY:-}" ]; then
    # Without -noreset the server resets whenever its last client leaves, and a test
    # program connecting during that reset loses its connection (or dies of SIGPIPE).
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${run_ctest[@]}"
else
    "${run_ctest[@]}"
fi

if ! wait "$fuzz_build"; then
    echo "fuzz: building the fuzz targets failed; the end of its log ($fuzz_build_log):"
    tail -n 60 "$fuzz_build_log"
    exit 1
fi
trap - EXIT
bash scripts/fuzz.sh run
