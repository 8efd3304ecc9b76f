// Standard output turned to standard error after it has failed.
#include "base/console.h"

#include <cstdio>
#include <stdio_ext.h>
#include <unistd.h>

bool stdouttoerr() {
    __fpurge(stdout);
    std::clearerr(stdout);
    return dup2(STDERR_FILENO, STDOUT_FILENO) == STDOUT_FILENO;
}
