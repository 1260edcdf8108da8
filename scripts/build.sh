#!/usr/bin/env bash
# Configures and builds.
#   scripts/build.sh             everything, into build/
#   scripts/build.sh --sanitize  everything under AddressSanitizer and UBSan, into build-sanitize/
#   scripts/build.sh --saver     only the saver (no tests, benchmarks or fuzz targets), into build/
#   scripts/build.sh --tsan      the tests of the parts that run threads (posted messages, the
#                                reader, the hosts, the control) under ThreadSanitizer, into build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORL_WERROR=ON)
targets=()
case "${1:-}" in
  --sanitize) dir=build-sanitize; flags+=(-DQUORL_SANITIZE=ON -DQUORL_BENCH=OFF) ;;
  --saver) flags+=(-DQUORL_TESTS=OFF); targets=(--target quorl) ;;
  --tsan) dir=build-tsan; flags+=(-DQUORL_TSAN=ON -DQUORL_BENCH=OFF -DQUORL_SDL=OFF)
          targets=(--target test_user test_net test_forms test_control) ;;
  "") flags+=(-DQUORL_TESTS=ON) ;;
  *) echo "usage: scripts/build.sh [--sanitize|--saver|--tsan]" >&2; exit 2 ;;
esac
mkdir -p "$dir"
if ! cmake -S . -B "$dir" -G Ninja "${flags[@]}" > "$dir/configure.log" 2>&1; then
  cat "$dir/configure.log" >&2
  exit 1
fi
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
