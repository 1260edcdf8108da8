#!/usr/bin/env bash
# Compares the CPU time the saver spends playing its animation full screen with a program
# that only presents an unchanging frame 20 times a second in the saver's own pixel format
# and presentation path (the floor for any software-drawn full-screen window at that rate),
# and with two common players on the same GIF: ffplay with SDL's software renderer and with
# its default one, and mpv drawing through plain X11.
#
# Each program runs alone on its own virtual X server of each screen size; after a warm-up
# (start-up, loading and the first frames are not what is compared) its CPU time is taken
# over the same span for every program. The programs take turns within each round, and the
# report gives the median of the rounds. The CPU seconds are user+system time from
# /proc/<pid>/stat, for the program and, separately, for its X server (which makes the final
# copy of every frame).
#
#   bench/cpu_compare.sh [SAVER] [GIF]
#     SAVER         default: build/saver_window/quorl
#     GIF           default: assets/quorl.gif
#   Environment:  RUN_SECONDS (default 10), WARMUP_SECONDS (default 2), ROUNDS (default 3), SCREENS (default
#                 "1920x1080x24 3840x2160x24"), PRESENT_ONLY (default build/bench/present_only),
#                 PROGRAMS (default "saver present-only ffplay-software ffplay mpv")
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
saver=${1:-$root/build/saver_window/quorl}
gif=${2:-$root/assets/quorl.gif}
seconds=${RUN_SECONDS:-10}
warmup=${WARMUP_SECONDS:-2}
rounds=${ROUNDS:-3}
screens=${SCREENS:-1920x1080x24 3840x2160x24}
present_only=${PRESENT_ONLY:-$root/build/bench/present_only}
programs=${PROGRAMS:-saver present-only ffplay-software ffplay mpv}
ticks_per_second=$(getconf CLK_TCK)
logdir=$(mktemp -d /tmp/cpu_compare.XXXXXX)

# samples[name@screen] = "client:server client:server ..." in clock ticks
declare -A samples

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

# shellcheck source=SCRIPTDIR/../tests/e2e/xvfb.sh
. "$root/tests/e2e/xvfb.sh"

stop_process() {
  kill "$1" 2>/dev/null
  for _ in $(seq 20); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# The command line of a program at a screen size.
command_of() {
  local name=$1 width=$2 height=$3
  case "$name" in
    saver) echo "$saver" ;;
    present-only) echo "$present_only" ;;
    # Without a window manager -fs alone leaves the window at the GIF's size.
    ffplay-software) echo "env SDL_RENDER_DRIVER=software ffplay -hide_banner -loglevel error -fs -x $width -y $height -left 0 -top 0 -noborder -an -loop 0 $gif" ;;
    ffplay) echo "ffplay -hide_banner -loglevel error -fs -x $width -y $height -left 0 -top 0 -noborder -an -loop 0 $gif" ;;
    mpv) echo "mpv --no-config --really-quiet --vo=x11 --fs --keepaspect=no --loop-file=inf --ao=null --hwdec=no $gif" ;;
  esac
}

available() {
  case "$1" in
    saver) [ -x "$saver" ] ;;
    present-only) [ -x "$present_only" ] ;;
    ffplay*) ensure_command ffplay ffmpeg ;;
    mpv) ensure_command mpv mpv ;;
  esac
}

# measure NAME SCREEN: runs the program for $seconds and records its CPU time.
measure() {
  local name=$1 screen=$2
  local size=${screen%x*}
  if ! xvfb_start "$screen" "$logdir/xvfb.log" -noreset; then echo "$name: cannot start Xvfb" >&2; return; fi
  # shellcheck disable=SC2046
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy $(command_of "$name" "${size%x*}" "${size#*x}") \
    >"$logdir/$name.log" 2>&1 &
  local pid=$!
  sleep "$warmup"
  local client_start server_start
  client_start=$(cpu_ticks "$pid")
  server_start=$(cpu_ticks "$xvfb_pid")
  sleep "$seconds"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$name: exited before $((warmup + seconds)) s; see $logdir/$name.log" >&2
    tail -n 5 "$logdir/$name.log" >&2
    wait "$pid" 2>/dev/null
    stop_process "$xvfb_pid"
    return
  fi
  local client; client=$(( $(cpu_ticks "$pid") - client_start ))
  local server; server=$(( $(cpu_ticks "$xvfb_pid") - server_start ))
  stop_process "$pid"
  stop_process "$xvfb_pid"
  samples[$name@$screen]="${samples[$name@$screen]:-} $client:$server"
}

# The median of the client, server or client+server ticks of a name@screen, in seconds.
median() {
  local key=$1 part=$2
  local values=()
  for s in ${samples[$key]:-}; do
    local c=${s%:*} v=${s#*:}
    case "$part" in client) values+=("$c") ;; server) values+=("$v") ;; total) values+=($((c + v))) ;; esac
  done
  ((${#values[@]})) || { echo "-"; return; }
  printf '%s\n' "${values[@]}" | sort -n | awk -v hz="$ticks_per_second" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m / hz }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.2f", a / b; else printf "-" }'
}

report() {
  local screen=$1
  printf '\nCPU seconds over %s s on a %s virtual screen, median of %s rounds\n' "$seconds" "$screen" "$rounds"
  printf '%-16s %8s %9s %8s %12s %12s %9s\n' program client "X server" total "client/floor" "total/floor" "/ saver"
  local floor_c floor_t saver_c
  floor_c=$(median "present-only@$screen" client)
  floor_t=$(median "present-only@$screen" total)
  saver_c=$(median "saver@$screen" client)
  for name in $run; do
    local c v t
    c=$(median "$name@$screen" client)
    v=$(median "$name@$screen" server)
    t=$(median "$name@$screen" total)
    printf '%-16s %8s %9s %8s %12s %12s %9s\n' "$name" "$c" "$v" "$t" "$(ratio "$c" "$floor_c")" \
      "$(ratio "$t" "$floor_t")" "$(ratio "$c" "$saver_c")"
  done
}

ensure_command Xvfb xvfb || { echo "Xvfb is needed and could not be installed" >&2; exit 1; }
[ -f "$gif" ] || { echo "no GIF at $gif" >&2; exit 1; }
run=""
for name in $programs; do
  if available "$name"; then run="$run $name"; else echo "$name: not available; skipped" >&2; fi
done
for ((round = 1; round <= rounds; ++round)); do
  for screen in $screens; do
    for name in $run; do measure "$name" "$screen"; done
  done
done
for screen in $screens; do report "$screen"; done
echo "(floor: present-only; logs: $logdir)"
