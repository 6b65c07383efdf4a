#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through CTest (under Xvfb when no
# display is available); then runs the fuzz targets of the file readers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Line tables only (-g1): the sanitizers' reports still name every function, file and line,
# and the build takes about a fifth less time.
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" \
    -DVELTOR_SANITIZE=ON -DVELTOR_BUILD_TESTS=ON
cmake --build build-tests --parallel "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_ctest=(ctest --test-dir build-tests --output-on-failure --parallel "$(nproc)" --timeout 900)
if [ -z "${DISPLAY:-}" ]; then
    # Without -noreset the server resets whenever its last client leaves, and a test
    # program connecting during that reset loses its connection (or dies of SIGPIPE).
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "${run_ctest[@]}"
else
    "${run_ctest[@]}"
fi

bash scripts/fuzz.sh
