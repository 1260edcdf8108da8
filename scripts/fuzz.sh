#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 (AddressSanitizer and UndefinedBehaviorSanitizer on)
# into build-fuzz/ and runs each from its seed corpus for a bounded time.
#   scripts/fuzz.sh [seconds] [target ...]   (default 60 seconds each; every target)
# Targets: parser (the GIF stream parser), gif_decoder (the picture loader's decoder beside
# giflib), encoder (the frame-to-picture encoder beside giflib). A corpus grows in
# build-fuzz/corpus/<target>; a crash leaves its input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(parser gif_decoder encoder)
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz.sh: clang++-14 not found; install it with scripts/deps.sh" >&2
  exit 1
fi
dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DQUORL_FUZZ=ON -DQUORL_SANITIZE=ON \
  -DQUORL_SDL=OFF -DQUORL_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]/%/_fuzzer}"
for target in "${targets[@]}"; do
  corpus="corpus/$target"
  mkdir -p "$dir/$corpus"
  (cd "$dir" && QUORL_SEED_DIR="$corpus" "./fuzz/${target}_fuzzer" "$corpus" -max_total_time="$seconds" \
    -max_len=4096 -print_final_stats=1)
done
