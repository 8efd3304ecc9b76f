// rofile and the whole-file helpers, on the system interface's positioned
// reads.
#include "base/fileio.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "base/sysio.h"

namespace {

// Reads up to n bytes at offset, as many as the file has there; the count,
// -1 when the system fails the read, or -2 for a position no file has.
long preadall(sysfile f, uint64_t offset, void *buf, size_t n) {
    if (offset > uint64_t(INT64_MAX)) return -2;
    size_t got = 0;
    char *p = static_cast<char *>(buf);
    while (got < n) {
        const uint64_t at = offset + got;
        if (at > uint64_t(INT64_MAX)) return -2;
        const int64_t r = sysreadat(f, at, p + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<long>(got);
}

struct fileiostate {
    void (*readfail)(const char *path, msgsink *to) = nullptr;
};
fileiostate st;

} // namespace

void setreadfail(void (*fn)(const char *path, msgsink *to)) {
    st.readfail = fn;
}

void readfail(const char *path, msgsink *to) {
    if (st.readfail) st.readfail(path ? path : "", to);
}

rofile::rofile(rofile &&o) noexcept {
    *this = std::move(o);
}

rofile &rofile::operator=(rofile &&o) noexcept {
    if (this != &o) {
        if (f_.isopen()) {
            unmap();
            sysclose(f_);
        }
        f_ = o.f_;
        path_.swap(o.path_);
        sink_ = o.sink_;
        said_ = o.said_;
        short_ = o.short_;
        size_ = o.size_;
        pos_ = o.pos_;
        for (int i = 0; i < 2; i++)
            win_[i] = std::move(o.win_[i]);
        map_ = o.map_;
        unmapped_ = o.unmapped_;
        auto_ = o.auto_;
        misses_ = o.misses_;
        reads_ = o.reads_;
        seen_ = o.seen_;
        checked_ = o.checked_;
        o.f_ = sysfile{};
        o.map_ = sysmapping{};
        o.reset();
    }
    return *this;
}

rofile::~rofile() {
    if (f_.isopen()) {
        unmap();
        sysclose(f_);
    }
}

void rofile::reset() {
    size_ = -1;
    pos_ = 0;
    said_ = false;
    short_ = false;
    for (windowbuf &w : win_)
        w = windowbuf{};
    map_ = sysmapping{};
    unmapped_ = false;
    auto_ = false;
    misses_ = 0;
    reads_ = 0;
    seen_ = 0;
    checked_ = 0;
}

bool rofile::open(const char *path, msgsink *to) {
    if (f_.isopen()) return false;
    int64_t size = -1;
    if (!sysopen(path, true, f_, size)) return false;
    adopt(path, size, to);
    return true;
}

bool rofile::opennolink(const char *path, std::string &real) {
    if (f_.isopen()) return false;
    int64_t size = -1;
    if (!sysopennolink(path, f_, size, real)) return false;
    adopt(path, size, nullptr);
    return true;
}

void rofile::adopt(const char *path, int64_t size, msgsink *to) {
    reset();
    size_ = size;
    sink_ = to;
    try {
        path_ = path;
    } catch (const std::bad_alloc &) {
        path_.clear(); // the message, should a read fail, names no file
    }
}

namespace {
// The bytes of every file mapped in the process (mapbudget at most).
std::atomic<uint64_t> mappedbytes{0};
} // namespace

bool rofile::map() {
    auto_ = false;
    if (!f_.isopen() || map_.ismapped() || size_ <= 0) return false;
    const auto n = uint64_t(size_);
    uint64_t held = mappedbytes.load(std::memory_order_relaxed);
    do {
        if (n > mapbudget - held) return false;
    } while (!mappedbytes.compare_exchange_weak(held, held + n, std::memory_order_relaxed));
    checked_ = sysclockns();
    if (sysmap(f_, n, map_)) return true;
    mappedbytes.fetch_sub(n, std::memory_order_relaxed);
    return false;
}

void rofile::unmap() {
    if (!map_.ismapped()) return;
    mappedbytes.fetch_sub(map_.len, std::memory_order_relaxed);
    sysunmap(map_);
}

namespace {
std::atomic<unsigned> requests{0};
} // namespace

void rofile::newrequest() {
    requests.fetch_add(1, std::memory_order_relaxed);
}

bool rofile::ismapped() {
    if (!map_.ismapped() || unmapped_) return false;
    if (sysmaplost(map_)) {
        unmapped_ = true;
        return false;
    }
    // The clock is looked at every few reads (a lookup makes thousands) and
    // at the first of a request.
    const unsigned request = requests.load(std::memory_order_relaxed);
    if (++reads_ < mapcheckreads && request == seen_) return true;
    reads_ = 0;
    seen_ = request;
    const uint64_t now = sysclockns();
    if (now - checked_ >= mapcheckns) {
        checked_ = now;
        const int64_t size = sysfilesize(f_);
        if (size >= 0 && uint64_t(size) < map_.len) unmapped_ = true;
    }
    return !unmapped_;
}

int rofile::close() {
    if (!f_.isopen()) return -1;
    unmap();
    const bool ok = sysclose(f_);
    reset();
    return ok ? 0 : -1;
}

bool rofile::seek(uint64_t offset) {
    if (!f_.isopen() || offset > uint64_t(INT64_MAX)) return false;
    pos_ = offset;
    return true;
}

// preadall, -1 on any failure, and a failure of the system said.
long rofile::readfile(uint64_t offset, void *buf, size_t n) {
    const long got = preadall(f_, offset, buf, n);
    if (got == -1 && !said_) {
        said_ = true;
        readfail(path_.c_str(), sink_);
    }
    return got < 0 ? -1 : got;
}

// Whether a read of n bytes that got got succeeded; a failed one is noted
// as short or not.
bool rofile::result(long got, size_t n) {
    if (got == static_cast<long>(n)) return true;
    short_ = got >= 0;
    return false;
}

// Up to n bytes (at most a window) at offset in the window w, which a miss
// moves there with one read: where they lie, got of them (short at the end
// of the file); null with got -1 on an error, -2 when there is no memory
// for the window.
const char *rofile::windowed(uint64_t offset, size_t n, windowbuf &w, long &got) {
    got = -1;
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
            got = -2;
            return nullptr;
        }
        w.len = 0;
        const long r = readfile(start, w.bytes.data(), fill);
        if (r < 0) return nullptr;
        w.pos = start;
        w.len = static_cast<size_t>(r);
        w.fill = fill;
        // A file read at random is mapped, when it may be (a run that the
        // window follows is no miss).
        if (auto_ && !onward && ++misses_ >= mapmisses) {
            auto_ = false;
            if (uint64_t(size_) <= mapmost) map();
        }
        // Offset may lie beyond the end of the file, and so beyond the window.
        if (offset - start >= w.len) {
            got = 0;
            return w.bytes.data();
        }
    }
    const size_t at = static_cast<size_t>(offset - w.pos);
    got = static_cast<long>(std::min(n, w.len - at));
    return w.bytes.data() + at;
}

