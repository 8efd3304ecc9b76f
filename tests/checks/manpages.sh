#!/bin/sh
# The manual pages render without a single warning of groff's (every kind
# of warning on, "w", at the usual 80 columns, in a UTF-8 locale so that the
# Japanese messages they quote are characters to set), and each has the
# conventional sections.
# Usage: sh tests/checks/manpages.sh [SOURCE-DIR]
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
command -v man >/dev/null 2>&1 || {
    echo "manpages: no man (tools/deps.sh installs man-db)" >&2
    exit 77
}
status=0
for page in "$top"/man/*.1; do
    name=$(basename "$page")
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "manpages: $name:" >&2
        echo "$warnings" >&2
        status=1
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "SEARCH TERMS" "EXIT STATUS" \
        ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
        grep -q "^\.SH \"*$section\"*\$" "$page" || {
            echo "manpages: $name has no $section section" >&2
            status=1
        }
    done
done
[ $status = 0 ] && echo "manpages: $(ls "$top"/man/*.1 | wc -l) pages render cleanly"
exit $status
