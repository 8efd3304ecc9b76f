#!/bin/sh
# What the program loads at run time: no iconv (its code page tables are
# built in) and no shared C++ runtime (it is linked static), except in a
# sanitizer build, whose runtime is shared (second argument "sanitized").
# Usage: sh tests/checks/runtime.sh PROGRAM [sanitized]
prog=$1
status=0
if nm "$prog" 2>/dev/null | grep -q ' iconv_open'; then
    echo "runtime: $prog refers to iconv_open" >&2
    status=1
fi
if [ "$2" != sanitized ]; then
    needed=$(readelf -d "$prog" 2>/dev/null | grep NEEDED | grep -E 'libstdc\+\+|libgcc_s')
    if [ -n "$needed" ]; then
        echo "runtime: $prog loads a shared C++ runtime:" >&2
        echo "$needed" >&2
        status=1
    fi
fi
[ $status = 0 ] && echo "runtime: $prog needs no iconv$([ "$2" != sanitized ] && echo ' and no shared C++ runtime')"
exit $status
