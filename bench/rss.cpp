// The peak resident size of a command split into its anonymous memory and
// its file-backed pages, as the system reports them (Linux: VmHWM, RssAnon
// and RssFile of /proc/PID/status). The split is read while the command
// stops before it unmaps anything (a file it mapped goes from the count
// then) and at its exit, and the largest seen is given: for the
// benchmarks.
//   rss COMMAND [ARG...]   prints "PEAK ANON FILE" in KiB on standard error;
//                          the command's output and status pass through.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct sizes {
    long peak = -1, anon = -1, file = -1;
};

sizes read(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    std::string status;
    if (std::FILE *f = std::fopen(path, "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            status.append(buf, n);
        std::fclose(f);
    }
    auto field = [&](const char *name) {
        const size_t at = status.find(name);
        return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(name));
    };
    return {field("VmHWM:"), field("RssAnon:"), field("RssFile:")};
}

// Whether the stopped process is entering munmap.
bool unmapping(pid_t pid) {
#if defined(__x86_64__)
    user_regs_struct regs{};
    return ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0 && regs.orig_rax == SYS_munmap;
#else
    (void)pid;
    return false;
#endif
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rss COMMAND [ARG...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0); // the stop before the exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           reinterpret_cast<void *>(PTRACE_O_TRACEEXIT | PTRACE_O_TRACESYSGOOD));
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    sizes most;
    bool entering = true;
    for (;;) {
        if (waitpid(pid, &st, 0) < 0 || WIFEXITED(st) || WIFSIGNALED(st)) break;
        int sig = WIFSTOPPED(st) ? WSTOPSIG(st) : 0;
        const bool atexit = (st >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8));
        if (sig == (SIGTRAP | 0x80)) { // a system call's entry or exit
            if (entering && unmapping(pid)) {
                const sizes s = read(pid);
                if (s.anon + s.file > most.anon + most.file) most = s;
            }
            entering = !entering;
            sig = 0;
        } else if (atexit) {
            const sizes s = read(pid);
            if (s.anon + s.file > most.anon + most.file) most = s;
            most.peak = s.peak;
            sig = 0;
        } else if (sig == SIGTRAP) {
            sig = 0;
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(static_cast<long>(sig)));
    }
    std::fprintf(stderr, "%ld %ld %ld\n", most.peak, most.anon, most.file);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}
