// Temporary-name files, the directory lock and the file operations around
// them, on POSIX descriptors.
#include "base/wfile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct tempstate {
    tempname *head = nullptr;
    uint64_t made = 0; // names made so far, part of the next one
    bool atexit = false;
};
tempstate st;

extern "C" void dropatexit() {
    droptemps();
}

// Six letters and digits that no earlier name of this process had and that
// another process is unlikely to have at the same moment.
std::string uniquesuffix() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    uint64_t x = uint64_t(getpid()) << 32 ^ uint64_t(ts.tv_nsec) ^ uint64_t(ts.tv_sec) << 20 ^
                 ++st.made * 0x9E3779B97F4A7C15u;
    // splitmix64: every input bit reaches every output bit.
    x = (x ^ x >> 30) * 0xBF58476D1CE4E5B9u;
    x = (x ^ x >> 27) * 0x94D049BB133111EBu;
    x ^= x >> 31;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(6, '0');
    for (char &c : s) {
        c = digits[x % 62];
        x /= 62;
    }
    return s;
}

bool writeall(int fd, uint64_t pos, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(pos));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        pos += uint64_t(w);
        n -= size_t(w);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- tempname

tempname::tempname() {
    next_ = st.head;
    if (st.head) st.head->prev_ = this;
    st.head = this;
}

tempname::~tempname() {
    if (prev_)
        prev_->next_ = next_;
    else
        st.head = next_;
    if (next_) next_->prev_ = prev_;
}

void tempname::set(std::string path) {
    // Whatever ends the process through exit (the interrupt's cleanup, a
    // message that meets the interrupt) removes the unfinished files too:
    // the frames that own them are still in place then.
    if (!st.atexit) st.atexit = std::atexit(dropatexit) == 0;
    path_ = std::move(path);
}

void tempname::remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

void droptemps() {
    for (tempname *t = st.head; t; t = t->next_)
        t->remove();
}

// ---------------------------------------------------------------- wfile

bool wfile::create(const std::string &final, size_t bufsize) {
    if (fd_ >= 0) return false;
    for (int tries = 0; tries < 100; tries++) {
        std::string name = final + "." + uniquesuffix();
        int fd;
        do
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        fd_ = fd;
        tmp_.set(std::move(name));
        break;
    }
    if (fd_ < 0) return false;
    final_ = final;
    used_ = 0;
    pos_ = 0;
    failed_ = false;
    try {
        buf_.assign(bufsize ? bufsize : 1, '\0');
    } catch (...) {
        discard();
        return false;
    }
    return true;
}

bool wfile::flush() {
    if (fd_ < 0) return false;
    if (used_ > 0 && !failed_) {
        if (writeall(fd_, pos_, buf_.data(), used_))
            pos_ += used_;
        else
            failed_ = true;
    }
    used_ = 0;
    return !failed_;
}

bool wfile::writeslow(const void *p, size_t n) {
    if (!flush()) return false;
    if (n < buf_.size()) {
        std::memcpy(buf_.data(), p, n);
        used_ = n;
        return true;
    }
    if (!writeall(fd_, pos_, static_cast<const char *>(p), n)) return !(failed_ = true);
    pos_ += n;
    return true;
}

bool wfile::seek(uint64_t pos) {
    if (!flush()) return false;
    pos_ = pos;
    return true;
}

bool wfile::writeat(uint64_t pos, const void *p, size_t n) {
    if (!flush()) return false;
    if (!writeall(fd_, pos, static_cast<const char *>(p), n)) return !(failed_ = true);
    return true;
}

size_t wfile::readat(uint64_t pos, void *p, size_t n) {
    if (!flush()) return 0;
    char *out = static_cast<char *>(p);
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd_, out + got, n - got, static_cast<off_t>(pos + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    return got;
}

bool wfile::closefd() {
    bool good = flush();
    int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux; the data was written.
    if (::close(fd) != 0 && errno != EINTR) good = false;
    std::vector<char>().swap(buf_);
    return good;
}

bool wfile::commit() {
    if (fd_ < 0) return false;
    if (!closefd() || ::rename(tmp_.path().c_str(), final_.c_str()) != 0) {
        tmp_.remove();
        return false;
    }
    tmp_.forget();
    return true;
}

bool wfile::finish() {
    if (fd_ < 0) return false;
    if (!closefd()) {
        tmp_.remove();
        return false;
    }
    return true;
}

void wfile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    std::vector<char>().swap(buf_);
    tmp_.remove();
}

// ---------------------------------------------------------------- dirlock

dirlock::result dirlock::take(const std::string &path) {
    release();
    // A holder that is letting go removes the file after we opened it; the
    // file we locked is then no longer the lock, and we try again.
    for (int tries = 0; tries < 100; tries++) {
        int fd;
        do
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) return unavailable;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            return e == EWOULDBLOCK ? busy : unavailable;
        }
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            fd_ = fd;
            name_.set(path);
            return held;
        }
        ::close(fd);
    }
    return busy;
}

void dirlock::release() {
    // Removed while still locked: whoever opens the name next makes a new file.
    name_.remove();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---------------------------------------------------------------- operations

int64_t filesize(const char *path) {
    struct stat sb;
    return path && ::stat(path, &sb) == 0 ? int64_t(sb.st_size) : -1;
}

bool removefile(const char *path) {
    return path && ::unlink(path) == 0;
}

bool renamefile(const char *from, const char *to) {
    return from && to && std::rename(from, to) == 0;
}

void ignorefsize() {
    std::signal(SIGXFSZ, SIG_IGN);
}
