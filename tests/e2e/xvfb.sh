# Starting a virtual X server, for the scripts that source this file (the end-to-end tests
# and the benchmarks).

# xvfb_start SCREEN LOG [XVFB OPTIONS...]
# Starts Xvfb with one screen of the given size (WxHxDEPTH), not listening on TCP, its output
# appended to LOG; sets xvfb_pid and exports DISPLAY once the server takes connections.
# Fails, with the server stopped and xvfb_pid empty, when it ends or has not taken
# connections within 30 s of the wall clock.
#
# The server picks a free display number itself and writes it once it takes connections: a
# number chosen here could be taken meanwhile by a script or test running beside this one,
# which would then talk to the other's server. The wait is generous and counts the wall
# clock, not tries, as other builds and tests may load the machine heavily and make each
# try slow; a server that starts never makes it wait that long.
xvfb_start() {
    local screen=$1 log=$2 number
    shift 2
    number=$(mktemp) || return 1
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$number" >>"$log" 2>&1 &
    xvfb_pid=$!
    local now=${EPOCHREALTIME/[.,]/}
    local deadline=$((now + 30000000))
    while [ ! -s "$number" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
        now=${EPOCHREALTIME/[.,]/}
        ((now < deadline)) || break
        sleep 0.05
    done
    local n
    n=$(head -n 1 "$number")
    rm -f "$number"
    if [[ $n =~ ^[0-9]+$ ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
        export DISPLAY=":$n"
        return 0
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    return 1
}
