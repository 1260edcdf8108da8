#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. --sanitize: the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/. --tsan: the tests of
# the parts that run threads under ThreadSanitizer, in build-tsan/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh tests
scripts/build.sh "$@"
if [ "${1:-}" = "--tsan" ]; then
    export TSAN_OPTIONS=halt_on_error=1
    for t in test_user test_net test_forms; do build-tsan/tests/$t --gtest_brief=1; done
    build-tsan/tests/test_control --gtest_brief=1 --gtest_filter='RemoteLoad*'
    exit 0
fi
dir=build
[ "${1:-}" = "--sanitize" ] && dir=build-sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 300
