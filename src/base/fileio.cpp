// rofile and the whole-file helpers, on POSIX descriptors and positioned
// reads (pread).
#include "base/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads up to n bytes at offset, as many as the file has there; the count,
// or -1 on an error.
long preadall(int fd, uint64_t offset, void *buf, size_t n) {
    if (offset > uint64_t(INT64_MAX)) return -1;
    size_t got = 0;
    char *p = static_cast<char *>(buf);
    while (got < n) {
        const uint64_t at = offset + got;
        if (at > uint64_t(INT64_MAX)) return -1;
        ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(at));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
}

// A descriptor for reading path: with regularonly, opened without waiting
// and kept only when it is a regular file. -1 on failure.
int openread(const char *path, bool regularonly, int64_t &size) {
    if (!path) return -1;
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    if (regularonly) flags |= O_NONBLOCK; // a FIFO opens at once instead of waiting
    int fd;
    do
        fd = ::open(path, flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && regularonly) {
        // Reads from a regular file never wait anyway; the flag goes so that
        // no read can answer EAGAIN.
        const int fl = ok && S_ISREG(st.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
        ok = fl >= 0 && ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == 0;
    }
    if (!ok) {
        ::close(fd);
        return -1;
    }
    size = S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
    return fd;
}

// Closes a descriptor when the scope ends, however it ends.
struct fdguard {
    int fd;
    ~fdguard() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

rofile::rofile(rofile &&o) noexcept
    : fd_(o.fd_), size_(o.size_), pos_(o.pos_), win_{std::move(o.win_[0]), std::move(o.win_[1])} {
    o.fd_ = -1;
    o.reset();
}

rofile &rofile::operator=(rofile &&o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        size_ = o.size_;
        pos_ = o.pos_;
        for (int i = 0; i < 2; i++)
            win_[i] = std::move(o.win_[i]);
        o.fd_ = -1;
        o.reset();
    }
    return *this;
}

rofile::~rofile() {
    if (fd_ >= 0) ::close(fd_);
}

void rofile::reset() {
    size_ = -1;
    pos_ = 0;
    for (windowbuf &w : win_)
        w = windowbuf{};
}

bool rofile::open(const char *path) {
    if (fd_ >= 0) return false;
    int64_t size = -1;
    fd_ = openread(path, true, size);
    if (fd_ < 0) return false;
    reset();
    size_ = size;
    return true;
}

int rofile::close() {
    if (fd_ < 0) return -1;
    if (::close(fd_) != 0 && errno != EINTR) return -1;
    fd_ = -1;
    reset();
    return 0;
}

bool rofile::seek(uint64_t offset) {
    if (fd_ < 0 || offset > uint64_t(INT64_MAX)) return false;
    pos_ = offset;
    return true;
}

long rofile::fetch(uint64_t offset, void *buf, size_t n, windowbuf &w) {
    if (fd_ < 0) return -1;
    if (n == 0) return 0; // an empty list has no storage to copy to
    if (n > window) return preadall(fd_, offset, buf, n);
    if (offset < w.pos || offset - w.pos + n > w.len) {
        // A miss that runs over the window's end, or lies just after it,
        // goes on a run: the window doubles. Any other starts again small.
        const bool onward =
            w.len > 0 && offset >= w.pos && offset - w.pos < uint64_t(w.len) + w.fill;
        size_t fill = onward ? std::min(w.fill * 2, window) : minwindow;
        // From the block boundary at or before offset, so that a step back
        // stays inside, unless the record would not fit then.
        uint64_t start = offset - offset % minwindow;
        if (offset - start + n > window) start = offset;
        const size_t need = static_cast<size_t>(offset - start) + n;
        fill = std::max(fill, std::min(window, (need + minwindow - 1) / minwindow * minwindow));
        try {
            if (w.bytes.size() < fill) w.bytes.resize(fill);
        } catch (const std::bad_alloc &) {
            return preadall(fd_, offset, buf, n); // no window, then
        }
        w.len = 0;
        const long got = preadall(fd_, start, w.bytes.data(), fill);
        if (got < 0) return -1;
        w.pos = start;
        w.len = static_cast<size_t>(got);
        w.fill = fill;
        // Offset may lie beyond the end of the file, and so beyond the window.
        if (offset - start >= w.len) return 0;
    }
    const size_t at = static_cast<size_t>(offset - w.pos);
    const size_t have = std::min(n, w.len - at);
    std::memcpy(buf, w.bytes.data() + at, have);
    return static_cast<long>(have);
}

long rofile::read(void *buf, size_t n) {
    long got = fetch(pos_, buf, n, win_[0]);
    if (got > 0) pos_ += uint64_t(got);
    return got;
}

bool rofile::readat(uint64_t offset, void *buf, size_t n) {
    return fd_ >= 0 && preadall(fd_, offset, buf, n) == static_cast<long>(n);
}

bool rofile::readrec(uint64_t offset, void *buf, size_t n, int stream) {
    return fetch(offset, buf, n, win_[stream == 0 ? 0 : 1]) == static_cast<long>(n);
}

int savefile(const char *path, std::string_view bytes) {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return -1;
        }
        done += static_cast<size_t>(w);
    }
    return ::close(fd) == 0 ? 0 : -1;
}

int loadfile(const char *path, std::string &out) {
    int64_t size = -1;
    const fdguard g{openread(path, false, size)};
    if (g.fd < 0) return -1;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(g.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? 0 : -1;
        out.append(buf, static_cast<size_t>(n));
    }
}

std::FILE *opentext(const char *path) {
    int64_t size = -1;
    const int fd = openread(path, true, size);
    if (fd < 0) return nullptr;
    std::FILE *f = ::fdopen(fd, "r");
    if (!f) ::close(fd);
    return f;
}
