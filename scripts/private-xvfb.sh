# Sourced by the scripts that need a private X server (scripts/test, scripts/demo and the
# benchmarks): start_private_xvfb FOLDER WIDTHxHEIGHTxDEPTH starts Xvfb in the background, keeps
# its log in FOLDER/xvfb.log, sets xvfb_pid and exports DISPLAY; stop_private_xvfb ends it (for
# the caller's exit trap). -displayfd lets the server pick a free display number and report it,
# so that parallel runs never meet on one display.

xvfb_pid=

start_private_xvfb() {
    local folder=$1 screen=$2 display_number
    Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp \
        3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s "$folder/display" ]] && break
        sleep 0.1
    done
    display_number=$(head -n1 "$folder/display")
    if [[ -z "$display_number" ]]; then
        echo "$(basename "$0"): Xvfb did not start" >&2
        cat "$folder/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=:$display_number
}

stop_private_xvfb() {
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
}
