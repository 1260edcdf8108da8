#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the saver need (only the missing ones).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libgif-dev libsdl2-dev libsdl2-ttf-dev libfontconfig-dev
          fonts-liberation libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xdotool x11-utils imagemagick libxfixes3 libfaketime faketime clang-14 libclang-rt-14-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
