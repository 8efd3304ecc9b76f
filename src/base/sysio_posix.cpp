// The system interface on POSIX: descriptors, positioned reads and writes,
// read-only mappings, flock, the directory calls, poll on standard input,
// sigaction. Built with
// KOTOMARU_FAULTS, every call first asks the fault injector (sysfaults.h)
// whether it is the one to fail.
#include "base/sysio.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <mutex>
#include <poll.h>
#include <stdio_ext.h>
#include <string_view>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/sysfaults.h"

namespace {

thread_local int lasterrno = 0;
thread_local syserr lastkind = syserr::none;

syserr kindof(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return syserr::notfound;
    case EACCES:
    case EPERM:
        return syserr::denied;
    case EEXIST:
    case ENOTEMPTY:
        return syserr::exists;
    case EWOULDBLOCK:
        return syserr::busy;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return syserr::nospace;
    case EINTR:
        return syserr::interrupted;
    case ENOSYS:
        return syserr::unsupported;
    default:
        return syserr::other;
    }
}

// Notes the failure e (errno's value) for syslasterr and syserrtext.
void noteerr(int e, syserr kind) {
    lasterrno = e;
    lastkind = kind;
}
void noteerr(int e) {
    noteerr(e, kindof(e));
}
bool failed() {
    noteerr(errno);
    return false;
}

// Whether this call of op is the one the fault injector fails; errno is
// then its error. A partial transfer has its size n halved instead.
bool faulted([[maybe_unused]] sysop op, [[maybe_unused]] size_t *n = nullptr) {
#ifdef KOTOMARU_FAULTS
    switch (sysfault(op, n ? *n : 0)) {
    case faultkind::none:
        return false;
    case faultkind::eio:
        errno = EIO;
        return true;
    case faultkind::nospace:
        errno = ENOSPC;
        return true;
    case faultkind::partial:
        if (n) *n /= 2;
        return false;
    case faultkind::nosys:
        errno = ENOSYS;
        return true;
    }
#endif
    return false;
}

int fdof(sysfile f) {
    return static_cast<int>(f.h);
}

int openfd(const char *path, int flags, mode_t mode = 0) {
    int fd;
    do
        fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// The character set that a locale name spells out ("ja_JP.eucJP@x": eucJP).
std::string_view namecodeset(std::string_view name) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    name.remove_prefix(dot + 1);
    return name.substr(0, name.find('@'));
}

} // namespace

syserr syslasterr() {
    return lastkind;
}

const char *syserrtext() {
    return std::strerror(lasterrno);
}

// ---------------------------------------------------------------- files

bool sysopen(const char *path, bool regularonly, sysfile &f, int64_t &size) {
    size = -1;
    if (!path) return noteerr(ENOENT), false;
    if (faulted(sysop::open)) return failed();
    int flags = O_RDONLY | O_NOCTTY;
    if (regularonly) flags |= O_NONBLOCK; // a FIFO opens at once instead of waiting
    const int fd = openfd(path, flags);
    if (fd < 0) return failed();
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return noteerr(e), false;
    }
    if (regularonly) {
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return noteerr(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, syserr::notregular), false;
        }
        // Reads from a regular file never wait anyway; the flag goes so that
        // no read can answer EAGAIN.
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
            const int e = errno;
            ::close(fd);
            return noteerr(e), false;
        }
    }
    size = S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
    f.h = fd;
    return true;
}

