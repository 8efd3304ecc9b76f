#!/bin/sh
# Installs the Debian packages the build and the tests need, when they are
# missing (clang-format, which only the tests' format check runs, make test
# names). Extra arguments name further needs the same way: a command of the
# package's name (hyperfine), or CHECK=PACKAGE, where CHECK is a command or,
# when it holds a '/', a file (a pattern may stand for a version directory).
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v g++ >/dev/null 2>&1 || need="$need g++"
command -v make >/dev/null 2>&1 || need="$need make"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
# The tests read the program's JSON output with a real JSON parser.
[ -f /usr/include/nlohmann/json.hpp ] || need="$need nlohmann-json3-dev"
# The web server's load client and program test speak HTTP through
# cpp-httplib's client.
[ -f /usr/include/httplib.h ] || need="$need libcpp-httplib-dev"
# The web page's handwriting: zinnia, and its model of Japanese kanji
# (which the server reads at run time and the tests use).
[ -f /usr/include/zinnia.h ] || need="$need libzinnia-dev"
[ -f /usr/share/tegaki/models/zinnia/handwriting-ja.model ] || need="$need tegaki-zinnia-japanese"
# The full-text index is an SQLite database (FTS5, trigram tokenizer).
[ -f /usr/include/sqlite3.h ] || need="$need libsqlite3-dev"
# The export formats: deflate from zlib, the zip files of one of them from
# minizip (zlib's own zip library).
[ -f /usr/include/zlib.h ] || need="$need zlib1g-dev"
[ -f /usr/include/minizip/zip.h ] || need="$need libminizip-dev"
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
for arg in "$@"; do
    check=${arg%%=*}
    pkg=${arg#*=}
    case $check in
    */*)
        found=""
        for f in $check; do
            [ -e "$f" ] && found=1
        done
        [ -n "$found" ] || need="$need $pkg"
        ;;
    *) command -v "$check" >/dev/null 2>&1 || need="$need $pkg" ;;
    esac
done
[ -n "$need" ] || exit 0
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "installing:$need" >&2
$SUDO apt-get update -qq && $SUDO apt-get install -y -qq $need >/dev/null
