// Temporary-name files, the directory lock and the file operations around
// them, on the system interface.
#include "base/wfile.h"

#include <algorithm>
#include <cstdlib>

#include "base/fileio.h"
#include "base/sysio.h"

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
    uint64_t x = sysuniqueseed() ^ ++st.made * 0x9E3779B97F4A7C15u;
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

bool writeall(sysfile f, uint64_t pos, const char *p, size_t n) {
    while (n > 0) {
        const int64_t w = syswriteat(f, pos, p, n);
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

void tempname::set(std::string path, bool tree) {
    // Whatever ends the process through exit (the interrupt's cleanup, a
    // message that meets the interrupt) removes the unfinished files too:
    // the frames that own them are still in place then.
    if (!st.atexit) st.atexit = std::atexit(dropatexit) == 0;
    path_ = std::move(path);
    tree_ = tree;
}

void tempname::remove() {
    if (tree_ && !path_.empty())
        removetree(path_);
    else if (!path_.empty())
        sysremove(path_.c_str());
    path_.clear();
    tree_ = false;
}

void droptemps() {
    for (tempname *t = st.head; t; t = t->next_)
        t->remove();
}

// ---------------------------------------------------------------- wfile

bool wfile::create(const std::string &final, size_t bufsize) {
    if (f_.isopen()) return false;
    for (int tries = 0; tries < 100; tries++) {
        std::string name = final + "." + uniquesuffix();
        if (!syscreate(name.c_str(), false, f_)) {
            if (syslasterr() == syserr::exists) continue;
            return false;
        }
        tmp_.set(std::move(name));
        break;
    }
    if (!f_.isopen()) return false;
    return begin(final, bufsize, false);
}

bool wfile::createat(const std::string &path, size_t bufsize) {
    if (f_.isopen() || !syscreate(path.c_str(), false, f_)) return false;
    tmp_.set(path);
    return begin(path, bufsize, true);
}

bool wfile::begin(const std::string &final, size_t bufsize, bool named) {
    final_ = final;
    named_ = named;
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
    if (!f_.isopen()) return false;
    if (used_ > 0 && !failed_) {
        if (writeall(f_, pos_, buf_.data(), used_))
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
    if (!writeall(f_, pos_, static_cast<const char *>(p), n)) return !(failed_ = true);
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
    if (!writeall(f_, pos, static_cast<const char *>(p), n)) return !(failed_ = true);
    return true;
}

size_t wfile::readat(uint64_t pos, void *p, size_t n) {
    if (!f_.isopen() || failed_) return 0;
    // The file's bytes with the buffer's over them, so that reading back
    // what was just written costs no flush (a writer that reads as it
    // writes would otherwise write a piece at a time).
    char *out = static_cast<char *>(p);
    const uint64_t bufend = pos_ + used_;
    size_t got = 0;
    if (!(used_ && pos >= pos_ && pos + n <= bufend)) {
        while (got < n) {
            const int64_t r = sysreadat(f_, pos + got, out + got, n - got);
            if (r <= 0) break;
            got += size_t(r);
        }
    }
    if (used_ && pos < bufend && pos + n > pos_) {
        const uint64_t from = std::max(pos, pos_), to = std::min(pos + n, bufend);
        std::memcpy(out + (from - pos), buf_.data() + (from - pos_), size_t(to - from));
        if (got >= from - pos) got = std::max(got, size_t(to - pos));
    }
    return got;
}

bool wfile::closefd() {
    bool good = flush();
    if (!sysclose(f_)) good = false;
    std::vector<char>().swap(buf_);
    return good;
}

bool wfile::commit() {
    if (!f_.isopen()) return false;
    if (named_) {
        const bool synced = flush() && syssync(f_);
        if (!closefd() || !synced) {
            tmp_.remove();
            return false;
        }
        tmp_.forget();
        return true;
    }
    // The file and its directory are synced before the rename, and the
    // directory again after it: whenever the power goes, the name holds the
    // old file or the complete new one, never a part of it.
    const std::string dir = dirof(final_);
    const bool synced = flush() && syssync(f_);
    if (!closefd() || !synced || !syssyncdir(dir.c_str()) ||
        !sysrename(tmp_.path().c_str(), final_.c_str())) {
        tmp_.remove();
        return false;
    }
    tmp_.forget();
    return syssyncdir(dir.c_str());
}

bool wfile::finish() {
    if (!f_.isopen()) return false;
    if (!closefd()) {
        tmp_.remove();
        return false;
    }
    return true;
}

void wfile::discard() {
    if (f_.isopen()) sysclose(f_);
    // A write after this one finds no room and no file, and fails.
    std::vector<char>().swap(buf_);
    used_ = 0;
    tmp_.remove();
}

// ---------------------------------------------------------------- wdir

bool wdir::create(const std::string &final) {
    if (!tmp_.empty()) return false;
    final_ = final;
    while (final_.size() > 1 && syslastsep(final_) == final_.size() - 1)
        final_.pop_back();
    std::string made;
    if (!systempdir(final_ + ".", made)) return false;
    tmp_.set(std::move(made), true);
    return true;
}

bool wdir::commit() {
    if (tmp_.empty()) return false;
    // The directory and the one it goes to are synced before the rename,
    // and the latter again after it (the files in it are their writers' to
    // sync).
    const std::string parent = dirof(final_);
    if (!syssyncdir(tmp_.path().c_str()) || !syssyncdir(parent.c_str())) {
        discard();
        return false;
    }
    // The old directory goes aside to a name reserved for it (an empty
    // directory, which a rename may replace), and comes back should the new
    // one fail to take its place.
    std::string aside;
    const syskind there = sysnamekind(final_.c_str());
    if (there == syskind::none && syslasterr() != syserr::notfound) {
        discard();
        return false;
    }
    if (there != syskind::none) {
        if (there != syskind::directory || !systempdir(final_ + ".", aside)) {
            discard();
            return false;
        }
        if (!sysrename(final_.c_str(), aside.c_str())) {
            sysrmdir(aside.c_str());
            discard();
            return false;
        }
    }
    if (!sysrename(tmp_.path().c_str(), final_.c_str())) {
        if (!aside.empty()) sysrename(aside.c_str(), final_.c_str());
        discard();
        return false;
    }
    tmp_.forget();
    if (!aside.empty()) removetree(aside);
    return syssyncdir(parent.c_str());
}

// ---------------------------------------------------------------- dirlock

dirlock::result dirlock::take(const std::string &path) {
    release();
    if (!syslock(path.c_str(), f_)) return syslasterr() == syserr::busy ? busy : unavailable;
    name_.set(path);
    return held;
}

void dirlock::release() {
    // Removed while still locked: whoever opens the name next makes a new file.
    name_.remove();
    if (f_.isopen()) sysclose(f_);
}

// ---------------------------------------------------------------- stale temporaries

namespace {
bool namechar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

std::vector<std::string> tempsof(const std::string &final, const std::string &infix) {
    const size_t sep = syslastsep(final);
    const std::string dir = sep == std::string::npos ? "." : final.substr(0, sep + 1);
    const std::string base = sep == std::string::npos ? final : final.substr(sep + 1);
    const std::string head = base + infix;
    std::vector<std::string> names, out;
    if (base.empty() || !syslistdir(dir.c_str(), names)) return out;
    for (const std::string &n : names) {
        if (n.size() != head.size() + 6 || n.compare(0, head.size(), head) != 0) continue;
        bool made = true;
        for (size_t i = head.size(); i < n.size(); i++)
            made = made && namechar(n[i]);
        if (made) out.push_back(sep == std::string::npos ? n : dir + n);
    }
    return out;
}

void dropstale(const std::string &final) {
    for (const std::string &p : tempsof(final, "."))
        sysremove(p.c_str());
}

// ---------------------------------------------------------------- operations

int64_t filesize(const char *path) {
    return path ? syssizeof(path) : -1;
}

bool removefile(const char *path) {
    return path && sysremove(path);
}

bool renamefile(const char *from, const char *to) {
    return from && to && sysrename(from, to);
}

void ignorefsize() {
    sysnofsizesignal();
}