bool sysopennolink(const char *path, sysfile &f, int64_t &size, std::string &real) {
    size = -1;
    real.clear();
    if (!path) return noteerr(ENOENT), false;
    if (faulted(sysop::open)) return failed();
    const int fd = openfd(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return errno == ELOOP ? (noteerr(ELOOP, syserr::notregular), false) : failed();
    // What the descriptor holds, and the name that names it now: the same
    // file (device and inode) under a resolved name, or the call fails.
    struct stat st, named;
    char *r = nullptr;
    int e = 0;
    if (::fstat(fd, &st) != 0) {
        e = errno;
    } else if (!S_ISREG(st.st_mode)) {
        e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (faulted(sysop::stat) || !(r = ::realpath(path, nullptr)) || ::stat(r, &named) != 0) {
        e = errno;
    } else if (named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
        e = ENOENT;
    } else {
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) e = errno;
    }
    if (e == 0) real = r;
    std::free(r);
    if (e != 0) {
        ::close(fd);
        if (e == EISDIR || e == EINVAL) return noteerr(e, syserr::notregular), false;
        return noteerr(e), false;
    }
    size = int64_t(st.st_size);
    f.h = fd;
    return true;
}

bool syscreate(const char *path, bool replace, sysfile &f) {
    if (faulted(sysop::open)) return failed();
    const int fd =
        openfd(path, replace ? O_WRONLY | O_CREAT | O_TRUNC : O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return failed();
    f.h = fd;
    return true;
}

bool sysclose(sysfile &f) {
    if (!f.isopen()) return noteerr(EBADF), false;
    const int fd = fdof(f);
    f = sysfile{};
    if (faulted(sysop::close)) {
        const int e = errno;
        ::close(fd);
        return noteerr(e), false;
    }
    // After EINTR the descriptor is gone on Linux, and what was written stays.
    if (::close(fd) != 0 && errno != EINTR) return failed();
    return true;
}

int64_t sysreadat(sysfile f, uint64_t offset, void *buf, size_t n) {
    if (offset > uint64_t(INT64_MAX)) return noteerr(EINVAL), -1;
    if (n > SSIZE_MAX) n = SSIZE_MAX;
    if (faulted(sysop::read, &n)) return failed(), -1;
    for (;;) {
        const ssize_t r = ::pread(fdof(f), buf, n, static_cast<off_t>(offset));
        if (r >= 0) return r;
        if (errno != EINTR) return failed(), -1;
    }
}

int64_t sysread(sysfile f, void *buf, size_t n) {
    if (n > SSIZE_MAX) n = SSIZE_MAX;
    if (faulted(sysop::read, &n)) return failed(), -1;
    for (;;) {
        const ssize_t r = ::read(fdof(f), buf, n);
        if (r >= 0) return r;
        if (errno != EINTR) return failed(), -1;
    }
}

int64_t syswriteat(sysfile f, uint64_t offset, const void *buf, size_t n) {
    if (offset > uint64_t(INT64_MAX)) return noteerr(EINVAL), -1;
    if (n > SSIZE_MAX) n = SSIZE_MAX;
    if (faulted(sysop::write, &n)) return failed(), -1;
    for (;;) {
        const ssize_t w = ::pwrite(fdof(f), buf, n, static_cast<off_t>(offset));
        if (w >= 0) return w;
        if (errno != EINTR) return failed(), -1;
    }
}

int64_t syswrite(sysfile f, const void *buf, size_t n) {
    if (n > SSIZE_MAX) n = SSIZE_MAX;
    if (faulted(sysop::write, &n)) return failed(), -1;
    for (;;) {
        const ssize_t w = ::write(fdof(f), buf, n);
        if (w >= 0) return w;
        if (errno != EINTR) return failed(), -1;
    }
}

bool syssync(sysfile f) {
    if (faulted(sysop::sync)) return failed();
    for (;;) {
        if (::fsync(fdof(f)) == 0) return true;
        if (errno != EINTR) return failed();
    }
}

int64_t sysfilesize(sysfile f) {
    struct stat st;
    if (faulted(sysop::stat) || ::fstat(fdof(f), &st) != 0) return failed(), -1;
    return int64_t(st.st_size);
}

// ---------------------------------------------------------------- mappings

namespace {

// Every mapping there is, for the handler of SIGBUS. Touching a page of a
// mapping that the file no longer has (it shrank) or that the system could
// not read raises the signal; the handler puts zeros in the place of the
// mapping from that page to its end, notes the loss, and the access goes
// on, reading zeros. A fault outside every mapping is left to the action
// there was before. A slot is taken and given back by the thread whose
// reader owns the mapping; the handler only reads the bounds.
struct mapslot {
    std::atomic<bool> used{false};
    std::atomic<uintptr_t> from{0}, to{0}; // from 0: no mapping
    std::atomic<bool> lost{false};
};
constexpr int mapslots = 4096;
mapslot maps[mapslots];
uintptr_t pagebytes = 4096;
struct sigaction busbefore {};
std::once_flag businstalled;

extern "C" void onbus(int, siginfo_t *si, void *) {
    const auto a = reinterpret_cast<uintptr_t>(si->si_addr);
    for (mapslot &s : maps) {
        const uintptr_t from = s.from.load(std::memory_order_acquire);
        const uintptr_t to = s.to.load(std::memory_order_acquire);
        if (from == 0 || a < from || a >= to) continue;
        const uintptr_t page = a & ~(pagebytes - 1);
        const int e = errno;
        void *z = ::mmap(reinterpret_cast<void *>(page), to - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        errno = e;
        if (z == MAP_FAILED) break;
        s.lost.store(true, std::memory_order_release);
        return;
    }
    // Not a mapping's (or no zeros could be had): the access faults again
    // under the action there was.
    ::sigaction(SIGBUS, &busbefore, nullptr);
}

void installbus() {
    const long p = ::sysconf(_SC_PAGESIZE);
    if (p > 0) pagebytes = uintptr_t(p);
    struct sigaction sa {};
    sa.sa_sigaction = onbus;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGBUS, &sa, &busbefore);
}

} // namespace

bool sysmap(sysfile f, uint64_t len, sysmapping &m) {
    m = sysmapping{};
    if (len == 0 || len > uint64_t(SIZE_MAX) - pagebytes) return noteerr(EINVAL), false;
    if (faulted(sysop::map)) return failed();
    std::call_once(businstalled, installbus);
    int slot = -1;
    for (int i = 0; i < mapslots && slot < 0; i++) {
        bool free = false;
        if (maps[i].used.compare_exchange_strong(free, true)) slot = i;
    }
    if (slot < 0) return noteerr(ENOMEM), false;
    void *p = ::mmap(nullptr, size_t(len), PROT_READ, MAP_SHARED, fdof(f), 0);
    if (p == MAP_FAILED) {
        maps[slot].used.store(false);
        return failed();
    }
    const auto from = reinterpret_cast<uintptr_t>(p);
    mapslot &s = maps[slot];
    s.lost.store(false);
    s.to.store(from + ((uintptr_t(len) + pagebytes - 1) & ~(pagebytes - 1)),
               std::memory_order_release);
    s.from.store(from, std::memory_order_release);
    m.base = static_cast<const char *>(p);
    m.len = len;
    m.slot = slot;
    return true;
}

void sysunmap(sysmapping &m) {
    if (!m.ismapped()) return;
    mapslot &s = maps[m.slot];
    s.from.store(0, std::memory_order_release);
    s.to.store(0, std::memory_order_release);
    ::munmap(const_cast<char *>(m.base), size_t(m.len));
    s.lost.store(false);
    s.used.store(false, std::memory_order_release);
    m = sysmapping{};
}

bool sysmaplost(const sysmapping &m) {
    return m.ismapped() && maps[m.slot].lost.load(std::memory_order_acquire);
}

bool syslock(const char *path, sysfile &f) {
    // A holder that is letting go removes the file after we opened it; the
    // file we locked is then no longer the lock, and we try again. A file
    // made here that cannot be locked goes again: the lock file exists
    // only while it is held.
    for (int tries = 0; tries < 100; tries++) {
        if (faulted(sysop::open)) return failed();
        bool made = true;
        int fd = openfd(path, O_RDWR | O_CREAT | O_EXCL, 0644);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = openfd(path, O_RDWR);
            if (fd < 0 && errno == ENOENT) continue; // let go of meanwhile
        }
        if (fd < 0) return failed();
        if (faulted(sysop::lock) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (made) ::unlink(path);
            ::close(fd);
            return noteerr(e), false;
        }
        struct stat locked {
        }, named{};
        if (!faulted(sysop::stat) && ::fstat(fd, &locked) == 0 && ::stat(path, &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            f.h = fd;
            return true;
        }
        ::close(fd);
    }
    return noteerr(EWOULDBLOCK), false;
}

// ---------------------------------------------------------------- names

namespace {
syskind kindofmode(mode_t m) {
    return S_ISREG(m) ? syskind::regular : S_ISDIR(m) ? syskind::directory : syskind::other;
}
} // namespace

syskind syskindof(const char *path) {
    struct stat st;
    if (faulted(sysop::stat) || ::stat(path, &st) != 0) return failed(), syskind::none;
    return kindofmode(st.st_mode);
}

syskind sysnamekind(const char *path) {
    struct stat st;
    if (faulted(sysop::stat) || ::lstat(path, &st) != 0) return failed(), syskind::none;
    return kindofmode(st.st_mode);
}

int64_t syssizeof(const char *path) {
    struct stat st;
    if (faulted(sysop::stat) || ::stat(path, &st) != 0) return failed(), -1;
    return int64_t(st.st_size);
}

bool sysrename(const char *from, const char *to) {
    if (faulted(sysop::rename) || ::rename(from, to) != 0) return failed();
    return true;
}

bool sysexchange(const char *a, const char *b) {
    if (faulted(sysop::rename)) return failed();
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0) return true;
    // An older kernel has no such call, and a file system without the
    // exchange refuses the flag.
    if (errno == ENOSYS || errno == EINVAL) return noteerr(errno, syserr::unsupported), false;
    return failed();
#else
    (void)a;
    (void)b;
    return noteerr(ENOSYS, syserr::unsupported), false;
#endif
}

bool syssyncdir(const char *path) {
    if (faulted(sysop::sync)) return failed();
    const int fd = openfd(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return failed();
    int r;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    const int e = errno;
    ::close(fd);
    // EINVAL: a file system that keeps nothing to sync for a directory.
    if (r != 0 && e != EINVAL) return noteerr(e), false;
    return true;
}

bool sysremove(const char *path) {
    if (faulted(sysop::remove) || ::unlink(path) != 0) return failed();
    return true;
}

bool sysmkdir(const char *path) {
    if (faulted(sysop::mkdir) || ::mkdir(path, 0755) != 0) return failed();
    return true;
}

bool sysrmdir(const char *path) {
    if (faulted(sysop::remove) || ::rmdir(path) != 0) return failed();
    return true;
}

bool syslistdir(const char *path, std::vector<std::string> &names) {
    names.clear();
    if (faulted(sysop::list)) return failed();
    DIR *d = ::opendir(path);
    if (!d) return failed();
    while (const dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    return true;
}

bool systempdir(const std::string &prefix, std::string &made) {
    if (faulted(sysop::mkdir)) return failed();
    std::string t = prefix + "XXXXXX";
    if (!::mkdtemp(t.data())) return failed();
    // mkdtemp gives 0700; what is made there is for everyone to read.
    ::chmod(t.c_str(), 0755);
    made = std::move(t);
    return true;
}

std::string sysrealpath(const char *path) {
    if (faulted(sysop::stat)) return failed(), std::string();
    char *r = ::realpath(path, nullptr);
    if (!r) return failed(), std::string();
    std::string out = r;
    std::free(r);
    return out;
}

uint64_t sysclockns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t sysuniqueseed() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return uint64_t(::getpid()) << 32 ^ uint64_t(ts.tv_nsec) ^ uint64_t(ts.tv_sec) << 20;
}

// ---------------------------------------------------------------- the console

bool sysisterm(sysstd s) {
    const int fd = s == sysstd::in    ? STDIN_FILENO
                   : s == sysstd::out ? STDOUT_FILENO
                                      : STDERR_FILENO;
    return ::isatty(fd) == 1;
}

int64_t sysreadin(void *buf, size_t n) {
    // A poll, which a signal interrupts even where its handler asks for
    // restarted calls.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) return failed(), -1;
    if (n > SSIZE_MAX) n = SSIZE_MAX;
    if (faulted(sysop::read, &n)) return failed(), -1;
    const ssize_t r = ::read(STDIN_FILENO, buf, n);
    if (r < 0) return failed(), -1;
    return r;
}

bool sysinwaiting() {
    if (faulted(sysop::poll)) return failed();
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void syswriteerr(const char *s, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(STDERR_FILENO, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

void sysputout(const void *p, size_t n) {
    fwrite_unlocked(p, 1, n, stdout);
}

bool sysflushout() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

bool sysouttoerr() {
    __fpurge(stdout);
    std::clearerr(stdout);
    return ::dup2(STDERR_FILENO, STDOUT_FILENO) == STDOUT_FILENO;
}

std::string sysusercodeset() {
    const char *name = nullptr;
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    if (!name) return {};
    // The C library knows the character set of an installed locale, even of
    // one whose name does not spell it out; the program itself goes on in
    // the C locale, so nothing else depends on the user's.
    if (std::setlocale(LC_CTYPE, "")) {
        std::string codeset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, "C");
        return codeset;
    }
    return std::string(namecodeset(name)); // not installed: as its name says
}

// ---------------------------------------------------------------- what the user types

void sysargs(int &, char **&) {}

const char *sysgetenv(const char *name) {
    return std::getenv(name);
}

bool sysnamecode(unsigned) {
    return false;
}

void sysconsolecode(unsigned) {}

size_t syslastsep(const std::string &path) {
    return path.find_last_of('/');
}

bool sysabspath(const std::string &path) {
    return !path.empty() && path[0] == '/';
}

// ---------------------------------------------------------------- signals

namespace {
int signumber(syssig s) {
    return s == syssig::interrupt   ? SIGINT
           : s == syssig::terminate ? SIGTERM
           : s == syssig::hangup    ? SIGHUP
                                    : SIGPIPE;
}
} // namespace

void syscatch(syssig s, void (*fn)(int), bool unlessignored) {
    const int sig = signumber(s);
    struct sigaction sa {};
    if (unlessignored && sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN) return;
    sa = {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void sysignore(syssig s) {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(signumber(s), &sa, nullptr);
}

void sysnofsizesignal() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}
