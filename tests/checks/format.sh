#!/bin/sh
# Every C++ source of the project follows .clang-format: clang-format in
# dry-run mode must find nothing to change.
# Usage: sh tests/checks/format.sh [SOURCE-DIR]
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$top" || exit 2
cf=${CLANG_FORMAT:-clang-format}
if ! command -v "$cf" >/dev/null 2>&1; then
    echo "format: $cf is not installed (make test installs it)" >&2
    exit 1
fi
files=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h' 2>/dev/null || find src tests tools fuzz bench -name '*.cpp' -o -name '*.h')
# shellcheck disable=SC2086
if ! "$cf" --dry-run --Werror $files; then
    echo "format: the files above differ from .clang-format (clang-format -i FILE mends them)" >&2
    exit 1
fi
echo "format: $(echo "$files" | wc -w) files follow .clang-format"
