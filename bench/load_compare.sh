#!/usr/bin/env bash
# Runs the load benchmarks (bench/gif_load_bench.cpp) in interleaved rounds and prints, for
# each input, the control's load beside giflib's DGifSlurp of the same bytes: the medians of
# the rounds, the ratio of the times, the peak resident memory of each and the memory a load
# may take (the decoded frames plus the file plus the canvas plus 2 MB), then the fixed cost
# of a frame over its LZW decode; then the same for files that claim far more than they hold. The machine may be shared: more rounds steady the medians.
#   bench/load_compare.sh [rounds]      (default 7; build/ must hold the benchmarks)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-7}"
bench=build/bench/gif_load_bench
[ -x "$bench" ] || { echo "load_compare.sh: $bench not found; build first (./test.sh)" >&2; exit 1; }
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
  --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" <<'EOF'
import json, statistics, sys

runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    parts = b["run_name"].split("/")
    name = "/".join(p for p in parts if not p.startswith(("iterations:", "repeats:")))
    runs.setdefault(name, []).append(b)

def median(name, key):
    values = [r[key] for r in runs[name] if key in r]
    return statistics.median(values) if values else float("nan")

inputs = [("stored GIF (509 x 279 x 25)", "StoredGif"), ("1920 x 1080 x 100", "FullHd100"),
          ("3840 x 2160 x 10", "Uhd10"), ("32 x 32 x 10000", "Small10000"), ("256 x 256 noise", "Noise256")]
print(f"{'input':<28} {'ours ms':>9} {'giflib ms':>10} {'ratio':>6} {'peak MB':>8} {'budget MB':>10} {'giflib MB':>10}")
for label, key in inputs:
    ours, theirs = f"BM_Load{key}", f"BM_Giflib{key}"
    t_ours, t_theirs = median(ours, "real_time"), median(theirs, "real_time")
    print(f"{label:<28} {t_ours:9.2f} {t_theirs:10.2f} {t_ours / t_theirs:6.2f} {median(ours, 'peak_MB'):8.1f} "
          f"{median(ours, 'budget_MB'):10.1f} {median(theirs, 'peak_MB'):10.1f}")
frames = 10000
fixed = (median("BM_LoadSmall10000", "real_time") - median("BM_LzwOnlySmall10000", "real_time")) / frames * 1000
print(f"fixed cost of a 32 x 32 frame over its LZW decode: {fixed:.2f} us")
print()
print(f"{'file claiming more than it holds':<66} {'ours ms':>9} {'peak MB':>8} {'giflib ms':>10} {'giflib MB':>10}")
for name in sorted(runs):
    kind, _, claim = name.partition("/")
    if kind == "LoadClaim":
        theirs = "GiflibClaim/" + claim
        print(f"{claim:<66} {median(name, 'real_time'):9.2f} {median(name, 'peak_MB'):8.1f} "
              f"{median(theirs, 'real_time'):10.3f} {median(theirs, 'peak_MB'):10.1f}")
for name in sorted(runs):
    kind, _, claim = name.partition("/")
    if kind == "MouseIcon":
        print(f"{'stored MouseIcon: ' + claim:<66} {median(name, 'real_time'):9.2f} {median(name, 'peak_MB'):8.1f}")
EOF
