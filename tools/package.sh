#!/bin/sh
# The Debian package of a release build, made with CPack and checked with
# Debian's lintian (installed when missing), which must find no error and
# no warning; its overrides (packaging/lintian-overrides) say why.
# make package runs it as the build's CTest test "package".
# Usage: sh tools/package.sh BUILD-DIR [sanitized]
# Writes what lintian says and the package's path to BUILD-DIR/package.log
# as well; exit status 1 when lintian objects, 77 (skipped) for a build
# with the sanitizers, which makes no package.
set -u
build=$(cd "$1" && pwd) || exit 2
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${2:-}" = sanitized ]; then
    echo "package: a build with the sanitizers makes no package (make package checks the release build's)" >&2
    exit 77
fi
sh "$top/tools/deps.sh" dpkg-shlibdeps=dpkg-dev lintian || exit 2
log=$build/package.log
(cd "$build" && cpack -G DEB) >"$log" 2>&1 || {
    cat "$log" >&2
    exit 2
}
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$log")
[ -f "$deb" ] || {
    echo "package: CPack named no package" >&2
    cat "$log" >&2
    exit 2
}
# Experimental, informational and pedantic tags are shown too; errors and
# warnings fail. (lintian run as root says it would rather not be.)
lintian -EvIL +pedantic --fail-on error,warning "$deb" >"$log" 2>&1
status=$?
grep -v '^running with root privileges is not recommended!$' "$log" >"$log.tags"
mv "$log.tags" "$log"
if [ $status != 0 ]; then
    echo "package: lintian finds errors or warnings in $deb:" >>"$log"
    cat "$log" >&2
    exit 1
fi
echo "package: $deb, which lintian passes" >>"$log"
cat "$log"
