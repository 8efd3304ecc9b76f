#!/bin/sh
# The operating system is reached through src/base/sysio.h alone: no source
# of the programs and tools (src/, tools/) outside the sides of that
# interface (src/base/sysio_*.cpp) includes a system header or calls a file,
# directory, console or signal function of the system or the C library.
# Usage: sh tests/checks/syscalls.sh [SOURCE-DIR]
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$top" || exit 2

headers='unistd|fcntl|dirent|poll|langinfo|stdio_ext|signal|termios|io|direct|windows|sys/[a-z_/]+'
calls='open|openat|creat|read|write|pread|pwrite|lseek|fsync|ftruncate|close|rename|unlink|remove'
calls="$calls|stat|lstat|fstat|access|mkdir|rmdir|opendir|readdir|closedir|mkdtemp|mkstemp|chmod"
calls="$calls|realpath|flock|fcntl|dup|dup2|isatty|poll|sigaction|signal|raise|kill|getpid"
calls="$calls|fopen|fdopen|freopen|tmpfile|popen|system|setlocale|nl_langinfo|clock_gettime"
calls="$calls|fwrite_unlocked|fread_unlocked|__fpurge|mmap|munmap|madvise|mprotect"
# A declaration or definition of a function of that name, and a parameter
# that points to one, make the name the file's own: its calls are no
# calls of the system.
decl='(bool|int|long|void|size_t|int64_t|auto|char|static|inline)[[:space:]*&]+'

status=0
# The web server's connections: sockets are its domain, not the
# dictionary's files.
exempt='^tools/kotomaru-web/httpserver\.cpp$'
files=$(find src tools -name '*.cpp' -o -name '*.h' | grep -v '^src/base/sysio_[a-z]*\.cpp$' |
    grep -vE "$exempt" | sort)
for f in $files; do
    # Comments, strings and character literals taken out first.
    code=$(sed -E -e 's/"([^"\\]|\\.)*"/""/g' -e "s/'([^'\\\\]|\\\\.)*'/''/g" -e 's|//.*$||' "$f")
    own=$(echo "$code" | grep -oE "\(\*($calls)\)|[[:alnum:]_]::($calls)[[:space:]]*\(|$decl($calls)[[:space:]]*\(" |
        grep -owE "$calls" | sort -u | tr '\n' '|')
    mine=$(echo "$calls" | tr '|' '\n' | grep -vxE "${own%|}" | tr '\n' '|')
    [ -z "$own" ] && mine=$calls
    found=$(echo "$code" | grep -nE "(^|[^[:alnum:]_.>~:])((::|std::)[[:space:]]*)?(${mine%|})[[:space:]]*\(" |
        grep -vE "$decl($calls)[[:space:]]*\(")
    # A call at global scope or in std:: is the system's, whatever the file names.
    found="$found
$(echo "$code" | grep -nE "(^|[^[:alnum:]_:])(::|std::)[[:space:]]*($calls)[[:space:]]*\(")"
    found=$(echo "$found" | sed '/^$/d' | sort -t: -k1,1n -u)
    inc=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<(($headers)\.h|filesystem|fstream)>" "$f")
    if [ -n "$found$inc" ]; then
        printf '%s\n%s\n' "$inc" "$found" | sed '/^$/d' | sed "s|^|syscalls: $f:|" >&2
        status=1
    fi
done
if [ $status != 0 ]; then
    echo "syscalls: the lines above reach the system past src/base/sysio.h" >&2
    exit 1
fi
echo "syscalls: $(echo "$files" | wc -l) files reach the system only through src/base/sysio.h"
