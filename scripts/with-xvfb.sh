#!/bin/bash
# Runs a command with DISPLAY set to a private Xvfb server on a free display,
# then stops the server: scripts/with-xvfb.sh kvhost editor ... --png out.png
#
# Display numbers start at 100: JUCE connects to :0 when DISPLAY is unset, and a
# server there that comes and goes would take such programs down with it.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 command [arguments...]" >&2
    exit 2
fi
if ! command -v Xvfb > /dev/null; then
    echo "$0: Xvfb is not installed (Debian package xvfb)" >&2
    exit 1
fi

xvfbPid=
trap '[ -n "$xvfbPid" ] && { kill "$xvfbPid" 2> /dev/null; wait "$xvfbPid" 2> /dev/null; } || true' EXIT

# Ready once the display's lock names this server and its socket exists; gone
# if another server took the number first.
startOn() {
    # -noreset keeps the server, and the atoms its clients created, when clients leave.
    Xvfb ":$1" -noreset -nolisten tcp -screen 0 3840x2400x24 > /dev/null 2>&1 &
    xvfbPid=$!
    for _ in $(seq 100); do
        kill -0 "$xvfbPid" 2> /dev/null || break
        if [ -S "/tmp/.X11-unix/X$1" ] && [ "$(tr -d ' \n' < "/tmp/.X$1-lock" 2> /dev/null)" = "$xvfbPid" ]; then
            return 0
        fi
        sleep 0.05
    done
    kill "$xvfbPid" 2> /dev/null || true
    wait "$xvfbPid" 2> /dev/null || true
    xvfbPid=
    return 1
}

display=
for number in $(seq 100 199); do
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    if startOn "$number"; then
        display=$number
        break
    fi
done
if [ -z "$display" ]; then
    echo "$0: could not start Xvfb on any display from :100 to :199" >&2
    exit 1
fi

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