long rofile::fetch(uint64_t offset, void *buf, size_t n, windowbuf &w) {
    if (!f_.isopen()) return -1;
    if (n == 0) return 0; // an empty list has no storage to copy to
    if (n > window) return readfile(offset, buf, n);
    long got = -1;
    const char *p = windowed(offset, n, w, got);
    if (got == -2) return readfile(offset, buf, n); // no window, then
    if (got > 0) std::memcpy(buf, p, static_cast<size_t>(got));
    return got;
}

// The n bytes at offset in the mapping; null when the file (as mapped)
// ends before them, or the mapping is not to be used: it is none, or it
// has lost bytes (the reads go to the file from then on).
const char *rofile::mapped(uint64_t offset, size_t n) {
    if (!ismapped()) return nullptr;
    if (offset > map_.len || n > map_.len - offset) {
        short_ = true;
        return nullptr;
    }
    return map_.base + offset;
}

long rofile::read(void *buf, size_t n) {
    long got = fetch(pos_, buf, n, win_[0]);
    if (got > 0) pos_ += uint64_t(got);
    return got;
}

bool rofile::readat(uint64_t offset, void *buf, size_t n) {
    return f_.isopen() && result(readfile(offset, buf, n), n);
}

bool rofile::readrecat(uint64_t offset, void *buf, size_t n, int stream) {
    if (const char *p = mapped(offset, n)) {
        if (n == 0) return true; // an empty list has no storage to copy to
        std::memcpy(buf, p, n);
        // The bytes copied are the file's unless the mapping lost them
        // meanwhile: then they are read again.
        if (!sysmaplost(map_)) return true;
        unmapped_ = true;
    } else if (ismapped()) {
        return false; // beyond the end of the file
    }
    return result(fetch(offset, buf, n, win_[stream == 0 ? 0 : 1]), n);
}

