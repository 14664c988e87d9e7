#!/bin/bash
# Runs a command with DISPLAY set to a private Xvfb server on a free display,
# then stops the server: scripts/with-xvfb.sh kvhost editor ... --png out.png
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 command [arguments...]" >&2
    exit 2
fi
if ! command -v Xvfb > /dev/null; then
    echo "$0: Xvfb is not installed (Debian package xvfb)" >&2
    exit 1
fi

displayFile=$(mktemp)
# -displayfd picks a free display and writes its number once the server is ready;
# -noreset keeps the server (and the atoms its clients created) when clients leave.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1200x24 3> "$displayFile" 2> /dev/null &
xvfbPid=$!
trap 'kill "$xvfbPid" 2> /dev/null || true; wait "$xvfbPid" 2> /dev/null || true; rm -f "$displayFile"' EXIT

for _ in $(seq 100); do
    [ -s "$displayFile" ] && break
    if ! kill -0 "$xvfbPid" 2> /dev/null; then
        echo "$0: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if [ ! -s "$displayFile" ]; then
    echo "$0: Xvfb did not report a display" >&2
    exit 1
fi

status=0
DISPLAY=":$(head -n 1 "$displayFile")" "$@" || status=$?
exit "$status"
