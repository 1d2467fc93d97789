# Sourced by ./test.sh and tests/env/with-env.sh: a private X display (Xvfb)
# and a private PulseAudio server with virtual devices, both children of the
# calling shell and stopped by process id.
#
# Devices of the private sound server:
#   pel_out        null output, the default sink ("Speakers")
#   pel_mic        capture input "Microphone", the default source; it hears
#                  whatever plays into the sink pel_mic_feed
#   pel_line       capture input "Line In"; it hears pel_line_feed
#   pel_spare      null output that keeps the others running in real time
#
# After start_private_session the environment holds DISPLAY, PULSE_SERVER,
# HOME, XDG_RUNTIME_DIR, TMPDIR and PEL_SESSION_DIR.

PEL_PULSE_PID=""
PEL_XVFB_PID=""

pel_wait_for() {            # pel_wait_for SECONDS COMMAND...: poll until it succeeds
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

start_private_pulse() {
    local dir=$PEL_SESSION_DIR socket
    mkdir -p "$dir/runtime/pulse"
    chmod 700 "$dir/runtime" "$dir/runtime/pulse"
    socket="$dir/runtime/pulse/native"
    export PULSE_SERVER="unix:$socket"
    local feeds=(pel_out pel_mic_feed pel_line_feed)
    local args=(
        -n --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no
        --realtime=no --high-priority=no --enable-memfd=no
        --log-target="file:$dir/pulse.log"
        -L "module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$socket"
        -L "module-null-sink sink_name=pel_out sink_properties=device.description=Speakers"
        -L "module-null-sink sink_name=pel_spare sink_properties=device.description=Spare"
        -L "module-null-sink sink_name=pel_mic_feed sink_properties=device.description=MicFeed"
        -L "module-null-sink sink_name=pel_line_feed sink_properties=device.description=LineFeed"
        -L "module-remap-source source_name=pel_mic master=pel_mic_feed.monitor source_properties='device.description=Microphone device.form_factor=microphone'"
        -L "module-remap-source source_name=pel_line master=pel_line_feed.monitor source_properties='device.description=\"Line In\" device.class=sound'"
    )
    local sink
    for sink in "${feeds[@]}"; do
        args+=(-L "module-loopback source=$sink.monitor sink=pel_spare latency_msec=20 source_dont_move=true sink_dont_move=true")
    done
    pulseaudio "${args[@]}" </dev/null >"$dir/pulse.out" 2>&1 &
    PEL_PULSE_PID=$!
    if ! pel_wait_for 10 pactl info; then
        echo "private PulseAudio server did not start; its log:" >&2
        cat "$dir/pulse.log" "$dir/pulse.out" >&2 || true
        return 1
    fi
    pactl set-default-sink pel_out
    pactl set-default-source pel_mic
    # A null sink runs in real time only once it has been woken up like this.
    for sink in "${feeds[@]}"; do
        pactl suspend-sink "$sink" 1
        pactl suspend-sink "$sink" 0
    done
}

start_private_xvfb() {
    local dir=$PEL_SESSION_DIR
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" \
        </dev/null >"$dir/xvfb.out" 2>&1 &
    PEL_XVFB_PID=$!
    if ! pel_wait_for 10 test -s "$dir/display"; then
        echo "Xvfb did not start:" >&2; cat "$dir/xvfb.out" >&2 || true
        return 1
    fi
    export DISPLAY=":$(head -n1 "$dir/display")"
    export NO_AT_BRIDGE=1 GTK_A11Y=none
}

start_private_session() {
    PEL_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/pel-session.XXXXXX")
    export PEL_SESSION_DIR
    mkdir -p "$PEL_SESSION_DIR/home" "$PEL_SESSION_DIR/tmp"
    export HOME="$PEL_SESSION_DIR/home" TMPDIR="$PEL_SESSION_DIR/tmp"
    export XDG_RUNTIME_DIR="$PEL_SESSION_DIR/runtime"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    start_private_pulse && start_private_xvfb
}

pel_stop_pid() {            # TERM, a bounded wait, then KILL; always reaped
    local pid=$1 i
    [[ -n "$pid" ]] || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

stop_private_session() {
    pel_stop_pid "$PEL_XVFB_PID"; PEL_XVFB_PID=""
    pel_stop_pid "$PEL_PULSE_PID"; PEL_PULSE_PID=""
    [[ -n "${PEL_SESSION_DIR:-}" && -d "$PEL_SESSION_DIR" ]] && rm -rf "$PEL_SESSION_DIR"
    PEL_SESSION_DIR=""
}
