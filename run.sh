#!/usr/bin/env bash
# Installs what is missing, builds the saver, and starts it on this display. Any key, a
# click on the animation, or moving the mouse for more than a second closes it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/check_display.sh
scripts/deps.sh saver
scripts/build.sh --saver
exec build/saver_window/quorl
