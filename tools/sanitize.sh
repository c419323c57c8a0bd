#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer and runs it; exits non-zero on any finding.
# Usage: tools/sanitize.sh [build dir]   (default: build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
start=$(date +%s)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYURA_SANITIZE=ON >/dev/null
cmake --build "$dir" -j"$(nproc)"
built=$(date +%s)
# Any report fails the test that raised it; leaks are reported at exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
end=$(date +%s)
echo "sanitizer build: $((built - start)) s, tests: $((end - built)) s"
