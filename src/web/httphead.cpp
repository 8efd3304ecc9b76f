// Reading request heads, chunked bodies and byte ranges. The grammar taken
// (RFC 9112, RFC 9110), and what is refused:
//
//   request-line = method SP request-target SP "HTTP/1." DIGIT CRLF
//   field-line   = field-name ":" OWS field-value OWS CRLF
//   chunk        = 1*HEXDIG [ ";" ext ] CRLF data CRLF ; last: "0" CRLF trailers CRLF
//
// A line may end in LF alone. 400: a malformed request line or field line,
// a field line folded onto the next (obs-fold), a control character in a
// value, no Host (HTTP/1.1) or two of them, two Content-Length fields or one
// that is not a single number, Content-Length with Transfer-Encoding, two
// Transfer-Encoding fields, Transfer-Encoding in HTTP/1.0. 501: a transfer
// coding other than chunked, a method longer than any the server knows. 505: an HTTP version other
// than 1.0 and 1.1. Limits as httphead.h says.
#include "web/httphead.h"

#include <algorithm>

namespace {

constexpr int incomplete = -1;

bool istchar(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return c != 0 &&
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool istoken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return istchar(c); });
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameword(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == y; });
}

std::string_view trimows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The next line of buf from at: its text without CR LF (or LF), and where
// the line after it starts; false when no LF has come yet.
bool nextline(std::string_view buf, size_t at, std::string_view &line, size_t &next) {
    const size_t lf = buf.find('\n', at);
    if (lf == std::string_view::npos) return false;
    line = buf.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    next = lf + 1;
    return true;
}

// A decimal number of at most 18 digits (more is refused as too large).
bool readdecimal(std::string_view s, uint64_t &v) {
    if (s.empty() || s.size() > 18) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

bool alldigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void readquery(std::string_view q, webparams &params) {
    while (!q.empty()) {
        const size_t amp = q.find('&');
        const std::string_view part = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
        const size_t eq = part.find('=');
        const std::string_view key = part.substr(0, eq);
        if (key.empty()) continue;
        params.emplace(httpdecode(key, true), eq == std::string_view::npos
                                                  ? std::string()
                                                  : httpdecode(part.substr(eq + 1), true));
    }
}

// The request line into h: 0, or the status that refuses it.
int readrequestline(std::string_view line, httphead &h) {
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return 400;
    const std::string_view method = line.substr(0, sp1);
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!istoken(method)) return 400;
    // No method the server knows is longer; the bound keeps a request line
    // within the target's limit and a little.
    if (method.size() > httpmethodmax) return 501;
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
        version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
        return 400;
    if (version[5] != '1' || version[7] > '1') return 505;
    if (target.size() > httpurimax) return 414;
    for (unsigned char c : target)
        if (c <= 0x20 || c == 0x7f) return 400;
    h.method = method;
    h.minor = version[7] - '0';
    h.keepalive = h.minor == 1;
    // The absolute form names its host in place of the Host field.
    for (std::string_view scheme : {"http://", "https://"})
        if (target.size() >= scheme.size() && sameword(target.substr(0, scheme.size()), scheme)) {
            target.remove_prefix(scheme.size());
            const size_t end = std::min(target.find('/'), target.find('?'));
            h.host = target.substr(0, end);
            if (h.host.empty()) return 400;
            target = end == std::string_view::npos ? std::string_view("/") : target.substr(end);
            if (target[0] == '?') return 400;
        }
    if (target[0] != '/' && target != "*") return 400;
    target = target.substr(0, target.find('#'));
    const size_t q = target.find('?');
    h.path = httpdecode(target.substr(0, q), false);
    if (q != std::string_view::npos) readquery(target.substr(q + 1), h.params);
    return 0;
}

struct fieldcounts {
    int host = 0, length = 0, coding = 0, range = 0;
    bool absolute = false; // the target named the host
};

// A field line into h: 0, or the status that refuses it.
int readfield(std::string_view line, httphead &h, fieldcounts &n) {
    if (line[0] == ' ' || line[0] == '\t') return 400; // obs-fold
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !istoken(line.substr(0, colon))) return 400;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trimows(line.substr(colon + 1));
    for (unsigned char c : value)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return 400;
    if (sameword(name, "host")) {
        if (n.host++ == 0 && !n.absolute) h.host = value;
    } else if (sameword(name, "content-length")) {
        // Only a single number: a list, even of equal numbers, is refused.
        if (n.length++ > 0 || !alldigits(value)) return 400;
        if (!readdecimal(value, h.bodylen)) h.bodylen = UINT64_MAX;
        h.body = httpbody::length;
    } else if (sameword(name, "transfer-encoding")) {
        if (n.coding++ > 0) return 400;
        if (!sameword(value, "chunked")) return 501;
    } else if (sameword(name, "connection")) {
        for (std::string_view rest = value; !rest.empty();) {
            const size_t comma = rest.find(',');
            const std::string_view opt = trimows(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (sameword(opt, "close")) h.keepalive = false;
            if (sameword(opt, "keep-alive") && h.minor == 0) h.keepalive = true;
        }
    } else if (sameword(name, "expect")) {
        h.expectcontinue = sameword(value, "100-continue");
    } else if (sameword(name, "range")) {
        if (n.range++ == 0) h.range = value;
    } else if (sameword(name, "if-range")) {
        h.ifrange = true;
    }
    return 0;
}

} // namespace

