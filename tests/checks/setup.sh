#!/bin/sh
# A newcomer's set-up: make demo shows the demo and the build's own lines,
# not the directories its makes enter and leave; plain make installs nothing
# that only the tests need (clang-format); make windows names GoogleTest's
# directory only to its test build. The programs of a build stand in for
# the build; cmake, apt-get, id and the cross compiler are stubs that note
# how they were called, on a PATH that has no clang-format.
# Usage: sh tests/checks/setup.sh BUILD-DIR [SOURCE-DIR]
build=$(cd "$1" && pwd) || exit 2
top=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/kotomaru-setup.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
fail() {
    echo "setup: $*" >&2
    exit 1
}

bin=$work/bin
mkdir -p "$bin" "$work/build" "$work/sub"
for tool in sh make dirname cut head cat cp mkdir touch rm; do
    real=$(command -v "$tool") || fail "no $tool"
    ln -s "$real" "$bin/$tool"
done
realmake=$(command -v make)
# The generator's own make, one level down, as cmake --build runs it.
printf 'all:\n\t@echo "[100%%] Built target kotomaru"\n' >"$work/sub/Makefile"
cat >"$bin/cmake" <<EOF
#!/bin/sh
echo "cmake \$*" >>"$work/cmake.log"
[ "\$1" = --build ] || exit 0
mkdir -p "\$2" && touch "\$2/kotomaru.exe" "\$2/kotomaru-mkdict.exe"
exec "$realmake" -C "$work/sub"
EOF
printf '#!/bin/sh\necho "apt-get $*" >>"%s/apt.log"\n' "$work" >"$bin/apt-get"
printf '#!/bin/sh\necho 0\n' >"$bin/id"
for tool in g++ pkg-config x86_64-w64-mingw32-g++-posix; do
    printf '#!/bin/sh\n' >"$bin/$tool"
done
chmod +x "$bin"/*
ln -s "$build/kotomaru" "$build/kotomaru-mkdict" "$work/build/"
run() {
    (cd "$top" && PATH=$bin MAKEFLAGS= MAKELEVEL= "$realmake" "$@") >"$work/out" 2>&1
}

# make demo: the build's lines and the searches, no directories.
run demo BUILD="$work/build" JOBS=2 || fail "make demo failed: $(cat "$work/out")"
! grep -q 'Entering directory\|Leaving directory' "$work/out" ||
    fail "make demo names directories: $(grep -c directory "$work/out") lines"
grep -q '^\[100%\] Built target kotomaru$' "$work/out" || fail "make demo: no build lines"
grep -q '^\$ kotomaru ' "$work/out" || fail "make demo shows no search"
grep -q '^ことまる【言丸】$' "$work/out" || fail "make demo found nothing"

# Plain make's needs leave clang-format out; the tests' name it.
rm -f "$work/apt.log"
run deps || fail "make deps failed: $(cat "$work/out")"
! grep -q clang-format "$work/apt.log" 2>/dev/null || fail "make installs $(cat "$work/apt.log")"
(PATH=$bin sh "$top/tools/deps.sh" clang-format) >/dev/null 2>&1
grep -q 'clang-format' "$work/apt.log" 2>/dev/null || fail "tools/deps.sh clang-format installs nothing"

# make windows: no setting that its build leaves unused.
rm -f "$work/cmake.log"
run windows WINDOWS="$work/windows" || fail "make windows failed: $(cat "$work/out")"
grep -q -- '-DKOTOMARU_TESTS=OFF' "$work/cmake.log" || fail "make windows: $(cat "$work/cmake.log")"
! grep -q GTest_DIR "$work/cmake.log" || fail "make windows names GTest_DIR: $(cat "$work/cmake.log")"
echo "setup: make demo, make and make windows say and install only what they are about"
