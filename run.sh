#!/usr/bin/env bash
# Installs what is missing, builds, and starts the screen saver on this display.
# Any key, a click, or moving the mouse for more than a second closes it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
exec build/saver_window/quorl
