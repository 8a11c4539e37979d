#!/usr/bin/env bash
# A quiet, headless Wine for the Windows tests: a fresh prefix, an Xvfb display and a
# warm persistent server.
#   scripts/wine-session.sh start DIR   creates DIR/prefix and writes DIR/wine-env.sh
#   . DIR/wine-env.sh                   puts the session in the environment
#   scripts/wine-session.sh stop DIR    ends the server and the display
set -euo pipefail

cmd=${1:?usage: wine-session.sh start|stop DIR}
dir=$(mkdir -p "${2:?usage: wine-session.sh start|stop DIR}" && cd "$2" && pwd)

export WINEPREFIX=$dir/prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installers; no debugger, so that a crash exits with status 5.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

stop_session() {
    if [ -f "$dir/wine-env.sh" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        # shellcheck disable=SC1091
        xvfb_pid=$(. "$dir/wine-env.sh" && echo "${XVFB_PID:-}")
        [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
        rm -f "$dir/wine-env.sh"
    fi
}

case $cmd in
start)
    stop_session
    rm -rf "$WINEPREFIX"
    # The server must start with the display set, or every message box fails at once.
    exec 3>"$dir/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || { echo "wine-session: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    export DISPLAY=:$(head -n1 "$dir/display")
    # What Wine says while it boots goes to the caller's log, which shows it when a step fails.
    wine wineboot --init </dev/null
    wineserver -w
    # Without a window manager Wine otherwise waits on every window hide.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null
    wineserver -w
    # A persistent, warm server: no helper keeps a test's pipes open.
    wineserver -p
    wine wineboot </dev/null
    cat >"$dir/wine-env.sh" <<ENV
export WINEPREFIX='$WINEPREFIX' WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe=d'
export DISPLAY='$DISPLAY' XVFB_PID=$xvfb_pid
ENV
    ;;
stop)
    stop_session
    ;;
*)
    echo "usage: wine-session.sh start|stop DIR" >&2
    exit 2
    ;;
esac
