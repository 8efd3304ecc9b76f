#!/bin/sh
# The Windows programs, cross-built with Debian's mingw-w64 and tested under
# Debian's wine64 (the tools installed when missing):
#   tools/windows.sh BUILD-DIR             kotomaru.exe and kotomaru-mkdict.exe
#   tools/windows.sh BUILD-DIR test HOST   and their tests
# The programs are linked static (no DLL beside them) and left in BUILD-DIR.
# The tests: the unit tests of the Windows side of the system interface,
# cross-built (GoogleTest too, from Debian's sources) and run under wine;
# then the end-to-end suite of HOST, a build for this host (make test's
# sanitizer build), whose test programs start the .exe through the scripts
# of BUILD-DIR/run instead of their own build's programs. Wine runs in a
# prefix of its own, BUILD-DIR/wineprefix, made on first use, with no
# display.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
mode=${2:-}
mkdir -p "$build"
build=$(cd "$build" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
toolchain=$top/cmake/toolchain-mingw64.cmake

# The cross compiler: the POSIX thread flavour, whose C++ runtime has all of
# the standard library's threads (GCC 12's other flavour lacks std::thread
# and std::mutex); linked static, it needs no DLL either.
sh "$top/tools/deps.sh" x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix
tests=OFF
gtest=$build/gtest
# GoogleTest for Windows is named only to the test build (a build without
# tests would call the setting unused).
gtestdir=""
if [ "$mode" = test ]; then
    tests=ON
    gtestdir="-DGTest_DIR=$gtest/lib/cmake/GTest"
    sh "$top/tools/deps.sh" /usr/lib/wine/wine64=wine64 /usr/src/googletest/CMakeLists.txt=googletest
    if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
        echo "windows: building GoogleTest for Windows" >&2
        cmake -S /usr/src/googletest -B "$build/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
            -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
        cmake --build "$build/gtest-build" -j"$jobs" >/dev/null
        cmake --install "$build/gtest-build" >/dev/null
    fi
fi
# shellcheck disable=SC2086
cmake -S "$top" -B "$build/mingw" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKOTOMARU_TESTS=$tests \
    $gtestdir >/dev/null
cmake --build "$build/mingw" -j"$jobs" --target kotomaru kotomaru-mkdict
for prog in kotomaru kotomaru-mkdict; do
    cp "$build/mingw/$prog.exe" "$build/$prog.exe"
done
echo "windows: $build/kotomaru.exe and $build/kotomaru-mkdict.exe"
[ "$mode" = test ] || exit 0

host=$(cd "$3" && pwd)
shift 3
export WINEPREFIX="$build/wineprefix"
wineserver=/usr/lib/wine/wineserver
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows: making the wine prefix $WINEPREFIX" >&2
    sh "$top/tools/winerun.sh" wineboot --init >/dev/null 2>&1 </dev/null
fi
# The prefix is complete once its server has written it and gone. Then one
# server stays up for all the runs below (it would start and stop for each),
# and wine's own services start with a first program apart from the build
# and the tests, whose output they would otherwise hold open.
$wineserver -w
$wineserver -p
trap '$wineserver -k 2>/dev/null || true' EXIT
sh "$top/tools/winerun.sh" "$build/kotomaru.exe" --version >/dev/null 2>&1 </dev/null || true

# The unit tests, listed by running them under wine as they are built.
cmake --build "$build/mingw" -j"$jobs"
(cd "$build/mingw" && ctest --output-on-failure -j"$jobs")

# The programs the end-to-end tests start, by their names, through the host
# build's launcher (tests/winlaunch.cpp).
cmake --build "$host" -j"$jobs" --target winlaunch >/dev/null
mkdir -p "$build/run"
for prog in kotomaru kotomaru-mkdict; do
    printf '#!/bin/sh\nWINEPREFIX="%s" exec "%s" "%s" "$@"\n' "$WINEPREFIX" "$host/winlaunch" \
        "$build/$prog.exe" >"$build/run/$prog"
    chmod +x "$build/run/$prog"
done
# The checks of make install, of the completion and of the documents'
# examples, the fault sweep and the web server's tests run the host's own
# programs. Under a loaded machine
# wine now and then ends a program before it starts (status 1, no output at
# all), so a failed test gets a second run: a fault of the program fails
# both.
cd "$host"
KOTOMARU_TESTBIN="$build/run/kotomaru" KOTOMARU_TESTWINDOWS=1 \
    ctest -L end-to-end -E '^(completion|install|examples|faultsweep\..*|webserver\..*)$' \
    --output-on-failure --repeat until-pass:2 -j"$jobs" "$@"
