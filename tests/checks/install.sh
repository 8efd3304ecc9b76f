#!/bin/sh
# make install's rules: into a scratch DESTDIR under the prefix /usr, the
# programs (kotomaru-web where the build has it: not in a cross build),
# their manual pages (compressed), the bash completion and the
# documentation with the copyright and the changelog; the installed
# compiler builds the sample dictionary and the installed program searches
# it.
# Usage: sh tests/checks/install.sh BUILD-DIR [SOURCE-DIR]
build=$1
top=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
dest=$(mktemp -d "${TMPDIR:-/tmp}/kotomaru-install.XXXXXX") || exit 2
trap 'rm -rf "$dest"' EXIT
fail() {
    echo "install: $*" >&2
    exit 1
}

DESTDIR=$dest cmake --install "$build" --prefix /usr >"$dest/log" 2>&1 ||
    fail "cmake --install failed: $(cat "$dest/log")"
web=""
[ -e "$build/kotomaru-web" ] &&
    web="bin/kotomaru-web share/man/man1/kotomaru-web.1.gz share/doc/kotomaru/web.md
        share/bash-completion/completions/kotomaru-web"
for f in bin/kotomaru bin/kotomaru-mkdict share/man/man1/kotomaru.1.gz \
    share/man/man1/kotomaru-mkdict.1.gz share/bash-completion/completions/kotomaru \
    share/bash-completion/completions/kotomaru-mkdict share/doc/kotomaru/README.md \
    share/doc/kotomaru/source-format.md share/doc/kotomaru/json.md share/doc/kotomaru/export.md \
    share/doc/kotomaru/copyright share/doc/kotomaru/changelog.gz $web; do
    [ -f "$dest/usr/$f" ] || fail "no /usr/$f"
done
# Every document of docs/ that the installed README names is beside it.
for doc in $(grep -o 'docs/[a-z-]*\.md' "$top/README.md" | sort -u); do
    [ -f "$dest/usr/share/doc/kotomaru/${doc#docs/}" ] || fail "the README names $doc, not installed"
done
[ -x "$dest/usr/bin/kotomaru" ] && [ -x "$dest/usr/bin/kotomaru-mkdict" ] ||
    fail "the programs are not executable"
# Each page is its source, compressed.
for page in "$dest"/usr/share/man/man1/*.1.gz; do
    gzip -dc "$page" | cmp -s - "$top/man/$(basename "$page" .gz)" || fail "$page is not its source"
done
# Nothing else lands outside the prefix.
extra=$(cd "$dest" && find . -mindepth 1 -maxdepth 1 ! -name usr ! -name log)
[ -z "$extra" ] || fail "installed outside /usr: $extra"

"$dest/usr/bin/kotomaru" --version | grep -q '^kotomaru 1\.0 ' || fail "kotomaru --version"
# The page is inside the server: the installed program is all there is to it.
if [ -n "$web" ]; then
    "$dest/usr/bin/kotomaru-web" --version | grep -q '^kotomaru-web 1\.0 ' ||
        fail "kotomaru-web --version"
fi
"$dest/usr/bin/kotomaru-mkdict" -q -o "$dest/dict" "$top/sample/kotomaru.txt" ||
    fail "the installed compiler did not build the sample"
out=$(LC_ALL=C.UTF-8 "$dest/usr/bin/kotomaru" -d "$dest/dict" kotomaru)
[ "$(printf '%s\n' "$out" | head -n 1)" = "ことまる【言丸】" ] ||
    fail "the installed program found: $out"
echo "install: programs, pages, completion and documents in place; the installed programs work"
