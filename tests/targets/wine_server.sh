#!/bin/sh
# Starts (`start`) or stops (`stop`) the one wineserver of a test run, in the prefix
# WINEPREFIX names. Starting also creates the prefix, so no test pays for that or races
# another to do it.
set -eu
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
case "$1" in
    start)
        # The server and the services wineboot leaves running outlive this script: they
        # must not hold the test runner's output open, or it waits for them.
        mkdir -p "$WINEPREFIX"
        wineserver -p </dev/null >/dev/null 2>&1
        wine wineboot.exe --init </dev/null >/dev/null 2>&1
        ;;
    stop)
        wineserver -k || true
        ;;
    *)
        echo "usage: $0 start|stop" >&2
        exit 2
        ;;
esac
