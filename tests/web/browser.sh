#!/bin/sh
# The web page in a real browser: Debian's chromium, driven headless by
# puppeteer-core (tests/web/browser.js) against kotomaru-web serving the
# sample dictionary on a free port. What it needs is installed when it is
# missing: chromium (and node with npm, and a Japanese font) with apt-get, puppeteer-core with
# npm into BUILD/web-browser, and axe-core (the accessibility check the
# test runs in each view) beside it; no browser is ever downloaded.
# The screenshots are left in BUILD/web-browser.
# Usage: sh tests/web/browser.sh BUILD-DIR SOURCE-DIR [--realdict DIR]
# (--realdict: the checks on the EDICT-built dictionary, make test-web-realdict)
build=$(cd "${1:-build}" && pwd)
top=$(cd "${2:-$(dirname "$0")/../..}" && pwd)
[ $# -ge 2 ] && shift 2
work=$build/web-browser
puppeteer=puppeteer-core@24.43.1 # the last line that runs on Debian's node 20
axe=axe-core@4.14.1

if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
need=""
command -v chromium >/dev/null 2>&1 || need="$need chromium"
command -v node >/dev/null 2>&1 || need="$need nodejs"
command -v npm >/dev/null 2>&1 || need="$need npm"
# A Japanese font, so that the screenshots can be read.
[ -n "$(fc-list :lang=ja 2>/dev/null)" ] || need="$need fonts-ipafont-gothic"
if [ -n "$need" ]; then
    echo "browser: installing:$need" >&2
    $SUDO apt-get update -qq && $SUDO apt-get install -y -qq $need >/dev/null || exit 1
fi
mkdir -p "$work" || exit 1
if [ ! -f "$work/node_modules/puppeteer-core/package.json" ] ||
    [ ! -f "$work/node_modules/axe-core/axe.min.js" ]; then
    echo "browser: installing $puppeteer $axe into $work" >&2
    (cd "$work" && npm install --no-audit --no-fund --ignore-scripts --loglevel=error \
        --prefix "$work" "$puppeteer" "$axe" >/dev/null) || exit 1
fi
exec node "$top/tests/web/browser.js" "$build/kotomaru-web" "$build/kotomaru-mkdict" \
    "$top/sample/kotomaru.txt" "$work" "$@"
