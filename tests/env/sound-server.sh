#!/usr/bin/env bash
# A private sound server with the virtual devices the tests use, of either
# kind: PulseAudio ("pulseaudio") or PipeWire's PulseAudio server
# ("pipewire": pipewire, wireplumber and pipewire-pulse).
#
# Sourced (by private-session.sh): pel_start_sound_server DIR KIND starts one
# whose socket is DIR/runtime/pulse/native, as children of the calling shell;
# PEL_SERVER_PID is the process clients talk to, PEL_SERVER_PIDS all of them;
# pel_stop_sound_server stops them by process id.
#
# Run as a program (by tests that kill their server): sound-server.sh DIR
# [KIND] starts one (KIND defaults to $PEL_SOUND_SERVER, else pulseaudio),
# writes the client's process id to DIR/server.pid, touches DIR/ready, and
# lives until that process ends or it is told to stop.
#
# Devices:
#   pel_out        null output, the default sink ("Speakers")
#   pel_mic        capture input "Microphone", the default source; it hears
#                  whatever plays into the sink pel_mic_feed
#   pel_line       capture input "Line In"; it hears pel_line_feed
#   pel_spare      null output that keeps the others running in real time

PEL_SERVER_PID=""
PEL_SERVER_PIDS=()

pel_wait_for() {            # pel_wait_for SECONDS COMMAND...: poll until it succeeds
    local deadline=$((SECONDS + $1)); shift
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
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

pel_stop_sound_server() {
    local i
    for ((i = ${#PEL_SERVER_PIDS[@]} - 1; i >= 0; i--)); do pel_stop_pid "${PEL_SERVER_PIDS[i]}"; done
    PEL_SERVER_PIDS=() PEL_SERVER_PID=""
}

# The daemons see only their own folders, and no display. Started with a
# trailing "&", its process id is the daemon's.
pel_server_env() {          # pel_server_env DIR COMMAND...
    local dir=$1; shift
    exec env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
        XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" XDG_DATA_HOME="$dir/data" "$@"
}

pel_start_pulseaudio() {    # pel_start_pulseaudio DIR
    local dir=$1
    pel_server_env "$dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit=yes \
        --use-pid-file=no --realtime=no --high-priority=no --enable-memfd=no \
        --log-target="file:$dir/server.log" \
        -L "module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$dir/runtime/pulse/native" \
        </dev/null >"$dir/server.out" 2>&1 &
    PEL_SERVER_PID=$! PEL_SERVER_PIDS=("$!")
}

pel_start_pipewire() {      # pel_start_pipewire DIR
    local dir=$1
    # Headless, without a session bus: WirePlumber quits at start unless both
    # the ALSA monitor and the portal's access control are off (after the
    # files that set them, before the one that starts the monitors).
    mkdir -p "$dir/config/wireplumber/main.lua.d"
    cat >"$dir/config/wireplumber/main.lua.d/51-headless.lua" <<'EOF'
alsa_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
EOF
    pel_server_env "$dir" pipewire </dev/null >"$dir/pipewire.out" 2>&1 &
    PEL_SERVER_PIDS=("$!")
    pel_wait_for 10 test -S "$dir/runtime/pipewire-0" || return 1
    pel_server_env "$dir" wireplumber </dev/null >"$dir/wireplumber.out" 2>&1 &
    PEL_SERVER_PIDS+=("$!")
    pel_server_env "$dir" pipewire-pulse </dev/null >"$dir/server.out" 2>&1 &
    PEL_SERVER_PID=$!
    PEL_SERVER_PIDS+=("$!")
}

pel_load_devices() {        # with PULSE_SERVER set to the new server
    local feeds=(pel_out pel_mic_feed pel_line_feed) sink
    pactl load-module module-null-sink "sink_name=pel_out sink_properties=device.description=Speakers" &&
    pactl load-module module-null-sink "sink_name=pel_spare sink_properties=device.description=Spare" &&
    pactl load-module module-null-sink "sink_name=pel_mic_feed sink_properties=device.description=MicFeed" &&
    pactl load-module module-null-sink "sink_name=pel_line_feed sink_properties=device.description=LineFeed" &&
    pactl load-module module-remap-source "source_name=pel_mic master=pel_mic_feed.monitor source_properties='device.description=Microphone device.form_factor=microphone'" &&
    pactl load-module module-remap-source "source_name=pel_line master=pel_line_feed.monitor source_properties='device.description=\"Line In\" device.class=sound'" ||
        return 1
    # The loopbacks keep the sinks' clocks running. At their 20 ms they read
    # the feeds as a call program would, so the server hands every other
    # reader of those devices the sound in pieces of a few milliseconds;
    # PEL_LOOPBACK_MS sets a longer latency (a device only Pelorand reads).
    local latency=${PEL_LOOPBACK_MS:-20}
    for sink in "${feeds[@]}"; do
        pactl load-module module-loopback "source=$sink.monitor sink=pel_spare latency_msec=$latency source_dont_move=true sink_dont_move=true" >/dev/null ||
            return 1
    done
    pactl set-default-sink pel_out && pactl set-default-source pel_mic || return 1
    # PipeWire takes the defaults a moment later.
    pel_wait_for 5 bash -c '[[ $(pactl get-default-source) == pel_mic && $(pactl get-default-sink) == pel_out ]]' ||
        return 1
    # A null sink of PulseAudio runs in real time only once it has been woken up like this.
    for sink in "${feeds[@]}"; do
        pactl suspend-sink "$sink" 1
        pactl suspend-sink "$sink" 0
    done
}

pel_start_sound_server() {  # pel_start_sound_server DIR KIND
    local dir=$1 kind=${2:-pulseaudio}
    # A server started again at the same place finds nothing of the last one.
    rm -rf "$dir/runtime" "$dir/state" "$dir/ready" "$dir/server.pid"
    mkdir -p "$dir/runtime/pulse" "$dir/home" "$dir/config" "$dir/state" "$dir/data"
    chmod 700 "$dir/runtime" "$dir/runtime/pulse"
    case "$kind" in
        pulseaudio) pel_start_pulseaudio "$dir" ;;
        pipewire) pel_start_pipewire "$dir" ;;
        *) echo "unknown sound server kind: $kind" >&2; return 1 ;;
    esac || { pel_server_failed "$dir" "$kind"; return 1; }
    if ! PULSE_SERVER="unix:$dir/runtime/pulse/native" pel_wait_for 10 pactl info ||
        ! PULSE_SERVER="unix:$dir/runtime/pulse/native" pel_load_devices >>"$dir/server.out" 2>&1; then
        pel_server_failed "$dir" "$kind"
        return 1
    fi
}

pel_server_failed() {
    echo "private sound server ($2) did not start; its output:" >&2
    cat "$1"/*.out "$1/server.log" >&2 2>/dev/null || true
    pel_stop_sound_server
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -uo pipefail
    dir=${1:?usage: sound-server.sh DIR [pulseaudio|pipewire]}
    trap 'pel_stop_sound_server; exit 0' TERM INT
    pel_start_sound_server "$dir" "${2:-${PEL_SOUND_SERVER:-pulseaudio}}" || exit 1
    echo "$PEL_SERVER_PID" >"$dir/server.pid"
    touch "$dir/ready"
    # Until the server ends (killed by a test), we are told to stop, or the
    # test that started us is gone.
    parent=$PPID
    while kill -0 "$PEL_SERVER_PID" 2>/dev/null && kill -0 "$parent" 2>/dev/null; do sleep 0.1 & wait $!; done
    pel_stop_sound_server
fi
