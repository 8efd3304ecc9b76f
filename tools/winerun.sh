#!/bin/sh
# Runs a Windows program under wine64, quietly and without a display:
#   tools/winerun.sh PROGRAM.exe [ARGS...]
# in the wine prefix WINEPREFIX names (tools/windows.sh makes one in the
# build directory); wine's own messages are off unless WINEDEBUG says
# otherwise.
export WINEDEBUG="${WINEDEBUG:--all}"
unset DISPLAY WAYLAND_DISPLAY
exec /usr/lib/wine/wine64 "$@"
