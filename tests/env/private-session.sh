# Sourced by ./test.sh and tests/env/with-env.sh: a private X display (Xvfb)
# and a private sound server with virtual devices (tests/env/sound-server.sh:
# PulseAudio, or PipeWire's server when PEL_SOUND_SERVER=pipewire), all
# children of the calling shell and stopped by process id.
#
# After start_private_session the environment holds DISPLAY, PULSE_SERVER,
# HOME, XDG_RUNTIME_DIR, TMPDIR, PEL_SOUND_SERVER and PEL_SESSION_DIR.

source "$(dirname "${BASH_SOURCE[0]}")/sound-server.sh"

PEL_XVFB_PID=""

start_private_pulse() {
    export PEL_SOUND_SERVER=${PEL_SOUND_SERVER:-pulseaudio}
    pel_start_sound_server "$PEL_SESSION_DIR/server" "$PEL_SOUND_SERVER" || return 1
    export PULSE_SERVER="unix:$PEL_SESSION_DIR/server/runtime/pulse/native"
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
    pel_save_env
    PEL_SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/pel-session.XXXXXX")
    export PEL_SESSION_DIR
    mkdir -p "$PEL_SESSION_DIR/home" "$PEL_SESSION_DIR/tmp"
    export HOME="$PEL_SESSION_DIR/home" TMPDIR="$PEL_SESSION_DIR/tmp"
    export XDG_RUNTIME_DIR="$PEL_SESSION_DIR/runtime"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    start_private_pulse && start_private_xvfb
}

stop_private_session() {
    pel_stop_pid "$PEL_XVFB_PID"; PEL_XVFB_PID=""
    pel_stop_sound_server
    [[ -n "${PEL_SESSION_DIR:-}" && -d "$PEL_SESSION_DIR" ]] && rm -rf "$PEL_SESSION_DIR"
    PEL_SESSION_DIR=""
    pel_restore_env
}

# What a session changes in the environment is put back when it stops, so
# that what runs after it (another session, packaging) does not use its
# removed folders.
PEL_SAVED_ENV=()
pel_save_env() {
    local name
    PEL_SAVED_ENV=()
    for name in HOME TMPDIR XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME DISPLAY PULSE_SERVER NO_AT_BRIDGE GTK_A11Y; do
        if [[ -v $name ]]; then PEL_SAVED_ENV+=("$name=${!name}"); else PEL_SAVED_ENV+=("$name"); fi
    done
}
pel_restore_env() {
    local entry
    for entry in "${PEL_SAVED_ENV[@]}"; do
        if [[ $entry == *=* ]]; then export "${entry%%=*}=${entry#*=}"; else unset "$entry"; fi
    done
    PEL_SAVED_ENV=()
}
