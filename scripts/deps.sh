#!/usr/bin/env bash
# Installs the Debian packages that are missing, one line per step; apt's own output goes to
# a log that is shown only when a step fails.
#   scripts/deps.sh saver    what building and running the saver needs
#   scripts/deps.sh tests    that, and what the tests, benchmarks and fuzz targets need
set -euo pipefail
saver=(cmake ninja-build g++ pkg-config libcurl4-openssl-dev libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-liberation)
tests=(libgif-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format clang-14 libclang-rt-14-dev python3
       xvfb xdotool x11-utils openbox imagemagick libxfixes3 libfaketime faketime openssl curl)
case "${1:-}" in
  saver) packages=("${saver[@]}") ;;
  tests) packages=("${saver[@]}" "${tests[@]}") ;;
  *) echo "usage: scripts/deps.sh saver|tests" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
log="${TMPDIR:-/tmp}/quorl-apt.log"
: > "$log"
step() {
  echo "$1"
  shift
  if ! "$@" >> "$log" 2>&1; then
    echo "failed; apt's output ($log):" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}
step "Updating the package lists (this may take a minute)..." $sudo apt-get update
step "Installing ${missing[*]} (this may take a minute)..." \
  env DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
