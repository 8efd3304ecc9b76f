// The JSON encoder: escaping, UTF-8 checking, and internal text through the
// UTF-8 conversion of the text layer.
#include "json/json.h"

#include <cstdio>

#include "text/utf8text.h"

namespace {

// The length of the well-formed UTF-8 character at p (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0.
size_t utf8len(const unsigned char *p, const unsigned char *end) {
    const unsigned c = p[0];
    size_t n;
    unsigned lo = 0x80, hi = 0xBF; // range of the second byte
    if (c < 0x80)
        return 1;
    else if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else
        return 0;
    if (static_cast<size_t>(end - p) < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < n; i++)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return n;
}

void escape(std::string &out, unsigned char c) {
    switch (c) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
    }
    }
}

bool plain(unsigned char c) {
    return c >= 0x20 && c != '"' && c != '\\';
}

} // namespace

void jsonstr(std::string &out, std::string_view s) {
    out.push_back('"');
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        // A run with nothing to escape or check is copied at once.
        const auto *q = p;
        while (q < end && *q < 0x80 && plain(*q))
            q++;
        out.append(reinterpret_cast<const char *>(p), static_cast<size_t>(q - p));
        p = q;
        if (p == end) break;
        if (*p < 0x80) {
            escape(out, *p++);
            continue;
        }
        const size_t n = utf8len(p, end);
        if (n == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD in place of a byte that begins no character
            p++;
            continue;
        }
        out.append(reinterpret_cast<const char *>(p), n);
        p += n;
    }
    out.push_back('"');
}

void jsonsjis(std::string &out, std::string_view s) {
    // One scratch buffer for every conversion: a run converts millions of
    // texts, each into the same room.
    static std::string utf8;
    utf8.clear();
    utf8text(utf8, s);
    jsonstr(out, utf8);
}

void jsonkey(std::string &out, const char *name, bool first) {
    if (!first) out.push_back(',');
    out.push_back('"');
    out += name;
    out += "\":";
}

void jsonnum(std::string &out, int64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    out += buf;
}

void jsonpos(std::string &out, long page, long offset) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "\"%ld.%ld\"", page, offset);
    out += buf;
}