const char *rofile::viewat(uint64_t offset, size_t n, std::vector<char> &scratch, int stream) {
    if (!f_.isopen()) return nullptr;
    if (const char *p = mapped(offset, n)) return p;
    if (ismapped()) return nullptr; // beyond the end of the file
    if (n > 0 && n <= window) {
        long got = -1;
        const char *p = windowed(offset, n, win_[stream == 0 ? 0 : 1], got);
        if (got != -2) return result(got, n) ? p : nullptr;
        // No room for a window: into scratch.
    }
    try {
        // Never empty, so that an empty view is no null pointer.
        if (scratch.size() < n || scratch.empty()) scratch.resize(std::max<size_t>(n, 1));
    } catch (const std::bad_alloc &) {
        short_ = false;
        return nullptr;
    }
    return readat(offset, scratch.data(), n) ? scratch.data() : nullptr;
}

int savefile(const char *path, std::string_view bytes, bool durable) {
    sysfile f;
    if (!syscreate(path, true, f)) return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        const int64_t w = syswrite(f, bytes.data() + done, bytes.size() - done);
        if (w <= 0) {
            sysclose(f);
            return -1;
        }
        done += static_cast<size_t>(w);
    }
    if (durable && !syssync(f)) {
        sysclose(f);
        return -1;
    }
    return sysclose(f) ? 0 : -1;
}

int loadfile(const char *path, std::string &out) {
    sysfile f;
    int64_t size = -1;
    if (!sysopen(path, false, f, size)) return -1;
    out.clear();
    char buf[65536];
    for (;;) {
        const int64_t n = sysread(f, buf, sizeof buf);
        if (n <= 0) {
            sysclose(f);
            return n == 0 ? 0 : -1;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

int textfile::get() {
    unsigned char c;
    const long n = f_.read(&c, 1);
    if (n < 0) failed_ = true;
    return n == 1 ? c : -1;
}

bool textfile::gets(char *buf, size_t size) {
    if (size == 0) return false;
    size_t n = 0;
    while (n + 1 < size) {
        const int c = get();
        if (c < 0) break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return n > 0 && !failed_;
}

size_t textfile::read(void *buf, size_t n) {
    size_t got = 0;
    char *p = static_cast<char *>(buf);
    while (got < n) {
        const long r = f_.read(p + got, n - got);
        if (r < 0) failed_ = true;
        if (r <= 0) break;
        got += size_t(r);
    }
    return got;
}

void textfile::rewind() {
    f_.seek(0);
    failed_ = false;
}

std::string dirof(const std::string &path) {
    const size_t slash = syslastsep(path);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1); // the root
    return path.substr(0, slash);
}

bool makedirs(const std::string &path) {
    if (path.empty() || syskindof(path.c_str()) == syskind::directory) return true;
    const std::string parent = dirof(path);
    if (parent != path && parent != "." && parent != "/" && !makedirs(parent)) return false;
    return sysmkdir(path.c_str()) ||
           (syslasterr() == syserr::exists && syskindof(path.c_str()) == syskind::directory);
}

void removetree(const std::string &path) {
    const syskind k = sysnamekind(path.c_str());
    if (k == syskind::none) return;
    if (k != syskind::directory) {
        sysremove(path.c_str());
        return;
    }
    std::vector<std::string> names;
    if (syslistdir(path.c_str(), names))
        for (const std::string &n : names)
            removetree(path.back() == '/' ? path + n : path + "/" + n);
    sysrmdir(path.c_str());
}
