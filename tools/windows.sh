#!/bin/sh
# The Windows programs, cross-built with Debian's mingw-w64 and tested under
# Debian's wine64 (the tools installed when missing):
#   tools/windows.sh BUILD-DIR              kotomaru.exe and kotomaru-mkdict.exe
#   tools/windows.sh BUILD-DIR test HOST    and the end-to-end suite run against them
# The programs are linked static (no DLL beside them) and left in BUILD-DIR.
# The tests are the test programs of HOST, a build of this host (make test's
# sanitizer build), which start the .exe through the scripts of
# BUILD-DIR/run instead of their own build's programs; wine runs in a prefix
# of its own, BUILD-DIR/wineprefix, made on first use, with no display.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
mode=${2:-}
mkdir -p "$build"
build=$(cd "$build" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
toolchain=$top/cmake/toolchain-mingw64.cmake

# The cross compiler (the POSIX thread flavour: its C++ runtime has
# std::thread, which the tests use) and, for the tests, wine64.
sh "$top/tools/deps.sh" x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix
cmake -S "$top" -B "$build/mingw" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKOTOMARU_TESTS=OFF \
    >/dev/null
cmake --build "$build/mingw" -j"$jobs" --target kotomaru kotomaru-mkdict
for prog in kotomaru kotomaru-mkdict; do
    cp "$build/mingw/$prog.exe" "$build/$prog.exe"
done
echo "windows: $build/kotomaru.exe and $build/kotomaru-mkdict.exe"
[ "$mode" = test ] || exit 0

host=$(cd "$3" && pwd)
shift 3
sh "$top/tools/deps.sh" /usr/lib/wine/wine64=wine64
export WINEPREFIX="$build/wineprefix"
wineserver=/usr/lib/wine/wineserver
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows: making the wine prefix $WINEPREFIX" >&2
    sh "$top/tools/winerun.sh" wineboot --init >/dev/null 2>&1 </dev/null
fi
# The prefix is complete once its server has written it and gone.
$wineserver -w
# The programs the tests start, by their names, through the host build's
# launcher (tests/winlaunch.cpp); wineserver stays up between them (it
# would start and stop for every run) until the suite has ended.
cmake --build "$host" -j"$jobs" --target winlaunch >/dev/null
mkdir -p "$build/run"
for prog in kotomaru kotomaru-mkdict; do
    printf '#!/bin/sh\nWINEPREFIX="%s" exec "%s" "%s" "$@"\n' "$WINEPREFIX" "$host/winlaunch" \
        "$build/$prog.exe" >"$build/run/$prog"
    chmod +x "$build/run/$prog"
done
$wineserver -p
# Wine's own services start with its first program: here, apart from the
# tests, whose output they would otherwise hold open.
sh "$top/tools/winerun.sh" "$build/kotomaru.exe" --version >/dev/null 2>&1 </dev/null || true
status=0
(cd "$host" && KOTOMARU_TESTBIN="$build/run/kotomaru" KOTOMARU_TESTWINDOWS=1 \
    ctest -L end-to-end -E '^(completion|install)$' --output-on-failure -j"$jobs" "$@") ||
    status=$?
$wineserver -k || true
exit $status
