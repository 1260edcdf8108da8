#!/usr/bin/env bash
# Compares the CPU time the saver spends playing its animation full screen
# with what two common players spend on the same GIF, and with a program that
# only presents an unchanging frame 20 times a second (the floor for any
# software-rendered full-screen window at the saver's rate).
#
# Each program runs alone for the same time on its own virtual 1920x1080
# X server. The CPU seconds are user+system time from /proc/<pid>/stat, for
# the program and, separately, for its X server (which does the final copy).
#
#   bench/cpu_compare.sh [SAVER] [GIF]
#     SAVER         default: build/saver_window/quorl
#     GIF           default: assets/quorl.gif
#   Environment:  RUN_SECONDS (default 10), PRESENT_ONLY (default:
#                 build/bench/present_only), SCREEN (default 1920x1080x24)
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
saver=${1:-$root/build/saver_window/quorl}
gif=${2:-$root/assets/quorl.gif}
seconds=${RUN_SECONDS:-10}
present_only=${PRESENT_ONLY:-$root/build/bench/present_only}
screen=${SCREEN:-1920x1080x24}
ticks_per_second=$(getconf CLK_TCK)
logdir=$(mktemp -d /tmp/cpu_compare.XXXXXX)

declare -A client_cpu server_cpu
order=()

# Installs a Debian package when its command is missing; fails quietly when it cannot.
ensure_command() {
  local cmd=$1 package=$2
  command -v "$cmd" >/dev/null 2>&1 && return 0
  local apt=(apt-get install -y --no-install-recommends "$package")
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" >"$logdir/apt-$package.log" 2>&1 ||
      { apt-get update >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive "${apt[@]}" >>"$logdir/apt-$package.log" 2>&1; }
  elif command -v sudo >/dev/null 2>&1; then
    sudo -n env DEBIAN_FRONTEND=noninteractive "${apt[@]}" >"$logdir/apt-$package.log" 2>&1
  fi
  command -v "$cmd" >/dev/null 2>&1
}

# utime + stime of a live process, in clock ticks. The command name in the
# stat line may hold blanks, so fields are counted after its closing bracket.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}

free_display() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  echo "$n"
}

start_server() {
  local n=$1
  Xvfb ":$n" -screen 0 "$screen" -nolisten tcp >"$logdir/xvfb-$n.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

stop_process() {
  kill "$1" 2>/dev/null
  for _ in $(seq 20); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# measure NAME COMMAND...: runs COMMAND for $seconds and records its CPU time.
measure() {
  local name=$1; shift
  local n; n=$(free_display)
  if ! start_server "$n"; then echo "$name: cannot start Xvfb" >&2; return; fi
  local server_start; server_start=$(cpu_ticks "$server_pid")
  DISPLAY=":$n" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@" >"$logdir/$name.log" 2>&1 &
  local pid=$!
  sleep "$seconds"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$name: exited before ${seconds} s; see $logdir/$name.log" >&2
    tail -n 5 "$logdir/$name.log" >&2
    wait "$pid" 2>/dev/null
    stop_process "$server_pid"
    return
  fi
  local client; client=$(cpu_ticks "$pid")
  local server; server=$(( $(cpu_ticks "$server_pid") - server_start ))
  stop_process "$pid"
  stop_process "$server_pid"
  client_cpu[$name]=$(awk -v t="$client" -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", t / hz }')
  server_cpu[$name]=$(awk -v t="$server" -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", t / hz }')
  order+=("$name")
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'
}

report() {
  local base=${client_cpu[present-only]:-}
  local saver_cpu=${client_cpu[saver]:-}
  printf '\nCPU seconds over %s s on a %s virtual screen\n' "$seconds" "$screen"
  printf '%-14s %10s %10s %12s %10s\n' program client "X server" "/ present" "/ saver"
  for name in "${order[@]}"; do
    printf '%-14s %10s %10s %12s %10s\n' "$name" "${client_cpu[$name]}" "${server_cpu[$name]}" \
      "$(ratio "${client_cpu[$name]}" "${base:-0}")" "$(ratio "${client_cpu[$name]}" "${saver_cpu:-0}")"
  done
}

ensure_command Xvfb xvfb || { echo "Xvfb is needed and could not be installed" >&2; exit 1; }
[ -f "$gif" ] || { echo "no GIF at $gif" >&2; exit 1; }

if [ -x "$saver" ]; then measure saver "$saver"; else echo "saver: not found at $saver; skipped" >&2; fi
if [ -x "$present_only" ]; then
  measure present-only "$present_only"
else
  echo "present-only: not built at $present_only; skipped" >&2
fi
if ensure_command ffplay ffmpeg; then
  # Without a window manager -fs alone leaves the window at the GIF's size.
  size=${screen%x*}
  measure ffplay ffplay -hide_banner -loglevel error -fs -x "${size%x*}" -y "${size#*x}" -left 0 -top 0 \
    -noborder -an -loop 0 "$gif"
else
  echo "ffplay: not available; skipped" >&2
fi
if ensure_command mpv mpv; then
  measure mpv mpv --no-config --really-quiet --vo=x11 --fs --keepaspect=no --loop-file=inf --ao=null \
    --hwdec=no "$gif"
else
  echo "mpv: not available; skipped" >&2
fi
report
echo "logs: $logdir"
