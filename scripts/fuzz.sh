#!/usr/bin/env bash
# Builds the parser fuzz target with clang-14 (AddressSanitizer and UndefinedBehaviorSanitizer
# on) into build-fuzz/ and runs it from its seed corpus for a bounded time.
#   scripts/fuzz.sh [seconds]     (default 60)
# The corpus grows in build-fuzz/corpus/parser; a crash leaves its input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz.sh: clang++-14 not found; install it with scripts/deps.sh" >&2
  exit 1
fi
dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DQUORL_FUZZ=ON -DQUORL_SANITIZE=ON \
  -DQUORL_SDL=OFF -DQUORL_BENCH=OFF >/dev/null
cmake --build "$dir" --target parser_fuzzer --parallel "$(nproc)"
corpus="$dir/corpus/parser"
mkdir -p "$corpus"
cd "$dir"
QUORL_SEED_DIR="corpus/parser" ./fuzz/parser_fuzzer "corpus/parser" -max_total_time="$seconds" -max_len=4096 \
  -print_final_stats=1
