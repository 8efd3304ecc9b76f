// Line-by-line reading of a source through a buffer that grows to hold the
// longest line.
#include "lines.h"

#include <cstring>

namespace {
constexpr size_t chunk = 65536;
}

linereader::~linereader() {
    if (f_.isopen()) sysclose(f_);
}

bool linereader::open(const std::string &path) {
    if (f_.isopen()) sysclose(f_);
    beg_ = end_ = 0;
    eof_ = failed_ = ended_ = false;
    if (!sysopen(path.c_str(), false, f_, size_)) return false;
    buf_.resize(chunk);
    return true;
}

// More bytes behind those not yet taken; false on a read error.
bool linereader::fill() {
    // Moving the untaken bytes to the front overwrites what the last line's view points at, so a
    // view from next() holds only until the following call.
    if (beg_ > 0) {
        std::memmove(buf_.data(), buf_.data() + beg_, end_ - beg_);
        end_ -= beg_;
        beg_ = 0;
    }
    // After the move the buffer is full only when one unfinished line fills it. Growing also keeps
    // the read length above zero, since a zero-length read would pass for the end of the file.
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
    const int64_t n = sysread(f_, buf_.data() + end_, buf_.size() - end_);
    if (n < 0) return !(failed_ = true);
    if (n == 0) eof_ = true;
    end_ += size_t(n);
    return true;
}

// False means either the end or a read error; failed_ tells them apart.
bool linereader::next(std::string_view &line) {
    if (!f_.isopen()) return false;
    size_t scanned = beg_;
    for (;;) {
        const void *nl = std::memchr(buf_.data() + scanned, '\n', end_ - scanned);
        if (nl) {
            const size_t at = size_t(static_cast<const char *>(nl) - buf_.data());
            line = std::string_view(buf_.data() + beg_, at - beg_);
            beg_ = at + 1;
            ended_ = true;
            return true;
        }
        if (eof_) {
            // A final newline yields no extra empty line.
            if (beg_ == end_) return false;
            line = std::string_view(buf_.data() + beg_, end_ - beg_);
            beg_ = end_;
            ended_ = false;
            return true;
        }
        // Kept relative to beg_, which fill() may reset: with beg_ 100 and end_ 65536, seen is
        // 65436 and the search resumes there, past bytes already searched.
        const size_t seen = end_ - beg_;
        if (!fill()) return false;
        scanned = beg_ + seen;
    }
}
