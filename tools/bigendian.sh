#!/bin/sh
# The whole test suite on a big-endian host: cross-built for s390x with
# Debian's g++-s390x-linux-gnu and run under qemu-user (no binfmt handler is
# assumed: cmake/toolchain-s390x.cmake starts every program through qemu).
#   tools/bigendian.sh [BUILD-DIR [CTEST-ARGS...]]    (BUILD-DIR: build/bigendian)
# UndefinedBehaviorSanitizer only: AddressSanitizer links for s390x but cannot
# reserve its shadow memory under qemu-user. Unoptimised (BIGENDIAN_OPT to
# change that): on two cores the shorter build outweighs the slower run.
# With GOLDEN=DIR, a recording of tests/golden/run.sh made on x86-64, the
# s390x program then runs the same commands on the dictionaries of
# BUILD-DIR/s390x (sample-dict, compiled there by the s390x compiler when
# missing, and realdict when it is there) and its outputs and statuses must
# be the same byte for byte, but for the byte-order line of -zp.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/bigendian}
[ $# -gt 0 ] && shift
jobs=$(nproc 2>/dev/null || echo 2)
toolchain=$top/cmake/toolchain-s390x.cmake
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi

# The cross compiler, qemu-user and GoogleTest's sources, when missing.
sh "$top/tools/deps.sh" s390x-linux-gnu-g++=g++-s390x-linux-gnu qemu-s390x=qemu-user \
    /usr/src/googletest/CMakeLists.txt=googletest
# The s390x C library's iconv modules (code page 932 and EUC-JP, for UTF-8
# output and the compiler's imports), found through GCONV_PATH: Debian's
# libc6:s390x, beside the host's own as multiarch. They are needed only as
# long as the conversions go through iconv.
gconv=/usr/lib/s390x-linux-gnu/gconv
if [ ! -f "$gconv/CP932.so" ]; then
    dpkg --print-foreign-architectures | grep -qx s390x || $SUDO dpkg --add-architecture s390x
    sh "$top/tools/deps.sh" "$gconv/CP932.so=libc6:s390x"
fi

# GoogleTest for s390x, built once from Debian's sources.
gtest=$build/gtest
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "bigendian: building GoogleTest for s390x" >&2
    cmake -S /usr/src/googletest -B "$build/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
        -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
    cmake --build "$build/gtest-build" -j"$jobs" >/dev/null
    cmake --install "$build/gtest-build" >/dev/null
fi

flags="${BIGENDIAN_OPT:--O0} -fsanitize=undefined -fno-sanitize-recover=all"
cmake -S "$top" -B "$build/s390x" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=undefined" \
    -DGTest_DIR="$gtest/lib/cmake/GTest" -DKOTOMARU_STATIC=OFF >/dev/null
cmake --build "$build/s390x" -j"$jobs"
# The checks of the source tree are the same on every host: left out.
(cd "$build/s390x" &&
    UBSAN_OPTIONS=print_stacktrace=1 ctest -LE check --output-on-failure -j"$jobs" "$@")

if [ -n "${GOLDEN:-}" ]; then
    out=$build/golden
    rm -rf "$out"
    bash "$top/tests/golden/run.sh" "$build/s390x" "$out"
    parts="general sample-dict"
    [ -d "$out/realdict" ] && parts="$parts realdict"
    status=0
    for p in $parts; do
        diff -r -I '^ *bigendian: ' "$GOLDEN/$p" "$out/$p" || status=1
        # The exit statuses, from the list of commands.
        grep "^$p/" "$GOLDEN/commands.txt" >"$out/$p.want" || true
        grep "^$p/" "$out/commands.txt" >"$out/$p.got" || true
        diff "$out/$p.want" "$out/$p.got" || status=1
    done
    [ "$status" = 0 ] || exit 1
    echo "bigendian: the s390x outputs of $parts are those of $GOLDEN"
fi
