#!/usr/bin/env bash
# no_opengl_check.sh VORLAN2 QT_MAJOR_VERSION
# On X11 the configurator draws every window with the raster engine and loads
# no OpenGL driver for them (Mesa's llvmpipe alone is 50 MB and 100 ms of a
# start); a user who asks for an OpenGL integration still gets it. (Qt 6
# loads none for raster windows even when asked, so the second check is
# Qt 5's.)
set -uo pipefail
program=$1 qt=$2
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Qt Gui links the OpenGL dispatch libraries (libGL, libGLX) at load time;
# the drivers behind them are loaded only when a window asks for OpenGL.
driver='libGLX_mesa|libEGL_mesa|libLLVM|_dri\.so'

# maps_after_window [VAR=VALUE...]: the program's /proc/PID/maps once its
# window is up: once an OpenGL driver shows, or 3 s after the X11 platform
# plug-in was loaded (a window follows it within milliseconds).
maps_after_window() {
    # shellcheck disable=SC2016 # the inner script's own variables
    HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb \
        DRIVER=$driver timeout 60 xvfb-run -a -s '-screen 0 1024x768x24' env "$@" bash -c '
        "$0" & pid=$!
        loaded=""
        for _ in $(seq 400); do
            maps=$(cat /proc/$pid/maps 2>/dev/null) || break
            if grep -q -E "$DRIVER" <<<"$maps"; then break; fi
            if [ -z "$loaded" ] && grep -q "XcbQpa" <<<"$maps"; then loaded=$SECONDS; fi
            if [ -n "$loaded" ] && [ $((SECONDS - loaded)) -ge 3 ]; then break; fi
            sleep 0.05
        done
        printf "%s\n" "$maps"
        kill $pid' "$program" 2>/dev/null
}

failed=0
maps=$(maps_after_window)
if ! grep -q "XcbQpa" <<<"$maps"; then
    echo "FAIL: the configurator did not start on X11"; failed=1
elif grep -E "$driver" <<<"$maps" | head -3 | grep .; then
    echo "FAIL: the configurator loaded an OpenGL driver (above)"; failed=1
fi
[ "$qt" -ge 6 ] || maps=$(maps_after_window QT_XCB_GL_INTEGRATION=xcb_glx)
if [ "$qt" -lt 6 ] && ! grep -q -E "$driver" <<<"$maps"; then
    echo "FAIL: with QT_XCB_GL_INTEGRATION=xcb_glx set by the user no OpenGL driver was loaded"
    failed=1
fi
[ $failed -eq 0 ] && echo "PASS"
exit $failed
