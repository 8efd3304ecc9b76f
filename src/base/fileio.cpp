// rofile and the whole-file helpers, on POSIX descriptors.
#include "base/fileio.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

rofile::~rofile() {
    if (fd_ >= 0) ::close(fd_);
}

rofile &rofile::operator=(rofile &&o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

bool rofile::open(const char *path) {
    if (fd_ >= 0 || !path) return false;
    do
        fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    return fd_ >= 0;
}

int rofile::close() {
    if (fd_ < 0) return -1;
    if (::close(fd_) != 0 && errno != EINTR) return -1;
    fd_ = -1;
    return 0;
}

bool rofile::seek(uint64_t offset) {
    if (fd_ < 0 || offset > uint64_t(INT64_MAX)) return false;
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

long rofile::read(void *buf, size_t n) {
    if (fd_ < 0) return -1;
    size_t got = 0;
    char *p = static_cast<char *>(buf);
    while (got < n) {
        ssize_t r = ::read(fd_, p + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
}

bool rofile::readat(uint64_t offset, void *buf, size_t n) {
    return seek(offset) && read(buf, n) == static_cast<long>(n);
}

int64_t rofile::size() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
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
    rofile f;
    if (!f.open(path)) return -1;
    out.clear();
    char buf[65536];
    for (;;) {
        long n = f.read(buf, sizeof buf);
        if (n < 0) return -1;
        if (n == 0) return 0;
        out.append(buf, static_cast<size_t>(n));
    }
}