std::string httpdecode(std::string_view s, bool plusspace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); i++) {
        int hi, lo;
        if (s[i] == '%' && i + 2 < s.size() && (hi = hexval(s[i + 1])) >= 0 &&
            (lo = hexval(s[i + 2])) >= 0) {
            out += static_cast<char>(hi << 4 | lo);
            i += 2;
        } else {
            out += plusspace && s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

httpstep httpparse(std::string_view buf, httphead &h) {
    h = httphead{};
    size_t at = 0;
    // Empty lines before a request (after a body a client counted wrong).
    while (at < buf.size() && (buf[at] == '\r' || buf[at] == '\n') && at < httpheadmax)
        at++;
    std::string_view line;
    size_t next;
    if (!nextline(buf, at, line, next)) {
        if (buf.size() - at > httpmethodmax + httpurimax + 12) return {414, 0};
        return {buf.size() > httpheadmax ? 431 : incomplete, 0};
    }
    if (next > httpheadmax) return {line.size() > httpurimax ? 414 : 431, 0};
    if (line.find('\r') != std::string_view::npos) return {400, 0};
    if (const int st = readrequestline(line, h)) return {st, 0};
    fieldcounts n;
    n.absolute = !h.host.empty();
    for (size_t lines = 0;; lines++) {
        at = next;
        if (!nextline(buf, at, line, next)) return {buf.size() > httpheadmax ? 431 : incomplete, 0};
        if (next > httpheadmax || (lines == httplinesmax && !line.empty())) return {431, 0};
        if (line.empty()) break;
        if (line.find('\r') != std::string_view::npos) return {400, 0};
        if (const int st = readfield(line, h, n)) return {st, 0};
    }
    if (n.coding) {
        if (n.length || h.minor == 0) return {400, 0};
        h.body = httpbody::chunked;
    }
    if (n.host > 1 || (h.minor == 1 && n.host == 0 && !n.absolute)) return {400, 0};
    if (h.body == httpbody::length && h.bodylen > httpbodymax) return {413, 0};
    if (h.body == httpbody::length && h.bodylen == 0) h.body = httpbody::none;
    return {0, next};
}

namespace {

httpstep readchunks(std::string_view buf) {
    // A size line of more than this is no size line.
    constexpr size_t sizelinemax = 1024;
    size_t at = 0, data = 0;
    std::string_view line;
    size_t next;
    for (;;) {
        if (!nextline(buf, at, line, next))
            return {buf.size() - at > sizelinemax ? 400 : incomplete, 0};
        if (line.size() > sizelinemax) return {400, 0};
        const std::string_view digits = trimows(line.substr(0, line.find(';')));
        if (digits.empty()) return {400, 0};
        uint64_t size = 0;
        for (char c : digits) {
            const int v = hexval(c);
            if (v < 0) return {400, 0};
            size = size * 16 + static_cast<uint64_t>(v);
            if (size > httpbodymax) return {413, 0};
        }
        data += size;
        if (data > httpbodymax) return {413, 0};
        at = next;
        if (size == 0) break;
        if (buf.size() < at + size + 1) return {incomplete, 0};
        at += size;
        if (buf.compare(at, 2, "\r\n") == 0)
            at += 2;
        else if (buf[at] == '\n')
            at += 1;
        else if (buf[at] == '\r' && buf.size() == at + 1)
            return {incomplete, 0};
        else
            return {400, 0};
    }
    // The trailer fields, up to the empty line: read as a head's fields.
    for (size_t lines = 0;; lines++) {
        if (!nextline(buf, at, line, next))
            return {buf.size() - at > httpheadmax ? 431 : incomplete, 0};
        if (next - at > httpheadmax || lines > httplinesmax) return {431, 0};
        at = next;
        if (line.empty()) return {0, at};
        const size_t colon = line.find(':');
        if (line[0] == ' ' || line[0] == '\t' || colon == std::string_view::npos ||
            !istoken(line.substr(0, colon)))
            return {400, 0};
    }
}

} // namespace

httpstep httpchunks(std::string_view buf) {
    const httpstep st = readchunks(buf);
    if ((st.status < 0 && buf.size() > httpchunkedmax) ||
        (st.status == 0 && st.len > httpchunkedmax))
        return {413, 0};
    return st;
}

httprange httprangeof(const httphead &h, uint64_t size) {
    httprange whole;
    std::string_view v = h.range;
    if (v.empty() || h.ifrange) return whole;
    const size_t eq = v.find('=');
    if (eq == std::string_view::npos || !sameword(trimows(v.substr(0, eq)), "bytes")) return whole;
    const std::string_view spec = trimows(v.substr(eq + 1));
    if (spec.find(',') != std::string_view::npos) return whole;
    const size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view a = spec.substr(0, dash), b = spec.substr(dash + 1);
    uint64_t first = 0, last = 0;
    httprange r;
    r.status = 206;
    if (a.empty()) {
        // The last b bytes.
        if (!readdecimal(b, last)) return whole;
        if (last == 0 || size == 0) return {416, 0, 0};
        r.first = size - std::min(last, size);
        r.last = size - 1;
        return r;
    }
    if (!readdecimal(a, first)) return whole;
    if (b.empty()) {
        last = UINT64_MAX;
    } else if (!readdecimal(b, last)) {
        if (!alldigits(b)) return whole;
        last = UINT64_MAX; // more digits than the size of any file has
    }
    if (last < first) return whole;
    if (first >= size) return {416, 0, 0};
    r.first = first;
    r.last = std::min(last, size - 1);
    return r;
}
